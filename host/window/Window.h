#pragma once
// The window layer: top-level windows over SDL2, or a no-window form (for tests and machines
// without a display) in which windows are records that keep their state, frames still run and
// input can be posted. Input from either form goes through one translator into the messages of
// Messages.h, queued per thread like a system message queue. Main thread only.
#include <cstdint>
#include <vector>

#include "host/window/Messages.h"

struct SDL_Window;

namespace host::window {

enum class Backend { Auto, Sdl, NoWindow };

// Chooses the back end on first use: Auto takes SDL when a display opens (and the variable
// KILNWORKS_NO_WINDOW is not set), else the no-window form. Answers the form in use.
Backend Initialise(Backend wanted = Backend::Auto);
Backend ActiveBackend();
// Destroys every window and closes SDL video; the next Initialise chooses again.
void Shutdown();

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

enum StyleBits : uint32_t {
  kStylePopup = 0x80000000, kStyleVisible = 0x10000000, kStyleCaption = 0x00C00000,
  kStyleSysMenu = 0x00080000, kStyleThickFrame = 0x00040000, kStyleMinimizeBox = 0x00020000,
  kStyleMaximizeBox = 0x00010000,
};

enum class FullscreenMode { Off, Desktop, Exclusive };

// Border widths of a style (left, top, right, bottom) in place of the rectangle adjustment:
// zero for a popup; for a caption style, the borders of the last real bordered window seen
// (zero until one was; in the no-window form, what SetNoWindowFrameExtents gave).
Rect FrameExtents(uint32_t style);
// Test hook: the frame of bordered styles in the no-window form (none until set; Shutdown
// forgets it).
void SetNoWindowFrameExtents(const Rect& frame);

// ---- Displays -------------------------------------------------------------------------------
int DisplayCount();
int PrimaryDisplay();
Rect DisplayBounds(int display);
Rect DisplayUsableBounds(int display);
int DisplayRefreshRate(int display);  // Hz, 0 unknown
// The display of the first window made, or the primary one.
int CurrentDisplay();
float DisplayDpi(int display);        // 96 when unknown
// The one display of the no-window form (default 1920 x 1080, 60 Hz, 96 dpi).
void SetNoWindowDisplay(int width, int height, int refreshHz, float dpi);
// Test hook: a further display of the no-window form, placed on the virtual desktop (until the
// next SetNoWindowDisplay).
void AddNoWindowDisplay(const Rect& bounds);
// The display containing the point, else the nearest one.
int DisplayFromPoint(int32_t x, int32_t y);

// ---- Cursors --------------------------------------------------------------------------------
// "up arrow" and "help" have no system cursor of their own and show the arrow.
enum class SystemCursor { Arrow, Cross, IBeam, SizeNESW, SizeNS, SizeWE, SizeNWSE, SizeAll, Wait, Hand, No,
                          AppStarting, UpArrow, Help };
using Cursor = const void*;  // null: no cursor
Cursor LoadSystemCursor(SystemCursor kind);
void SetCursor(Cursor cursor);
Cursor CurrentCursor();
// Screen coordinates.
bool GetCursorPos(int32_t* x, int32_t* y);
void SetCursorPos(int32_t x, int32_t y);

// ---- Windows --------------------------------------------------------------------------------
using Procedure = intptr_t (*)(void* context, const Message& message);

// Where a window is and how it shows, to hand to a window made later (the system's placement
// record): showCommand 1 normal, 2 minimised, 3 maximised; `normal` the outer rectangle.
struct Placement {
  uint32_t showCommand = 1;
  Rect normal;
};

struct CreateParams {
  const char* title = "";
  int32_t x = 0, y = 0;                 // outer position
  int32_t width = 640, height = 480;    // outer size
  uint32_t style = kStyleCaption | kStyleSysMenu | kStyleMinimizeBox;
  bool layered = false;
  Procedure procedure = nullptr;
  void* context = nullptr;
};

class Window {
 public:
  // Created hidden; null only when the real back end refuses (the error is printed).
  static Window* Create(const CreateParams& params);
  static Window* FromHandle(WindowHandle handle);
  // Hands DESTROY to the procedure, releases the capture and frees the window.
  void Destroy();

  WindowHandle Handle() const { return handle_; }
  SDL_Window* Native() const { return native_; }  // null in the no-window form
  void SetProcedure(Procedure procedure, void* context);
  // Calls the procedure at once (0 without one).
  intptr_t Send(uint32_t message, uint64_t wParam, int64_t lParam);
  void Post(uint32_t message, uint64_t wParam, int64_t lParam);

  uint32_t Style() const { return style_; }
  // Bordered with a caption, resizable with a thick frame, borderless for a popup.
  void SetStyle(uint32_t style);
  Rect ClientRect() const;  // 0, 0, width, height
  Rect WindowRect() const;  // outer, screen coordinates
  void ClientToScreen(int32_t* x, int32_t* y) const;
  void ScreenToClient(int32_t* x, int32_t* y) const;
  // Outer position and size.
  void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void SetClientSize(int32_t width, int32_t height);
  // Client-size limits; 0 or less: none.
  void SetMinClientSize(int32_t width, int32_t height);
  void SetMaxClientSize(int32_t width, int32_t height);
  // Asks the procedure for the outer-size limits (GETMINMAXINFO) and applies them. Showing
  // the window and changing its style ask again.
  void UpdateSizeLimits();

