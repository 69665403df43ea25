// The error form as an SDL message box under Xvfb, its buttons clicked through the X server with
// XTest: Copy puts the text on the clipboard, Clear leaves a single space so that a later Copy
// leaves the clipboard as it was, and Abort answers 1; a shown script error ends the game
// through the error path. Skipped without Xvfb; a watchdog ends the program when a box never
// gets its answer, and the presser closes a box whose button it cannot find.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <string>

#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Win32/Win32_ErrorForm.h"
#include "common/BoxPresser.h"
#include "common/VirtualDisplay.h"
#include "common/Watchdog.h"
#include "host/window/Clipboard.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

namespace {

// A clock that only moves when the form sleeps (its settling waits).
int64_t g_Now = 0;
const VirtualClock kClock = {[](void*) { return g_Now; }, [](void*, int64_t us) { g_Now += us; }, nullptr};

class ErrorFormX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = testsupport::StartSuiteDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        if (!display_) GTEST_SKIP() << "Xvfb is not installed or did not start";
        ASSERT_EQ(host::window::Initialise(host::window::Backend::Auto), host::window::Backend::Sdl);
        MarkMainThread();
        Timing_SetVirtualClock(&kClock);
        host::window::ClearMessageQueue();
    }
    void TearDown() override {
        if (!display_) return;
        Timing_SetVirtualClock(nullptr);
        host::window::ClearMessageQueue();
        host::window::Shutdown();
    }
    static testsupport::VirtualDisplay* display_;
};

testsupport::VirtualDisplay* ErrorFormX11Test::display_ = nullptr;

// The form's buttons left to right: Abort, Copy, Clear (the error cannot be ignored).
const testsupport::BoxAction kAbort{0, 0, 3}, kCopy{0, 1, 3}, kClear{0, 2, 3};

TEST_F(ErrorFormX11Test, CopyClearAndAbortThroughTheRealBox) {
    testsupport::Watchdog watchdog(std::chrono::seconds(90), "the error form under Xvfb", [] { delete display_; });
    ASSERT_TRUE(host::window::SetClipboardText("before"));
    char text[] = "Error in step: 100%";
    ErrorFormRecord record = {text, 0};
    int32_t answer = 0;
    std::string afterCopy;
    {
        // Copy, then Abort: the text is on the clipboard.
        testsupport::BoxPresser presser(display_->Name(), {kCopy, kAbort});
        answer = ErrorForm_Show(&record);
        EXPECT_FALSE(presser.Missed());
        EXPECT_EQ(presser.Done(), 2);
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(host::window::GetClipboardText(), "Error in step: 100%");

    ASSERT_TRUE(host::window::SetClipboardText("before"));
    {
        // Clear, Copy, Abort: nothing left to copy.
        testsupport::BoxPresser presser(display_->Name(), {kClear, kCopy, kAbort});
        answer = ErrorForm_Show(&record);
        EXPECT_FALSE(presser.Missed());
        EXPECT_EQ(presser.Done(), 3);
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(record.text, nullptr);
    EXPECT_EQ(host::window::GetClipboardText(), "before");
}

TEST_F(ErrorFormX11Test, AbortOnAShownErrorEndsTheGameThroughTheErrorPath) {
    testsupport::Watchdog watchdog(std::chrono::seconds(90), "the error form under Xvfb", [] { delete display_; });
    FatalErrorRaised = false;
    ShowErrorDialogs = true;
    g_Headless = false;
    {
        testsupport::BoxPresser presser(display_->Name(), {kCopy, kAbort});
        ShowErrorMessage("bad value");
        EXPECT_FALSE(presser.Missed());
        EXPECT_EQ(presser.Done(), 2);
    }
    // The form showed the laid-out text, which Copy put on the clipboard.
    EXPECT_EQ(host::window::GetClipboardText(), "\r\n___________________________________________\r\nbad value");
    EXPECT_TRUE(FatalErrorRaised);
    ASSERT_NE(error_last, nullptr);
    EXPECT_STREQ(error_last->text, "bad value");
    bool quit = false;
    host::window::Message m;
    while (host::window::PeekMessage(&m))
        if (m.message == host::window::kMsgQuit) quit = true;
    EXPECT_TRUE(quit) << "the game ends";
    FatalErrorRaised = false;
    error_occurred = false;
    RValueString_Release(error_last);
    error_last = nullptr;
}

} // namespace
