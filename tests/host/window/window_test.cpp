// The window layer without a display: windows are records, input is posted, and the
// translator's messages are checked number by number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/window/Window.h"

namespace {

using namespace host::window;

struct Seen {
  std::vector<Message> messages;
};

intptr_t Record(void* context, const Message& m) {
  static_cast<Seen*>(context)->messages.push_back(m);
  return 0;
}

class NoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Initialise(Backend::NoWindow), Backend::NoWindow);
    CreateParams p;
    p.x = 100;
    p.y = 50;
    p.width = 320;
    p.height = 240;
    p.procedure = Record;
    p.context = &seen_;
    window_ = Window::Create(p);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { Shutdown(); }

  // Every queued message, in order.
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (PeekMessage(&m)) out.push_back(m);
    return out;
  }
  void Key(uint32_t scancode, bool down, bool repeat = false) {
    InputEvent e;
    e.kind = InputEvent::Key;
    e.window = window_->Handle();
    e.scancode = scancode;
    e.down = down;
    e.repeat = repeat;
    PostInput(e);
  }
  void Mouse(InputEvent::Kind kind, int32_t x, int32_t y, int button = 0, bool down = false, float wheel = 0) {
    InputEvent e;
    e.kind = kind;
    e.window = window_->Handle();
    e.x = x;
    e.y = y;
    e.button = button;
    e.down = down;
    e.wheelY = wheel;
    PostInput(e);
  }

  Seen seen_;
  Window* window_ = nullptr;
};

// SDL scancodes (USB usage numbers).
enum : uint32_t { kA = 4, kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kF4 = 61, kUp = 82,
                  kKeypadEnter = 88, kLCtrl = 224, kLShift = 225, kLAlt = 226, kRCtrl = 228, kRAlt = 230 };

struct Expected {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

void ExpectMessages(const std::vector<Message>& got, const std::vector<Expected>& want, WindowHandle window) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].window, window) << i;
    EXPECT_EQ(got[i].message, want[i].message) << i;
    EXPECT_EQ(got[i].wParam, want[i].wParam) << i;
    EXPECT_EQ(got[i].lParam, want[i].lParam) << i;
  }
}

constexpr int64_t kUpBits = kKeyWasDown | kKeyReleased | 1;

TEST_F(NoWindowTest, KeysCarryRepeatExtendedAndReleaseBitsAndMakeTheMissingCharacters) {
  Key(kA, true);
  Key(kA, true, true);
  Key(kA, false);
  Key(kUp, true);
  Key(kReturn, true);
  Key(kBackspace, true);
  Key(kTab, true);
  Key(kEscape, true);
  Key(kReturn, false);
  Key(kKeypadEnter, true);
  ExpectMessages(Drain(),
                 {{kMsgKeyDown, 'A', 1},
                  {kMsgKeyDown, 'A', 1 | kKeyWasDown},
                  {kMsgKeyUp, 'A', kUpBits},
                  {kMsgKeyDown, kVkUp, 1 | kKeyExtended},
                  {kMsgKeyDown, kVkReturn, 1},
                  {kMsgChar, 0x0D, 1},
                  {kMsgKeyDown, kVkBack, 1},
                  {kMsgChar, 0x08, 1},
                  {kMsgKeyDown, kVkTab, 1},
                  {kMsgChar, 0x09, 1},
                  {kMsgKeyDown, kVkEscape, 1},
                  {kMsgChar, 0x1B, 1},
                  {kMsgKeyUp, kVkReturn, kUpBits},
                  {kMsgKeyDown, kVkReturn, 1 | kKeyExtended},
                  {kMsgChar, 0x0D, 1 | kKeyExtended}},
                 window_->Handle());
}

TEST_F(NoWindowTest, ControlWithALetterGivesItsControlCharacter) {
  constexpr uint32_t kZ = 29;
  Key(kLCtrl, true);
  Key(kA, true);
  Key(kZ, true);
  Key(kLCtrl, false);
  Key(kA, true, true);  // without Control: the text event brings the character
  std::vector<Message> chars;
  for (const Message& m : Drain())
    if (m.message == kMsgChar) chars.push_back(m);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wParam, 1u);
  EXPECT_EQ(chars[1].wParam, 26u);
}

