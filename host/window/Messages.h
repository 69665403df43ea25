#pragma once
// The messages the window layer delivers, with the numbers and parameter layouts the runner's
// window procedure handles, and the virtual-key numbers of the keyboard messages.
#include <cstdint>

namespace host::window {

// A window handle: nonzero for a live window; 0 addresses the thread (no window).
using WindowHandle = uint64_t;

struct Message {
  WindowHandle window = 0;
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

enum MessageNumber : uint32_t {
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,          // wParam kSize*, lParam height << 16 | width
  kMsgActivate = 0x0006,      // wParam low word kActivate*, high word minimised; lParam the other window (0)
  kMsgSetFocus = 0x0007,
  kMsgKillFocus = 0x0008,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,          // wParam the exit code; never handed to a procedure
  kMsgEraseBackground = 0x0014,
  kMsgActivateApp = 0x001C,   // wParam 1 active, 0 inactive
  kMsgSetCursor = 0x0020,     // lParam low word: hit-test code (1 client area), high word the mouse message
  kMsgGetMinMaxInfo = 0x0024, // lParam points at a MinMaxInfo the procedure may change
  kMsgNcActivate = 0x0086,    // wParam 1 active, 0 inactive
  kMsgNcLButtonUp = 0x00A2,
  kMsgNcRButtonUp = 0x00A5,
  kMsgNcMButtonUp = 0x00A8,
  kMsgNcXButtonUp = 0x00AC,
  kMsgKeyDown = 0x0100,       // wParam virtual key, lParam see kKey*
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,          // wParam one Unicode code point
  kMsgSysKeyDown = 0x0104,    // keys with Alt held (and F10)
  kMsgSysKeyUp = 0x0105,
  kMsgSysCommand = 0x0112,    // wParam kSysCommand*, lParam the key for the keyboard menu
  kMsgMenuChar = 0x0120,
  kMsgMouseMove = 0x0200,     // wParam kMouseKey* flags, lParam client y << 16 | x (16-bit signed each)
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMouseWheel = 0x020A,    // wParam delta (120 a notch) << 16 | flags, lParam screen position
  kMsgXButtonDown = 0x020B,   // wParam high word 1 (X button 1) or 2 (X button 2)
  kMsgXButtonUp = 0x020C,
  kMsgMouseHWheel = 0x020E,
  kMsgSizing = 0x0214,
  kMsgCaptureChanged = 0x0215,  // lParam the window gaining the capture (0 none)
  kMsgDeviceChange = 0x0219,    // wParam 7: devices changed
  kMsgExitSizeMove = 0x0232,
  kMsgPointerUpdate = 0x0245,   // wParam low word pointer id, high word kPointer* flags; lParam screen y << 16 | x
  kMsgPointerDown = 0x0246,
  kMsgPointerUp = 0x0247,
  kMsgImeNotify = 0x0282,       // wParam 5: the candidate window opens
  kMsgDpiChanged = 0x02E0,      // wParam dpi << 16 | dpi
  kMsgUser = 0x0400,
};

constexpr int64_t kHitClient = 1;
constexpr uint64_t kImeOpenCandidate = 5;

// Outer-size limits asked of the procedure; 0 means no limit.
struct MinMaxInfo {
  int32_t minTrackWidth = 0, minTrackHeight = 0;
  int32_t maxTrackWidth = 0, maxTrackHeight = 0;
};

enum SizeKind : uint64_t { kSizeRestored = 0, kSizeMinimised = 1, kSizeMaximised = 2 };
enum ActivateKind : uint64_t { kActivateInactive = 0, kActivateActive = 1 };
enum SysCommand : uint64_t { kSysCommandClose = 0xF060, kSysCommandKeyMenu = 0xF100 };
constexpr uint64_t kDeviceNodesChanged = 7;

// Key message lParam bits.
enum KeyBits : int64_t {
  kKeyRepeatCountOne = 1,
  kKeyExtended = 1LL << 24,     // right Ctrl and Alt, the navigation block, keypad Enter and '/'
  kKeyAltContext = 1LL << 29,
  kKeyWasDown = 1LL << 30,      // auto-repeat
  kKeyReleased = 1LL << 31,
};

// Mouse message wParam flags.
enum MouseKeyFlags : uint64_t {
  kMouseKeyLeft = 0x1, kMouseKeyRight = 0x2, kMouseKeyShift = 0x4, kMouseKeyControl = 0x8,
  kMouseKeyMiddle = 0x10, kMouseKeyX1 = 0x20, kMouseKeyX2 = 0x40,
};

enum PointerFlags : uint64_t { kPointerNew = 0x1, kPointerInRange = 0x2, kPointerInContact = 0x4,
                               kPointerFirstButton = 0x10, kPointerPrimary = 0x2000,
                               kPointerDown = 0x10000, kPointerUpdate = 0x20000, kPointerUp = 0x40000 };

// Virtual keys: letters and digits are their upper-case ASCII codes.
enum VirtualKey : uint32_t {
  kVkLButton = 0x01, kVkRButton = 0x02, kVkMButton = 0x04, kVkXButton1 = 0x05, kVkXButton2 = 0x06,
  kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D,
  kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14,
  kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
  kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkSelect = 0x29, kVkSnapshot = 0x2C,
  kVkInsert = 0x2D, kVkDelete = 0x2E, kVkHelp = 0x2F,
  kVk0 = 0x30, kVkA = 0x41,
  kVkLWin = 0x5B, kVkRWin = 0x5C, kVkApps = 0x5D, kVkSleep = 0x5F,
  kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B, kVkSeparator = 0x6C, kVkSubtract = 0x6D,
  kVkDecimal = 0x6E, kVkDivide = 0x6F,
  kVkF1 = 0x70, kVkF4 = 0x73, kVkF10 = 0x79, kVkF24 = 0x87,
  kVkNumLock = 0x90, kVkScroll = 0x91,
  kVkLShift = 0xA0, kVkRShift = 0xA1, kVkLControl = 0xA2, kVkRControl = 0xA3, kVkLMenu = 0xA4, kVkRMenu = 0xA5,
  kVkBrowserBack = 0xA6, kVkVolumeMute = 0xAD, kVkVolumeDown = 0xAE, kVkVolumeUp = 0xAF,
  kVkMediaNext = 0xB0, kVkMediaPrev = 0xB1, kVkMediaStop = 0xB2, kVkMediaPlayPause = 0xB3,
  kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD, kVkOemPeriod = 0xBE,
  kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB, kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE,
  kVkOem102 = 0xE2, kVkProcessKey = 0xE5,
};

constexpr int64_t PackPoint(int32_t x, int32_t y) {
  return int64_t((uint32_t(uint16_t(int16_t(y))) << 16) | uint32_t(uint16_t(int16_t(x))));
}
constexpr int32_t PointX(int64_t lParam) { return int16_t(uint16_t(lParam & 0xFFFF)); }
constexpr int32_t PointY(int64_t lParam) { return int16_t(uint16_t((lParam >> 16) & 0xFFFF)); }

// The side-specific key a Control or Alt message also reports (0xA2/0xA3, 0xA4/0xA5 by the
// extended bit), 0 for every other key. A procedure reports the generic key, then this one.
uint32_t ModifierSideKey(uint32_t virtualKey, int64_t lParam);

}  // namespace host::window
