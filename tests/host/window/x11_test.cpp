// The real window under Xvfb: input goes through the X server with XTest and comes back as
// translated messages. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/window/Window.h"
#include "common/VirtualDisplay.h"

extern char** environ;

namespace {

using namespace host::window;

using testsupport::VirtualDisplay;

struct Seen {
  std::vector<Message> messages;
};

intptr_t Record(void* context, const Message& m) {
  static_cast<Seen*>(context)->messages.push_back(m);
  return 0;
}

class X11WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::ProgramInstalled("Xvfb")) return;
    display_ = new VirtualDisplay();
    if (!display_->Start()) {
      delete display_;
      display_ = nullptr;
      return;
    }
    setenv("DISPLAY", display_->Name().c_str(), 1);
    unsetenv("KILNWORKS_NO_WINDOW");
    unsetenv("SDL_VIDEODRIVER");
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "Xvfb is not installed or did not start";
    ASSERT_EQ(Initialise(Backend::Auto), Backend::Sdl);
    x_ = XOpenDisplay(display_->Name().c_str());
    ASSERT_NE(x_, nullptr);
    CreateParams p;
    p.x = 40;
    p.y = 30;
    p.width = 320;
    p.height = 240;
    p.style = kStylePopup;
    p.procedure = Record;
    p.context = &seen_;
    window_ = host::window::Window::Create(p);
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(window_->Native(), nullptr);
    window_->Show();
    window_->Focus();
    ASSERT_TRUE(WaitFor([] (const Message& m) { return m.message == kMsgSetFocus; }));
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
    Shutdown();
  }

  // Pumps and dispatches until a message matches; every message is kept. The X server is
  // another process: the limit (20 s) only ends a wait for a message that never comes.
  bool WaitFor(const std::function<bool(const Message&)>& match) {
    if (x_) XSync(x_, False);
    for (int i = 0; i < 4000; ++i) {
      Message m;
      while (PeekMessage(&m)) {
        got_.push_back(m);
        DispatchMessage(m);
        if (match(m)) return true;
      }
      SDL_Delay(5);
    }
    return false;
  }
  bool WaitForMessage(uint32_t message) {
    return WaitFor([message](const Message& m) { return m.message == message; });
  }
  void Key(KeySym sym, bool down) {
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, sym), down ? True : False, CurrentTime);
    XFlush(x_);
  }
  // The messages of one kind since the last Clear.
  std::vector<Message> Of(uint32_t message) const {
    std::vector<Message> out;
    for (const auto& m : got_)
      if (m.message == message) out.push_back(m);
    return out;
  }

  static VirtualDisplay* display_;
  Display* x_ = nullptr;
  host::window::Window* window_ = nullptr;
  Seen seen_;
  std::vector<Message> got_;
};

VirtualDisplay* X11WindowTest::display_ = nullptr;

TEST_F(X11WindowTest, OpeningAndFocusGiveTheActivationMessages) {
  EXPECT_TRUE(window_->IsVisible());
  EXPECT_EQ(window_->WindowRect().left, 40);
  EXPECT_EQ(window_->ClientRect().Width(), 320);
  ASSERT_EQ(Of(kMsgActivateApp).size(), 1u);
  EXPECT_EQ(Of(kMsgActivateApp)[0].wParam, 1u);
  EXPECT_EQ(Of(kMsgActivate)[0].wParam, kActivateActive);
  EXPECT_GT(DisplayRefreshRate(window_->DisplayIndex()), -1);
  EXPECT_EQ(DisplayBounds(0).Width(), 640);

  // Another X window takes the focus, then ours gets it back.
  ::Window other = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 400, 300, 50, 50, 0, 0, 0);
  XMapWindow(x_, other);
  XSync(x_, False);
  XSetInputFocus(x_, other, RevertToParent, CurrentTime);
  ASSERT_TRUE(WaitForMessage(kMsgKillFocus));
  EXPECT_EQ(Of(kMsgActivateApp).back().wParam, 0u);
  EXPECT_EQ(Of(kMsgActivate).back().wParam, kActivateInactive);
  EXPECT_EQ(Of(kMsgActivate).back().lParam, 0);
  window_->Focus();
  ASSERT_TRUE(WaitFor([](const Message& m) { return m.message == kMsgSetFocus; }));
  XDestroyWindow(x_, other);
}