TEST_F(NoWindowTest, ControlAndAltReportTheGenericKeyWithTheSideInTheExtendedBit) {
  Key(kLCtrl, true);
  Key(kBackspace, true);  // Control+Backspace is DEL
  Key(kLCtrl, false);
  Key(kRCtrl, true);
  Key(kRCtrl, false);
  std::vector<Message> got = Drain();
  ExpectMessages(got,
                 {{kMsgKeyDown, kVkControl, 1},
                  {kMsgKeyDown, kVkBack, 1},
                  {kMsgChar, 0x7F, 1},
                  {kMsgKeyUp, kVkControl, kUpBits},
                  {kMsgKeyDown, kVkControl, 1 | kKeyExtended},
                  {kMsgKeyUp, kVkControl, kUpBits | kKeyExtended}},
                 window_->Handle());
  // Each Control message is reported twice: the generic key, then its side.
  EXPECT_EQ(ModifierSideKey(got[0].wParam, got[0].lParam), kVkLControl);
  EXPECT_EQ(ModifierSideKey(got[4].wParam, got[4].lParam), kVkRControl);
  EXPECT_EQ(ModifierSideKey(kVkMenu, kKeyExtended), kVkRMenu);
  EXPECT_EQ(ModifierSideKey(kVkMenu, 0), kVkLMenu);
  EXPECT_EQ(ModifierSideKey('A', kKeyExtended), 0u);
}

TEST_F(NoWindowTest, AltKeysAreSystemKeysAndAltEnterAndAltF4BecomeCommands) {
  Key(kRAlt, true);
  EXPECT_TRUE(IsKeyDown(kVkMenu));
  EXPECT_TRUE(IsKeyDown(kVkRMenu));
  EXPECT_FALSE(IsKeyDown(kVkLMenu));
  Key(kReturn, true);
  Key(kReturn, false);
  Key(kF4, true);
  Key(kRAlt, false);
  EXPECT_FALSE(IsKeyDown(kVkMenu));
  constexpr int64_t alt = kKeyAltContext;
  ExpectMessages(Drain(),
                 {{kMsgSysKeyDown, kVkMenu, 1 | kKeyExtended | alt},
                  {kMsgSysKeyDown, kVkReturn, 1 | alt},
                  {kMsgSysCommand, kSysCommandKeyMenu, 13},
                  {kMsgSysKeyUp, kVkReturn, kUpBits | alt},
                  {kMsgSysKeyDown, kVkF4, 1 | alt},
                  {kMsgClose, 0, 0},
                  {kMsgSysKeyUp, kVkMenu, kUpBits | kKeyExtended}},
                 window_->Handle());
}

