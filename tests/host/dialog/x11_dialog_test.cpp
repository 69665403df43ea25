// SDL message boxes under Xvfb, answered through the X server with XTest from a second thread
// while Show blocks. Skipped without Xvfb.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

#include "common/BoxPresser.h"
#include "common/VirtualDisplay.h"
#include "common/Watchdog.h"
#include "host/dialog/Dialog.h"
#include "host/window/Clipboard.h"
#include "host/window/Window.h"

namespace {

using testsupport::VirtualDisplay;

class X11DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = testsupport::StartSuiteDisplay(); }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!display_) GTEST_SKIP() << "Xvfb is not installed or did not start";
    ASSERT_EQ(host::window::Initialise(host::window::Backend::Auto), host::window::Backend::Sdl);
  }
  void TearDown() override { host::window::Shutdown(); }

  // Shows the box while the presser answers it; a box that never gets its answer ends the
  // program with a message instead of hanging the run.
  static host::dialog::Response Answer(const host::dialog::Request& request, testsupport::BoxAction action) {
    testsupport::Watchdog watchdog(std::chrono::seconds(90), "a message box under Xvfb", [] { delete display_; });
    testsupport::BoxPresser presser(display_->Name(), {action});
    return host::dialog::Show(request);
  }

  static VirtualDisplay* display_;
};

VirtualDisplay* X11DialogTest::display_ = nullptr;

TEST_F(X11DialogTest, AQuestionBoxIsAnsweredWithTheKeyboard) {
  host::dialog::Request question;
  question.kind = host::dialog::Kind::Buttons;
  question.caption = "Question box";
  question.text = "Sure?";
  question.buttons = {{1066, "Yes"}, {1067, "No"}};
  question.escapeId = 1067;
  EXPECT_EQ(Answer(question, {XK_Return}).button, 1066);
  EXPECT_EQ(Answer(question, {XK_Escape}).button, 1067);
  EXPECT_EQ(Answer(question, {0, 1, 2}).button, 1067);  // a click on No
}

TEST_F(X11DialogTest, AMessageBoxIsConfirmedWithReturn) {
  host::dialog::Request message;
  message.caption = "Message box";
  message.text = "Hello";
  EXPECT_EQ(Answer(message, {XK_Return}).button, 1);
}

TEST_F(X11DialogTest, TheClipboardHoldsWhatWasPut) {
  ASSERT_TRUE(host::window::SetClipboardText("error text"));
  EXPECT_EQ(host::window::GetClipboardText(), "error text");
}

}  // namespace
