// Our table from SDL scancodes (USB usage numbers) to virtual keys, with the extended flag the
// system's key messages carry for the same keys.
#include <SDL_scancode.h>

#include "host/window/Window.h"

namespace host::window {

namespace {

struct KeyEntry {
  uint8_t vk;
  bool extended;
};

struct KeyTable {
  KeyEntry entries[SDL_NUM_SCANCODES] = {};
  void Set(int scancode, uint32_t vk, bool extended = false) { entries[scancode] = {uint8_t(vk), extended}; }

  KeyTable() {
    for (int i = 0; i < 26; ++i) Set(SDL_SCANCODE_A + i, 'A' + i);
    for (int i = 0; i < 9; ++i) Set(SDL_SCANCODE_1 + i, '1' + i);
    Set(SDL_SCANCODE_0, '0');
    Set(SDL_SCANCODE_RETURN, kVkReturn);
    Set(SDL_SCANCODE_ESCAPE, kVkEscape);
    Set(SDL_SCANCODE_BACKSPACE, kVkBack);
    Set(SDL_SCANCODE_TAB, kVkTab);
    Set(SDL_SCANCODE_SPACE, kVkSpace);
    Set(SDL_SCANCODE_MINUS, kVkOemMinus);
    Set(SDL_SCANCODE_EQUALS, kVkOemPlus);
    Set(SDL_SCANCODE_LEFTBRACKET, kVkOem4);
    Set(SDL_SCANCODE_RIGHTBRACKET, kVkOem6);
    Set(SDL_SCANCODE_BACKSLASH, kVkOem5);
    Set(SDL_SCANCODE_NONUSHASH, kVkOem7);
    Set(SDL_SCANCODE_SEMICOLON, kVkOem1);
    Set(SDL_SCANCODE_APOSTROPHE, kVkOem7);
    Set(SDL_SCANCODE_GRAVE, kVkOem3);
    Set(SDL_SCANCODE_COMMA, kVkOemComma);
    Set(SDL_SCANCODE_PERIOD, kVkOemPeriod);
    Set(SDL_SCANCODE_SLASH, kVkOem2);
    Set(SDL_SCANCODE_CAPSLOCK, kVkCapital);
    for (int i = 0; i < 12; ++i) Set(SDL_SCANCODE_F1 + i, kVkF1 + i);
    for (int i = 0; i < 12; ++i) Set(SDL_SCANCODE_F13 + i, kVkF1 + 12 + i);
    Set(SDL_SCANCODE_PRINTSCREEN, kVkSnapshot, true);
    Set(SDL_SCANCODE_SCROLLLOCK, kVkScroll);
    Set(SDL_SCANCODE_PAUSE, kVkPause);
    Set(SDL_SCANCODE_INSERT, kVkInsert, true);
    Set(SDL_SCANCODE_HOME, kVkHome, true);
    Set(SDL_SCANCODE_PAGEUP, kVkPrior, true);
    Set(SDL_SCANCODE_DELETE, kVkDelete, true);
    Set(SDL_SCANCODE_END, kVkEnd, true);
    Set(SDL_SCANCODE_PAGEDOWN, kVkNext, true);
    Set(SDL_SCANCODE_RIGHT, kVkRight, true);
    Set(SDL_SCANCODE_LEFT, kVkLeft, true);
    Set(SDL_SCANCODE_DOWN, kVkDown, true);
    Set(SDL_SCANCODE_UP, kVkUp, true);
    Set(SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock, true);
    Set(SDL_SCANCODE_KP_DIVIDE, kVkDivide, true);
    Set(SDL_SCANCODE_KP_MULTIPLY, kVkMultiply);
    Set(SDL_SCANCODE_KP_MINUS, kVkSubtract);
    Set(SDL_SCANCODE_KP_PLUS, kVkAdd);
    Set(SDL_SCANCODE_KP_ENTER, kVkReturn, true);
    for (int i = 0; i < 9; ++i) Set(SDL_SCANCODE_KP_1 + i, kVkNumpad0 + 1 + i);
    Set(SDL_SCANCODE_KP_0, kVkNumpad0);
    Set(SDL_SCANCODE_KP_PERIOD, kVkDecimal);
    Set(SDL_SCANCODE_KP_COMMA, kVkSeparator);
    Set(SDL_SCANCODE_NONUSBACKSLASH, kVkOem102);
    Set(SDL_SCANCODE_APPLICATION, kVkApps, true);
    Set(SDL_SCANCODE_MENU, kVkApps, true);
    Set(SDL_SCANCODE_HELP, kVkHelp);
    Set(SDL_SCANCODE_SELECT, kVkSelect);
    Set(SDL_SCANCODE_MUTE, kVkVolumeMute, true);
    Set(SDL_SCANCODE_VOLUMEUP, kVkVolumeUp, true);
    Set(SDL_SCANCODE_VOLUMEDOWN, kVkVolumeDown, true);
    Set(SDL_SCANCODE_LCTRL, kVkControl);
    Set(SDL_SCANCODE_LSHIFT, kVkShift);
    Set(SDL_SCANCODE_LALT, kVkMenu);
    Set(SDL_SCANCODE_LGUI, kVkLWin, true);
    Set(SDL_SCANCODE_RCTRL, kVkControl, true);
    Set(SDL_SCANCODE_RSHIFT, kVkShift);
    Set(SDL_SCANCODE_RALT, kVkMenu, true);
    Set(SDL_SCANCODE_RGUI, kVkRWin, true);
    Set(SDL_SCANCODE_AUDIONEXT, kVkMediaNext, true);
    Set(SDL_SCANCODE_AUDIOPREV, kVkMediaPrev, true);
    Set(SDL_SCANCODE_AUDIOSTOP, kVkMediaStop, true);
    Set(SDL_SCANCODE_AUDIOPLAY, kVkMediaPlayPause, true);
    Set(SDL_SCANCODE_AUDIOMUTE, kVkVolumeMute, true);
    Set(SDL_SCANCODE_AC_BACK, kVkBrowserBack, true);
    Set(SDL_SCANCODE_SLEEP, kVkSleep);
  }
};

const KeyTable& Table() {
  static const KeyTable table;
  return table;
}

}  // namespace

uint32_t VirtualKeyFromScancode(uint32_t scancode, bool* extended) {
  if (extended) *extended = false;
  if (scancode >= SDL_NUM_SCANCODES) return 0;
  const KeyEntry& entry = Table().entries[scancode];
  if (extended) *extended = entry.extended;
  return entry.vk;
}

}  // namespace host::window