TEST_F(NoWindowTest, TextGivesOneCharacterPerCodePoint) {
  InputEvent e;
  e.kind = InputEvent::Text;
  e.window = window_->Handle();
  e.text = "a\xC3\xA9\xF0\x9F\x98\x80";
  PostInput(e);
  e.text = "\xC3(";  // a broken sequence
  PostInput(e);
  ExpectMessages(Drain(), {{kMsgChar, 'a', 1}, {kMsgChar, 0xE9, 1}, {kMsgChar, 0x1F600, 1}, {kMsgChar, 0xFFFD, 1},
                           {kMsgChar, '(', 1}},
                 window_->Handle());
  Key(kLAlt, true);  // Alt alone held: menu characters, no text
  Drain();
  e.text = "x";
  PostInput(e);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(NoWindowTest, MouseMessagesCarryButtonsPositionsAndWheelDeltas) {
  Mouse(InputEvent::MouseMove, 10, -5);
  Mouse(InputEvent::MouseButton, 10, 20, 1, true);
  Mouse(InputEvent::MouseButton, 10, 20, 3, true);
  Mouse(InputEvent::MouseButton, 10, 20, 1, false);
  Mouse(InputEvent::MouseButton, 11, 21, 4, true);
  Mouse(InputEvent::MouseButton, 11, 21, 5, false);
  Mouse(InputEvent::MouseButton, 11, 21, 2, true);
  Mouse(InputEvent::MouseWheel, 0, 0, 0, false, 1.0f);
  Mouse(InputEvent::MouseWheel, 0, 0, 0, false, -2.0f);
  Mouse(InputEvent::MouseWheel, 0, 0, 0, false, 0.0f);  // nothing
  const uint64_t held = kMouseKeyRight | kMouseKeyX1 | kMouseKeyMiddle;
  ExpectMessages(Drain(),
                 {{kMsgMouseMove, 0, PackPoint(10, -5)},
                  {kMsgLButtonDown, kMouseKeyLeft, PackPoint(10, 20)},
                  {kMsgRButtonDown, kMouseKeyLeft | kMouseKeyRight, PackPoint(10, 20)},
                  {kMsgLButtonUp, kMouseKeyRight, PackPoint(10, 20)},
                  {kMsgXButtonDown, kMouseKeyRight | kMouseKeyX1 | (1u << 16), PackPoint(11, 21)},
                  {kMsgXButtonUp, kMouseKeyRight | kMouseKeyX1 | (2u << 16), PackPoint(11, 21)},
                  {kMsgMButtonDown, held, PackPoint(11, 21)},
                  // The wheel's position is on the screen: the client area starts at (100, 50).
                  {kMsgMouseWheel, (120u << 16) | held, PackPoint(111, 71)},
                  {kMsgMouseWheel, (uint64_t(uint16_t(-240)) << 16) | held, PackPoint(111, 71)}},
                 window_->Handle());
  EXPECT_EQ(PointX(PackPoint(-3, 7)), -3);
  EXPECT_EQ(PointY(PackPoint(-3, -7)), -7);
}

TEST_F(NoWindowTest, FingersBecomePointersWithOneIdFromDownToUp) {
  InputEvent e;
  e.window = window_->Handle();
  e.fingerId = 987654321;
  e.kind = InputEvent::FingerDown;
  e.x = 5, e.y = 6;
  PostInput(e);
  e.kind = InputEvent::FingerMove;
  e.x = 7;
  PostInput(e);
  e.kind = InputEvent::FingerUp;
  PostInput(e);
  e.kind = InputEvent::FingerMove;  // no longer known
  PostInput(e);
  std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, kMsgPointerDown);
  EXPECT_EQ(got[1].message, kMsgPointerUpdate);
  EXPECT_EQ(got[2].message, kMsgPointerUp);
  uint16_t id = uint16_t(got[0].wParam & 0xFFFF);
  EXPECT_NE(id, 0);
  for (const auto& m : got) EXPECT_EQ(uint16_t(m.wParam & 0xFFFF), id);
  EXPECT_EQ(got[0].lParam, PackPoint(105, 56));
  EXPECT_EQ(got[1].lParam, PackPoint(107, 56));
  EXPECT_NE((got[0].wParam >> 16) & kPointerInContact, 0u);
  EXPECT_EQ((got[2].wParam >> 16) & kPointerInContact, 0u);
}

TEST_F(NoWindowTest, FocusMovesWithActivationMessagesInTheSystemOrder) {
  Seen other;
  CreateParams p;
  p.procedure = Record;
  p.context = &other;
  Window* second = Window::Create(p);
  window_->Focus();
  EXPECT_TRUE(window_->HasFocus());
  second->Focus();
  EXPECT_FALSE(window_->HasFocus());
  std::vector<Message> got = Drain();
  std::vector<Expected> gained = {{kMsgActivateApp, 1, 0}, {kMsgNcActivate, 1, 0}, {kMsgActivate, kActivateActive, 0},
                                  {kMsgSetFocus, 0, 0}};
  std::vector<Expected> lost = {{kMsgNcActivate, 0, 0}, {kMsgActivate, kActivateInactive, 0},
                                {kMsgActivateApp, 0, 0}, {kMsgKillFocus, 0, 0}};
  ASSERT_EQ(got.size(), 12u);
  using Slice = std::vector<Message>;
  ExpectMessages(Slice(got.begin(), got.begin() + 4), gained, window_->Handle());
  ExpectMessages(Slice(got.begin() + 4, got.begin() + 8), lost, window_->Handle());
  ExpectMessages(Slice(got.begin() + 8, got.end()), gained, second->Handle());
  second->Destroy();
}

