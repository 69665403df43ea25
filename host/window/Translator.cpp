// Input events into messages, laid out as the window procedure reads them.
#include <SDL.h>

#include <cmath>
#include <cstring>

#include "host/window/Internal.h"

namespace host::window {

namespace {

struct FingerSlot {
  bool used = false;
  int64_t finger = 0;
  uint16_t id = 0;
};

struct TranslatorState {
  bool keys[256] = {};
  uint32_t buttons = 0;  // kMouseKey* of the held buttons
  int32_t mouseX = 0, mouseY = 0;
  WindowHandle focus = 0;
  FingerSlot fingers[32];
  uint16_t nextPointerId = 1;
  bool composing = false;
  bool numLockOn = false;  // toggled by each new Num Lock press
} g_state;

void Push(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  Queue().push_back(Message{window, message, wParam, lParam});
}

uint64_t MouseFlags() {
  uint64_t flags = g_state.buttons;
  if (g_state.keys[kVkShift]) flags |= kMouseKeyShift;
  if (g_state.keys[kVkControl]) flags |= kMouseKeyControl;
  return flags;
}

void ScreenPoint(WindowHandle handle, int32_t* x, int32_t* y) {
  if (Window* w = Window::FromHandle(handle)) w->ClientToScreen(x, y);
}

void SetKey(uint32_t vk, bool down) {
  if (vk < 256) g_state.keys[vk] = down;
}

// Records the key and its side key; generic Shift, Control and Alt follow their two sides.
void UpdateKeyState(uint32_t vk, uint32_t scancode, bool extended, bool down) {
  uint32_t side = 0;
  if (vk == kVkShift) side = scancode == 229 ? kVkRShift : kVkLShift;
  else if (vk == kVkControl) side = extended ? kVkRControl : kVkLControl;
  else if (vk == kVkMenu) side = extended ? kVkRMenu : kVkLMenu;
  if (side) {
    SetKey(side, down);
    uint32_t left = vk == kVkShift ? kVkLShift : vk == kVkControl ? kVkLControl : kVkLMenu;
    SetKey(vk, g_state.keys[left] || g_state.keys[left + 1]);
  } else {
    SetKey(vk, down);
  }
}

void TranslateKey(const InputEvent& e) {
  bool extended = false;
  uint32_t vk = e.virtualKey;
  if (e.scancode) vk = VirtualKeyFromScancode(e.scancode, &extended);
  // Side keys given directly report as their generic key, as the system's messages do.
  switch (vk) {
    case kVkLShift: vk = kVkShift; break;
    case kVkRShift: vk = kVkShift; break;
    case kVkLControl: vk = kVkControl; break;
    case kVkRControl: vk = kVkControl; extended = true; break;
    case kVkLMenu: vk = kVkMenu; break;
    case kVkRMenu: vk = kVkMenu; extended = true; break;
    default: break;
  }
  if (vk == 0 || vk > 0xFF) return;
  uint32_t sideScancode = e.scancode ? e.scancode : (e.virtualKey == kVkRShift ? 229 : 225);
  // The previous-state bit belongs to the physical key: the side key for the modifiers.
  uint32_t physical = vk;
  if (vk == kVkShift) physical = sideScancode == 229 ? kVkRShift : kVkLShift;
  else if (vk == kVkControl) physical = extended ? kVkRControl : kVkLControl;
  else if (vk == kVkMenu) physical = extended ? kVkRMenu : kVkLMenu;
  bool wasDown = e.repeat || g_state.keys[physical];
  UpdateKeyState(vk, sideScancode, extended, e.down);
  if (vk == kVkNumLock && e.down && !wasDown) g_state.numLockOn = !g_state.numLockOn;

  bool alt = g_state.keys[kVkMenu];
  bool control = g_state.keys[kVkControl];
  bool system = ((alt || vk == kVkMenu) && !control) || vk == kVkF10;
  int64_t lParam = kKeyRepeatCountOne;
  if (extended) lParam |= kKeyExtended;
  if (alt && !control) lParam |= kKeyAltContext;
  if (!e.down) lParam |= kKeyWasDown | kKeyReleased;
  else if (wasDown) lParam |= kKeyWasDown;

  uint32_t message = e.down ? (system ? kMsgSysKeyDown : kMsgKeyDown) : (system ? kMsgSysKeyUp : kMsgKeyUp);
  Push(e.window, message, vk, lParam);
  if (!e.down) return;

  if (system) {
    // What the default procedure makes of Alt+Enter and Alt+F4.
    if (vk == kVkReturn) Push(e.window, kMsgSysCommand, kSysCommandKeyMenu, 13);
    if (vk == kVkF4 && !e.repeat) Push(e.window, kMsgClose, 0, 0);
    return;
  }
  // SDL sends no text for these keys; the system's message loop makes their characters.
  uint32_t ch = 0;
  switch (vk) {
    case kVkBack: ch = control ? 0x7F : 0x08; break;
    case kVkTab: ch = control ? 0 : 0x09; break;
    case kVkReturn: ch = control ? 0x0A : 0x0D; break;
    case kVkEscape: ch = 0x1B; break;
    // Control with a letter gives the letter's control character, 1 to 26.
    default: ch = control && vk >= 'A' && vk <= 'Z' ? vk - 'A' + 1 : 0; break;
  }
  if (ch) Push(e.window, kMsgChar, ch, lParam);
}

void TranslateText(const InputEvent& e) {
  if (!e.text) return;
  // With Alt alone held the system gives menu characters, not text.
  if (g_state.keys[kVkLMenu] && !g_state.keys[kVkControl]) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text);
  while (*p) {
    uint32_t c = *p;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) {  // a stray continuation byte
      ++p;
      Push(e.window, kMsgChar, 0xFFFD, 1);
      continue;
    }
    c = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
    ++p;
    bool valid = true;
    for (int i = 0; i < more; ++i) {
      if ((*p & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (*p++ & 0x3F);
    }
    Push(e.window, kMsgChar, valid ? c : 0xFFFD, 1);
  }
}

uint16_t PointerId(int64_t finger, bool create, bool release) {
  for (auto& slot : g_state.fingers) {
    if (slot.used && slot.finger == finger) {
      uint16_t id = slot.id;
      if (release) slot.used = false;
      return id;
    }
  }
  if (!create) return 0;
  for (auto& slot : g_state.fingers) {
    if (!slot.used) {
      slot = {true, finger, g_state.nextPointerId};
      if (++g_state.nextPointerId == 0) g_state.nextPointerId = 1;
      return slot.id;
    }
  }
  return 0;
}

void TranslatePointer(const InputEvent& e) {
  bool down = e.kind == InputEvent::FingerDown, up = e.kind == InputEvent::FingerUp;
  uint16_t id = PointerId(e.fingerId, down, up);
  if (id == 0) return;
  int32_t x = e.x, y = e.y;
  ScreenPoint(e.window, &x, &y);
  uint64_t flags = kPointerInRange | (up ? 0 : kPointerInContact | kPointerFirstButton);
  flags |= down ? kPointerNew | kPointerDown : up ? kPointerUp : kPointerUpdate;
  uint32_t message = down ? kMsgPointerDown : up ? kMsgPointerUp : kMsgPointerUpdate;
  Push(e.window, message, (flags << 16) | id, PackPoint(x, y));
}

void TranslateButton(const InputEvent& e) {
  static const uint64_t kFlag[] = {0, kMouseKeyLeft, kMouseKeyMiddle, kMouseKeyRight, kMouseKeyX1, kMouseKeyX2};
  static const uint32_t kDown[] = {0, kMsgLButtonDown, kMsgMButtonDown, kMsgRButtonDown, kMsgXButtonDown,
                                   kMsgXButtonDown};
  static const uint32_t kUp[] = {0, kMsgLButtonUp, kMsgMButtonUp, kMsgRButtonUp, kMsgXButtonUp, kMsgXButtonUp};
  if (e.button < 1 || e.button > 5) return;
  if (e.down) g_state.buttons |= kFlag[e.button];
  else g_state.buttons &= ~kFlag[e.button];
  g_state.mouseX = e.x;
  g_state.mouseY = e.y;
  uint64_t wParam = MouseFlags();
  if (e.button == 4) wParam |= uint64_t(1) << 16;
  if (e.button == 5) wParam |= uint64_t(2) << 16;
  Push(e.window, e.down ? kDown[e.button] : kUp[e.button], wParam, PackPoint(e.x, e.y));
}

void TranslateWheel(const InputEvent& e) {
  int32_t x = g_state.mouseX, y = g_state.mouseY;
  ScreenPoint(e.window, &x, &y);
  auto send = [&](uint32_t message, float notches) {
    long delta = std::lround(double(notches) * 120.0);
    if (delta == 0) return;
    if (delta > 32767) delta = 32767;
    if (delta < -32768) delta = -32768;
    Push(e.window, message, (uint64_t(uint16_t(int16_t(delta))) << 16) | MouseFlags(), PackPoint(x, y));
  };
  send(kMsgMouseWheel, e.wheelY);
  send(kMsgMouseHWheel, e.wheelX);
}

int64_t PackSize(int32_t width, int32_t height) {
  return int64_t((uint32_t(uint16_t(height)) << 16) | uint32_t(uint16_t(width)));
}

}  // namespace

void Translate(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Key: TranslateKey(e); break;
    case InputEvent::Text: TranslateText(e); break;
    case InputEvent::MouseMove: {
      g_state.mouseX = e.x;
      g_state.mouseY = e.y;
      // The system asks for the cursor before each move over the client area.
      Window* w = Window::FromHandle(e.window);
      Rect client = w ? w->ClientRect() : Rect();
      if (e.x >= 0 && e.y >= 0 && e.x < client.right && e.y < client.bottom)
        Push(e.window, kMsgSetCursor, e.window, (int64_t(kMsgMouseMove) << 16) | kHitClient);
      Push(e.window, kMsgMouseMove, MouseFlags(), PackPoint(e.x, e.y));
      break;
    }
    case InputEvent::MouseButton: TranslateButton(e); break;
    case InputEvent::MouseWheel: TranslateWheel(e); break;
    case InputEvent::FingerDown:
    case InputEvent::FingerMove:
    case InputEvent::FingerUp: TranslatePointer(e); break;
    case InputEvent::FocusGained:
      if (g_state.focus == e.window) break;
      g_state.focus = e.window;
      Push(e.window, kMsgActivateApp, 1, 0);
      Push(e.window, kMsgNcActivate, 1, 0);
      Push(e.window, kMsgActivate, kActivateActive, 0);
      Push(e.window, kMsgSetFocus, 0, 0);
      break;
    case InputEvent::FocusLost:
      if (g_state.focus != e.window) break;
      g_state.focus = 0;
      Push(e.window, kMsgNcActivate, 0, 0);
      Push(e.window, kMsgActivate, kActivateInactive, 0);
      Push(e.window, kMsgActivateApp, 0, 0);
      Push(e.window, kMsgKillFocus, 0, 0);
      break;
    case InputEvent::Resized: Push(e.window, kMsgSize, kSizeRestored, PackSize(e.x, e.y)); break;
    case InputEvent::Maximised: Push(e.window, kMsgSize, kSizeMaximised, PackSize(e.x, e.y)); break;
    case InputEvent::Restored: Push(e.window, kMsgSize, kSizeRestored, PackSize(e.x, e.y)); break;
    case InputEvent::Minimised: Push(e.window, kMsgSize, kSizeMinimised, 0); break;
    case InputEvent::CloseRequested: Push(e.window, kMsgClose, 0, 0); break;
    case InputEvent::QuitRequested: {
      Window* first = FirstWindow();
      Push(first ? first->Handle() : 0, kMsgClose, 0, 0);
      break;
    }
    case InputEvent::DevicesChanged: {
      Window* first = FirstWindow();
      Push(first ? first->Handle() : 0, kMsgDeviceChange, kDeviceNodesChanged, 0);
      break;
    }
    case InputEvent::Exposed: Push(e.window, kMsgEraseBackground, 0, 0); break;
    case InputEvent::Composition: {
      bool composing = e.text && e.text[0];
      if (composing && !g_state.composing) Push(e.window, kMsgImeNotify, kImeOpenCandidate, 0);
      g_state.composing = composing;
      break;
    }
    case InputEvent::DisplayChanged: {
      Window* w = Window::FromHandle(e.window);
      uint32_t dpi = uint32_t(std::lround(DisplayDpi(w ? w->DisplayIndex() : 0)));
      Push(e.window, kMsgDpiChanged, (uint64_t(dpi) << 16) | dpi, 0);
      break;
    }
  }
}

void ResetTranslator() { g_state = TranslatorState(); }

WindowHandle TranslatorFocus() { return g_state.focus; }

bool IsKeyDown(uint32_t virtualKey) { return virtualKey < 256 && g_state.keys[virtualKey]; }

bool IsNumLockOn() { return g_state.numLockOn; }

namespace {
int32_t g_compositionX = 0, g_compositionY = 0;
}  // namespace

void SetCompositionPosition(int32_t x, int32_t y) {
  g_compositionX = x;
  g_compositionY = y;
  if (ActiveBackend() != Backend::Sdl) return;
  SDL_Rect at{x, y, 1, 1};
  SDL_SetTextInputRect(&at);
}

void GetCompositionPosition(int32_t* x, int32_t* y) {
  *x = g_compositionX;
  *y = g_compositionY;
}

uint32_t ModifierSideKey(uint32_t virtualKey, int64_t lParam) {
  bool extended = (lParam & kKeyExtended) != 0;
  if (virtualKey == kVkControl) return extended ? kVkRControl : kVkLControl;
  if (virtualKey == kVkMenu) return extended ? kVkRMenu : kVkLMenu;
  return 0;
}

}  // namespace host::window
