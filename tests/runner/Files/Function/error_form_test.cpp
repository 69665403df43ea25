// The error form over the scripted dialogs (its buttons, Copy and Clear keeping it open) and
// over the no-window form, where it answers Abort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Option/Option_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Win32/Win32_ErrorForm.h"
#include "host/dialog/Dialog.h"
#include "host/window/Window.h"

namespace {

constexpr int kAbort = 3, kIgnore = 4, kCopy = 1063, kClear = 1064;

// A clock that only moves when the form sleeps (its settling waits).
int64_t g_Now = 0;
const VirtualClock kClock = {[](void*) { return g_Now; }, [](void*, int64_t us) { g_Now += us; }, nullptr};

class ErrorFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkMainThread();
        Timing_SetVirtualClock(&kClock);
        host::dialog::UseScriptedAnswers();
    }
    void TearDown() override {
        host::dialog::UseRealForms();
        Timing_SetVirtualClock(nullptr);
        g_OptionErrorsAlwaysAbort = false;
    }
    static void Press(int button) {
        host::dialog::Response r;
        r.button = button;
        host::dialog::QueueAnswer(r);
    }
    static std::vector<int> Buttons(const host::dialog::Request& r) {
        std::vector<int> ids;
        for (const auto& b : r.buttons) ids.push_back(b.id);
        return ids;
    }
};

TEST_F(ErrorFormTest, IgnoreOnlyForAnIgnorableErrorWhenErrorsDoNotAlwaysAbort) {
    struct Case {
        uint8_t ignorable;
        bool alwaysAbort;
        std::vector<int> buttons;
    } cases[] = {
        {0, false, {kAbort, kCopy, kClear}},
        {1, false, {kAbort, kIgnore, kCopy, kClear}},
        {1, true, {kAbort, kCopy, kClear}},
    };
    for (const Case& c : cases) {
        g_OptionErrorsAlwaysAbort = c.alwaysAbort;
        char text[] = "failed";
        ErrorFormRecord record = {text, c.ignorable};
        Press(c.ignorable && !c.alwaysAbort ? kIgnore : kAbort);
        EXPECT_EQ(ErrorForm_Show(&record), c.ignorable && !c.alwaysAbort ? 0 : 1);
        auto shown = host::dialog::TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Code Error");
        EXPECT_EQ(shown[0].text, "failed");
        EXPECT_EQ(Buttons(shown[0]), c.buttons);
    }
}

TEST_F(ErrorFormTest, CopyAndClearKeepTheFormOpen) {
    char text[] = "failed";
    ErrorFormRecord record = {text, 0};
    for (int b : {kCopy, kClear, kCopy, -2, kAbort}) Press(b);
    EXPECT_EQ(ErrorForm_Show(&record), 1);
    EXPECT_EQ(record.text, nullptr);
    std::vector<std::string> texts;
    for (const auto& r : host::dialog::TakeShown()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"failed", "failed", " ", " ", " "}));
}

TEST_F(ErrorFormTest, WithoutAWindowTheFormAbortsAfterPrintingTheText) {
    host::dialog::UseRealForms();
    host::window::Initialise(host::window::Backend::NoWindow);
    char text[] = "failed";
    ErrorFormRecord record = {text, 1};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorForm_Show(&record), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Code Error: failed\n");
}

} // namespace