TEST_F(NoWindowTest, SizeChangesMinimiseAndRestoreGiveSizeMessages) {
  window_->SetMinClientSize(100, 100);
  window_->SetClientSize(50, 400);
  EXPECT_EQ(window_->ClientRect().Width(), 100);
  window_->Minimise();
  EXPECT_TRUE(window_->IsMinimised());
  window_->Restore();
  ExpectMessages(Drain(),
                 {{kMsgSize, kSizeRestored, (400 << 16) | 100},
                  {kMsgSize, kSizeMinimised, 0},
                  {kMsgSize, kSizeRestored, (400 << 16) | 100}},
                 window_->Handle());
  Rect outer = window_->WindowRect();
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.top, 50);
  EXPECT_EQ(outer.Width(), 100);
  Placement placement = window_->GetPlacement();
  EXPECT_EQ(placement.showCommand, 1u);
  EXPECT_EQ(placement.normal.left, 100);
  placement.normal = {10, 20, 210, 170};
  placement.showCommand = 2;
  window_->SetPlacement(placement);
  EXPECT_TRUE(window_->IsMinimised());
  EXPECT_EQ(window_->GetPlacement().normal.top, 20);
  EXPECT_EQ(window_->ClientRect().Height(), 150);
  window_->SetPlacement({1, {100, 50, 200, 450}});
  EXPECT_FALSE(window_->IsMinimised());
  Drain();
  int32_t x = 110, y = 60;
  window_->ScreenToClient(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
}

TEST_F(NoWindowTest, TheWindowAppearsWithItsFirstPresentedFrame) {
  EXPECT_FALSE(window_->IsVisible());  // created hidden
  window_->SetCloaked(true);
  window_->Show();
  EXPECT_FALSE(window_->IsVisible());
  window_->NotePresented();
  EXPECT_TRUE(window_->IsVisible());
  EXPECT_FALSE(window_->IsCloaked());
  window_->NotePresented();
  EXPECT_EQ(window_->PresentedFrames(), 2u);
}

TEST_F(NoWindowTest, CaptureQuitDestroyAndThreadMessages) {
  window_->SetCapture();
  window_->ReleaseCapture();
  window_->ReleaseCapture();  // not held: nothing
  ASSERT_EQ(seen_.messages.size(), 1u);
  EXPECT_EQ(seen_.messages[0].message, kMsgCaptureChanged);
  EXPECT_EQ(seen_.messages[0].lParam, 0);

  window_->Post(kMsgUser + 4, 1, 2);
  PostThreadMessage(kMsgUser, 3, 4);
  PostQuitMessage(7);
  Message m;
  ASSERT_TRUE(PeekMessage(&m));
  EXPECT_EQ(DispatchMessage(m), 0);
  EXPECT_EQ(seen_.messages.back().message, kMsgUser + 4u);
  ASSERT_TRUE(PeekMessage(&m));
  EXPECT_EQ(m.window, 0u);
  ASSERT_TRUE(PeekMessage(&m));
  EXPECT_EQ(m.message, kMsgQuit);
  EXPECT_EQ(m.wParam, 7u);

  WindowHandle handle = window_->Handle();
  window_->Post(kMsgUser, 0, 0);
  window_->Destroy();
  EXPECT_EQ(seen_.messages.back().message, kMsgDestroy);
  EXPECT_EQ(Window::FromHandle(handle), nullptr);
  EXPECT_EQ(QueuedMessageCount(), 0);  // its queued messages went with it
  EXPECT_EQ(DispatchMessage(Message{handle, kMsgUser, 0, 0}), 0);
}

TEST_F(NoWindowTest, DisplaysCursorsAndStylesOfTheNoWindowForm) {
  SetNoWindowDisplay(1280, 720, 144, 120.0f);
  EXPECT_EQ(DisplayCount(), 1);
  EXPECT_EQ(DisplayBounds(PrimaryDisplay()).Width(), 1280);
  EXPECT_EQ(DisplayRefreshRate(0), 144);
  EXPECT_FLOAT_EQ(DisplayDpi(0), 120.0f);
  SetNoWindowDisplay(1920, 1080, 60, 96.0f);
  EXPECT_EQ(FrameExtents(kStyleCaption | kStyleThickFrame).Width(), 0);

  Cursor arrow = LoadSystemCursor(SystemCursor::Arrow);
  EXPECT_NE(arrow, nullptr);
  EXPECT_NE(LoadSystemCursor(SystemCursor::Hand), arrow);
  SetCursor(arrow);
  EXPECT_EQ(CurrentCursor(), arrow);
  SetCursor(nullptr);
  EXPECT_EQ(CurrentCursor(), nullptr);
  SetCursorPos(300, 200);
  int32_t x = 0, y = 0;
  GetCursorPos(&x, &y);
  EXPECT_EQ(x, 300);
  Mouse(InputEvent::MouseMove, 5, 5);
  GetCursorPos(&x, &y);
  EXPECT_EQ(x, 105);

  window_->SetCaption("Made with Kilnworks");
  EXPECT_STREQ(window_->Caption(), "Made with Kilnworks");
  window_->SetStyle(kStylePopup | kStyleVisible);
  EXPECT_EQ(window_->Style(), uint32_t(kStylePopup));
  EXPECT_TRUE(window_->IsVisible());
  window_->SetFullscreen(FullscreenMode::Desktop);
  EXPECT_EQ(window_->ClientRect().Width(), 1920);
  EXPECT_EQ(window_->Fullscreen(), FullscreenMode::Desktop);
}