TEST_F(X11WindowTest, KeysThroughTheServerBecomeKeyAndCharacterMessages) {
  got_.clear();
  Key(XK_a, true);
  Key(XK_a, false);
  Key(XK_BackSpace, true);
  Key(XK_BackSpace, false);
  Key(XK_Return, true);
  Key(XK_Return, false);
  Key(XK_Control_R, true);
  Key(XK_Control_R, false);
  Key(XK_Alt_L, true);
  Key(XK_Alt_L, false);
  ASSERT_TRUE(WaitFor([](const Message& m) { return m.message == kMsgSysKeyUp && m.wParam == kVkMenu; }));

  std::vector<Message> downs = Of(kMsgKeyDown);
  ASSERT_GE(downs.size(), 4u);
  EXPECT_EQ(downs[0].wParam, uint64_t('A'));
  EXPECT_EQ(downs[1].wParam, uint64_t(kVkBack));
  EXPECT_EQ(downs[2].wParam, uint64_t(kVkReturn));
  EXPECT_EQ(downs[3].wParam, uint64_t(kVkControl));
  EXPECT_EQ(ModifierSideKey(downs[3].wParam, downs[3].lParam), kVkRControl);
  std::vector<Message> ups = Of(kMsgKeyUp);
  ASSERT_GE(ups.size(), 4u);
  EXPECT_NE(ups[0].lParam & kKeyReleased, 0);
  // Text from the server for 'a'; made from the key-downs for Backspace and Return.
  std::vector<Message> chars = Of(kMsgChar);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].wParam, uint64_t('a'));
  EXPECT_EQ(chars[1].wParam, 8u);
  EXPECT_EQ(chars[2].wParam, 13u);
  std::vector<Message> alt = Of(kMsgSysKeyDown);
  ASSERT_EQ(alt.size(), 1u);
  EXPECT_EQ(ModifierSideKey(alt[0].wParam, alt[0].lParam), kVkLMenu);
  EXPECT_FALSE(IsKeyDown(kVkControl));
}

TEST_F(X11WindowTest, MouseMoveButtonsAndWheelThroughTheServer) {
  got_.clear();
  XTestFakeMotionEvent(x_, -1, 60, 50, CurrentTime);  // client (20, 20)
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  XTestFakeButtonEvent(x_, 3, True, CurrentTime);
  XTestFakeButtonEvent(x_, 3, False, CurrentTime);
  XTestFakeButtonEvent(x_, 8, True, CurrentTime);  // X button 1
  XTestFakeButtonEvent(x_, 8, False, CurrentTime);
  XTestFakeButtonEvent(x_, 4, True, CurrentTime);  // one notch away from the user
  XTestFakeButtonEvent(x_, 4, False, CurrentTime);
  XFlush(x_);
  ASSERT_TRUE(WaitForMessage(kMsgMouseWheel));

  ASSERT_FALSE(Of(kMsgMouseMove).empty());
  EXPECT_EQ(Of(kMsgMouseMove).back().lParam, PackPoint(20, 20));
  ASSERT_EQ(Of(kMsgLButtonDown).size(), 1u);
  EXPECT_EQ(Of(kMsgLButtonDown)[0].wParam & kMouseKeyLeft, kMouseKeyLeft);
  EXPECT_EQ(Of(kMsgLButtonUp).size(), 1u);
  EXPECT_EQ(Of(kMsgRButtonDown).size(), 1u);
  ASSERT_EQ(Of(kMsgXButtonDown).size(), 1u);
  EXPECT_EQ(Of(kMsgXButtonDown)[0].wParam >> 16, 1u);
  Message wheel = Of(kMsgMouseWheel)[0];
  EXPECT_EQ(int16_t(wheel.wParam >> 16), 120);
  EXPECT_EQ(wheel.lParam, PackPoint(60, 50));  // screen position
}

TEST_F(X11WindowTest, AltF4AndTheCloseButtonBothBecomeClose) {
  got_.clear();
  Key(XK_Alt_L, true);
  Key(XK_F4, true);
  Key(XK_F4, false);
  Key(XK_Alt_L, false);
  ASSERT_TRUE(WaitForMessage(kMsgClose));
  EXPECT_EQ(Of(kMsgSysKeyDown).back().wParam, uint64_t(kVkF4));

  // The window manager's close: WM_DELETE_WINDOW through the server.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window_->Native(), &info));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = info.info.x11.window;
  e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x_, info.info.x11.window, False, NoEventMask, &e);
  XFlush(x_);
  got_.clear();
  ASSERT_TRUE(WaitForMessage(kMsgClose));

  // Destroying hands DESTROY to the procedure.
  window_->Destroy();
  EXPECT_EQ(seen_.messages.back().message, kMsgDestroy);
}

}  // namespace
