// The error form as an SDL message box under Xvfb, its buttons clicked through the X server with
// XTest: Copy puts the text on the clipboard, Clear forgets it so that a later Copy leaves the
// clipboard as it was, and Abort answers 1. Skipped without Xvfb.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Win32/Win32_ErrorForm.h"
#include "common/BoxPresser.h"
#include "common/VirtualDisplay.h"
#include "host/window/Clipboard.h"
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
    }
    void TearDown() override {
        Timing_SetVirtualClock(nullptr);
        host::window::Shutdown();
    }
    static testsupport::VirtualDisplay* display_;
};

testsupport::VirtualDisplay* ErrorFormX11Test::display_ = nullptr;

TEST_F(ErrorFormX11Test, CopyClearAndAbortThroughTheRealBox) {
    ASSERT_TRUE(host::window::SetClipboardText("before"));
    char text[] = "Error in step: 100%";
    ErrorFormRecord record = {text, 0};
    // Abort, Copy, Clear: Copy, Clear, Copy again, then Return (Abort).
    testsupport::BoxPresser presser(display_->Name(), {{0, 1, 3}, {0, 2, 3}, {0, 1, 3}, {XK_Return}});
    EXPECT_EQ(ErrorForm_Show(&record), 1);
    EXPECT_FALSE(presser.Missed());
    EXPECT_EQ(presser.Done(), 4);
    EXPECT_EQ(record.text, nullptr);
    EXPECT_EQ(host::window::GetClipboardText(), "Error in step: 100%");
}

} // namespace