intptr_t Limits(void* context, const Message& m) {
  if (m.message == kMsgGetMinMaxInfo) {
    auto* info = reinterpret_cast<MinMaxInfo*>(static_cast<intptr_t>(m.lParam));
    info->minTrackWidth = 200;
    info->maxTrackHeight = 300;
  }
  return Record(context, m);
}

TEST_F(NoWindowTest, ShowingAsksForSizeLimitsAndExposesTheWindow) {
  window_->SetProcedure(Limits, &seen_);
  window_->Show();
  ASSERT_FALSE(seen_.messages.empty());
  EXPECT_EQ(seen_.messages[0].message, kMsgGetMinMaxInfo);
  EXPECT_EQ(window_->ClientRect().Width(), 320);
  window_->SetClientSize(100, 1000);  // clamped to the limits the procedure gave
  EXPECT_EQ(window_->ClientRect().Width(), 200);
  EXPECT_EQ(window_->ClientRect().Height(), 300);
  ExpectMessages(Drain(), {{kMsgEraseBackground, 0, 0}, {kMsgSize, kSizeRestored, (300 << 16) | 200}},
                 window_->Handle());
}

TEST_F(NoWindowTest, MovesOverTheClientAskForTheCursorAndCompositionOpensTheCandidates) {
  Mouse(InputEvent::MouseMove, 3, 4);
  Mouse(InputEvent::MouseMove, -3, 4);  // outside (captured): no cursor question
  InputEvent e;
  e.kind = InputEvent::Composition;
  e.window = window_->Handle();
  e.text = "ka";
  PostInput(e);
  e.text = "kan";
  PostInput(e);
  e.text = "";
  PostInput(e);
  e.text = "x";
  PostInput(e);
  const WindowHandle h = window_->Handle();
  ExpectMessages(Drain(),
                 {{kMsgSetCursor, h, (int64_t(kMsgMouseMove) << 16) | kHitClient},
                  {kMsgMouseMove, 0, PackPoint(3, 4)},
                  {kMsgMouseMove, 0, PackPoint(-3, 4)},
                  {kMsgImeNotify, kImeOpenCandidate, 0},
                  {kMsgImeNotify, kImeOpenCandidate, 0}},
                 h);
}

TEST(WindowBackend, TheVariableForcesTheNoWindowForm) {
  Shutdown();
  setenv("KILNWORKS_NO_WINDOW", "1", 1);
  EXPECT_EQ(Initialise(Backend::Auto), Backend::NoWindow);
  EXPECT_EQ(ActiveBackend(), Backend::NoWindow);
  Window* w = Window::Create(CreateParams());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Native(), nullptr);
  EXPECT_NE(w->Handle(), 0u);
  Shutdown();
  EXPECT_EQ(ActiveBackend(), Backend::Auto);
  unsetenv("KILNWORKS_NO_WINDOW");
}

TEST(ScancodeTable, MapsKeysToVirtualKeysWithTheExtendedFlag) {
  const struct {
    uint32_t scancode, vk;
    bool extended;
  } cases[] = {{4, 'A', false},       {29, 'Z', false},       {30, '1', false},      {39, '0', false},
               {58, kVkF1, false},    {69, kVkF1 + 11, false}, {80, kVkLeft, true},   {76, kVkDelete, true},
               {84, kVkDivide, true}, {98, kVkNumpad0, false}, {227, kVkLWin, true},  {229, kVkShift, false},
               {53, kVkOem3, false},  {100, kVkOem102, false}, {0, 0, false},         {9999, 0, false}};
  for (const auto& c : cases) {
    bool extended = !c.extended;
    EXPECT_EQ(VirtualKeyFromScancode(c.scancode, &extended), c.vk) << c.scancode;
    EXPECT_EQ(extended, c.extended) << c.scancode;
  }
}

}  // namespace