  Placement GetPlacement() const;
  void SetPlacement(const Placement& placement);

  void Show();
  void Hide();
  void Minimise();
  void Maximise();
  void Restore();
  void Raise();  // to the top and the foreground
  bool IsVisible() const;
  bool IsMinimised() const;
  bool IsMaximised() const;
  // The client area as the display server holds it (what it shows), read back from the
  // server after everything sent to it so far, as RGBA rows; false in the no-window form or
  // where the server's copy cannot be read (only X11 can).
  bool ReadShown(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height) const;
  // A cloaked window stays off screen while shown, until uncloaked; the first NotePresented
  // uncloaks it (the window appears with its first frame).
  void SetCloaked(bool cloaked);
  bool IsCloaked() const { return cloaked_; }
  void NotePresented();
  uint64_t PresentedFrames() const { return presented_; }

  void SetFullscreen(FullscreenMode mode);
  FullscreenMode Fullscreen() const { return fullscreen_; }
  void SetCaption(const char* utf8);
  const char* Caption() const;
  // 32-bit ARGB pixels, row after row.
  void SetIcon(const uint32_t* pixels, int width, int height);

  void SetCapture();
  // Hands CAPTURECHANGED (lParam 0) to the window when it held the capture.
  void ReleaseCapture();
  bool HasCapture() const { return captured_; }
  void Focus();
  bool HasFocus() const;
  int DisplayIndex() const;

  // The state the no-window form keeps in place of the system (Internal.h).
  struct Private;
  Private* Internal() const { return private_; }

 private:
  Window() = default;
  ~Window();
  WindowHandle handle_ = 0;
  SDL_Window* native_ = nullptr;
  Procedure procedure_ = nullptr;
  void* context_ = nullptr;
  uint32_t style_ = 0;
  bool cloaked_ = false, showWanted_ = false, captured_ = false;
  FullscreenMode fullscreen_ = FullscreenMode::Off;
  uint64_t presented_ = 0;
  Private* private_ = nullptr;
};

// ---- Message queue --------------------------------------------------------------------------
// Takes the next message, first turning every pending SDL event into messages. False when
// none is queued.
bool PeekMessage(Message* out);
// Waits up to timeoutMs (negative: no limit) for an event or a posted message.
bool WaitForMessage(int timeoutMs);
// To the window's procedure; 0 when it has none or the window is gone.
intptr_t DispatchMessage(const Message& message);
// What the system's default procedure would do for the messages the layer knows: nothing
// beyond the answer 0 (the translator already makes the CLOSE and SYSCOMMAND messages that a
// default procedure would make from Alt+F4 and Alt+Enter).
intptr_t DefaultProcedure(const Message& message);
void PostThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void PostQuitMessage(int exitCode);
// Messages queued now (tests).
int QueuedMessageCount();
// Test hook: called (main thread) whenever PeekMessage finds the queue empty, just before it
// takes the system's pending events, so that a harness can post the input of the frame about
// to start where a real event would arrive. Null removes it.
using PumpObserver = void (*)(void* context);
void SetPumpObserver(PumpObserver observer, void* context);
void ClearMessageQueue();

// ---- Keyboard state and synthetic input -----------------------------------------------------
// Whether the key is down as far as the translated input goes (generic and side keys).
bool IsKeyDown(uint32_t virtualKey);
// The Num Lock toggle as the translated input left it (off at start).
bool IsNumLockOn();
// Where the input method puts its composition window: a client point of the window with the
// keyboard focus. Kept (and readable) in either form.
void SetCompositionPosition(int32_t x, int32_t y);
void GetCompositionPosition(int32_t* x, int32_t* y);

// An input event in the translator's terms. The SDL form makes these from SDL events; tests
// and synthetic input post them directly. Positions are client pixels.
struct InputEvent {
  enum Kind {
    Key, Text, MouseMove, MouseButton, MouseWheel, FingerDown, FingerMove, FingerUp, FocusGained, FocusLost,
    Resized, Minimised, Maximised, Restored, CloseRequested, QuitRequested, DevicesChanged, DisplayChanged,
    Exposed, Composition,  // Composition: the input method's text, empty when it ends
  };
  Kind kind = Key;
  WindowHandle window = 0;
  uint32_t scancode = 0;    // the key's USB usage number (SDL scancode), or 0 to use virtualKey
  uint32_t virtualKey = 0;
  bool down = false, repeat = false;
  const char* text = nullptr;  // UTF-8, Text only
  int32_t x = 0, y = 0;        // position, or the new client size for Resized
  int button = 0;              // 1 left, 2 middle, 3 right, 4 X button 1, 5 X button 2
  float wheelX = 0, wheelY = 0;  // notches; positive y away from the user
  int64_t fingerId = 0;
};
// Translates into the queue now; also updates the key, button and focus state.
void PostInput(const InputEvent& event);

// The virtual key of a USB usage number (SDL scancode), 0 for none; the extended flag for it.
uint32_t VirtualKeyFromScancode(uint32_t scancode, bool* extended);

}  // namespace host::window
