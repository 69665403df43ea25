// Windows over SDL2 and the no-window form, the message queue and the displays.
#include <SDL.h>
#include <SDL_syswm.h>
#ifdef KW_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/window/Internal.h"

namespace host::window {

namespace {

Backend g_backend = Backend::Auto;
bool g_videoOwned = false;  // we initialised SDL video
std::vector<Window*> g_windows;
WindowHandle g_nextNoWindowHandle = 0x10000;
Rect g_borders;                // measured frame of a bordered window
Rect g_noWindowBorders;        // the no-window form's frame of a bordered window
struct NoWindowDisplay {
  int width = 1920, height = 1080, refresh = 60;
  float dpi = 96.0f;
} g_noWindowDisplay;
std::vector<Rect> g_extraNoWindowDisplays;  // displays 1.. of the no-window form
Cursor g_cursor = nullptr;
int32_t g_cursorX = 0, g_cursorY = 0;  // the no-window form's cursor (screen)
const int kNoWindowCursorTokens[14] = {};
SDL_Cursor* g_sdlCursors[14] = {};

bool Real() { return g_backend == Backend::Sdl; }

bool HasRealDisplay() {
  if (const char* forced = std::getenv("KILNWORKS_NO_WINDOW"); forced && forced[0] && std::strcmp(forced, "0") != 0)
    return false;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The click that activates the window is delivered, as the system does; SDL would drop
  // clicks for a moment after the focus arrives.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_videoOwned = true;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
      SDL_GetNumVideoDisplays() < 1) {
    if (g_videoOwned) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoOwned = false;
    return false;
  }
  return true;
}

Window* ByNative(uint32_t windowId) {
  for (Window* w : g_windows)
    if (w->Native() && SDL_GetWindowID(w->Native()) == windowId) return w;
  return nullptr;
}

WindowHandle HandleOf(uint32_t windowId) {
  Window* w = ByNative(windowId);
  return w ? w->Handle() : 0;
}

void MeasureBorders(SDL_Window* native) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(native, &top, &left, &bottom, &right) == 0 && (top | left | bottom | right))
    g_borders = {left, top, right, bottom};
}

bool Bordered(uint32_t style) { return !(style & kStylePopup) && (style & kStyleCaption) == kStyleCaption; }

// SDL events into input events.
void PumpSdl() {
  // Without a window, SDL still reports pads coming and going once its joystick side runs.
  if (!Real() && SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    InputEvent in;
    if (!Real() && e.type != SDL_JOYDEVICEADDED && e.type != SDL_JOYDEVICEREMOVED) continue;
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        in.kind = InputEvent::Key;
        in.window = HandleOf(e.key.windowID);
        in.scancode = uint32_t(e.key.keysym.scancode);
        in.down = e.type == SDL_KEYDOWN;
        in.repeat = e.key.repeat != 0;
        Translate(in);
        break;
      case SDL_TEXTINPUT:
        in.kind = InputEvent::Text;
        in.window = HandleOf(e.text.windowID);
        in.text = e.text.text;
        Translate(in);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers come as pointers
        in.kind = InputEvent::MouseMove;
        in.window = HandleOf(e.motion.windowID);
        in.x = e.motion.x;
        in.y = e.motion.y;
        Translate(in);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        in.kind = InputEvent::MouseButton;
        in.window = HandleOf(e.button.windowID);
        in.down = e.type == SDL_MOUSEBUTTONDOWN;
        in.button = e.button.button == SDL_BUTTON_LEFT     ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                    : e.button.button == SDL_BUTTON_RIGHT  ? 3
                    : e.button.button == SDL_BUTTON_X1     ? 4
                    : e.button.button == SDL_BUTTON_X2     ? 5
                                                           : 0;
        in.x = e.button.x;
        in.y = e.button.y;
        Translate(in);
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        in.kind = InputEvent::MouseWheel;
        in.window = HandleOf(e.wheel.windowID);
        in.wheelX = e.wheel.preciseX * flip;
        in.wheelY = e.wheel.preciseY * flip;
        Translate(in);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        Window* w = ByNative(e.tfinger.windowID);
        if (!w) w = FirstWindow();
        if (!w) break;
        Rect client = w->ClientRect();
        in.kind = e.type == SDL_FINGERDOWN   ? InputEvent::FingerDown
                  : e.type == SDL_FINGERUP   ? InputEvent::FingerUp
                                             : InputEvent::FingerMove;
        in.window = w->Handle();
        in.fingerId = int64_t(e.tfinger.fingerId);
        in.x = int32_t(std::lround(e.tfinger.x * float(client.Width())));
        in.y = int32_t(std::lround(e.tfinger.y * float(client.Height())));
        Translate(in);
        break;
      }
      case SDL_WINDOWEVENT: {
        Window* w = ByNative(e.window.windowID);
        if (!w) break;
        in.window = w->Handle();
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: in.kind = InputEvent::FocusGained; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: in.kind = InputEvent::FocusLost; break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (w->IsMinimised()) continue;
            in.kind = w->IsMaximised() ? InputEvent::Maximised : InputEvent::Resized;
            in.x = e.window.data1;
            in.y = e.window.data2;
            break;
          case SDL_WINDOWEVENT_MINIMIZED: in.kind = InputEvent::Minimised; break;
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED: {
            Rect c = w->ClientRect();
            in.kind = e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? InputEvent::Maximised : InputEvent::Restored;
            in.x = c.Width();
            in.y = c.Height();
            break;
          }
          case SDL_WINDOWEVENT_CLOSE: in.kind = InputEvent::CloseRequested; break;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED: in.kind = InputEvent::DisplayChanged; break;
          case SDL_WINDOWEVENT_EXPOSED: in.kind = InputEvent::Exposed; break;
          case SDL_WINDOWEVENT_SHOWN:
            if (Bordered(w->Style())) MeasureBorders(w->Native());
            continue;
          default: continue;
        }
        Translate(in);
        break;
      }
      case SDL_TEXTEDITING:
        in.kind = InputEvent::Composition;
        in.window = HandleOf(e.edit.windowID);
        in.text = e.edit.text;
        Translate(in);
        break;
      case SDL_QUIT:
        in.kind = InputEvent::QuitRequested;
        Translate(in);
        break;
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
        in.kind = InputEvent::DevicesChanged;
        Translate(in);
        break;
      default: break;
    }
  }
}

}  // namespace

// ---- Back end -------------------------------------------------------------------------------

Backend Initialise(Backend wanted) {
  if (g_backend != Backend::Auto) return g_backend;
  if (wanted == Backend::NoWindow) g_backend = Backend::NoWindow;
  else g_backend = HasRealDisplay() ? Backend::Sdl : Backend::NoWindow;
  if (wanted == Backend::Sdl && g_backend != Backend::Sdl)
    std::fprintf(stderr, "window: no display could be opened (%s); running without a window\n", SDL_GetError());
  return g_backend;
}

Backend ActiveBackend() { return g_backend; }

void Shutdown() {
  while (!g_windows.empty()) g_windows.back()->Destroy();
  for (auto& cursor : g_sdlCursors) {
    if (cursor) SDL_FreeCursor(cursor);
    cursor = nullptr;
  }
  g_cursor = nullptr;
  if (g_videoOwned) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_videoOwned = false;
  g_backend = Backend::Auto;
  g_noWindowBorders = {};
  Queue().clear();
  ResetTranslator();
}

Rect FrameExtents(uint32_t style) {
  if (!Bordered(style)) return {};
  return Real() ? g_borders : g_noWindowBorders;
}

void SetNoWindowFrameExtents(const Rect& frame) { g_noWindowBorders = frame; }

// ---- Displays -------------------------------------------------------------------------------

int DisplayCount() {
  return Real() ? std::max(SDL_GetNumVideoDisplays(), 1) : 1 + int(g_extraNoWindowDisplays.size());
}

int PrimaryDisplay() { return 0; }

Rect DisplayBounds(int display) {
  if (!Real()) {
    if (display >= 1 && size_t(display) <= g_extraNoWindowDisplays.size()) return g_extraNoWindowDisplays[size_t(display) - 1];
    return {0, 0, g_noWindowDisplay.width, g_noWindowDisplay.height};
  }
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(display, &r) != 0) return {};
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

Rect DisplayUsableBounds(int display) {
  if (!Real()) return DisplayBounds(display);
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &r) != 0) return DisplayBounds(display);
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

int DisplayRefreshRate(int display) {
  if (!Real()) return g_noWindowDisplay.refresh;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

float DisplayDpi(int display) {
  if (!Real()) return g_noWindowDisplay.dpi;
  float dpi = 0;
  if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0 || !(dpi > 0)) return 96.0f;
  return dpi;
}

int CurrentDisplay() {
  Window* first = FirstWindow();
  return first ? first->DisplayIndex() : PrimaryDisplay();
}

void SetNoWindowDisplay(int width, int height, int refreshHz, float dpi) {
  g_noWindowDisplay = {width, height, refreshHz, dpi};
  g_extraNoWindowDisplays.clear();
}

void AddNoWindowDisplay(const Rect& bounds) { g_extraNoWindowDisplays.push_back(bounds); }

int DisplayFromPoint(int32_t x, int32_t y) {
  int best = PrimaryDisplay();
  int64_t bestDistance = INT64_MAX;
  for (int i = 0; i < DisplayCount(); ++i) {
    Rect d = DisplayBounds(i);
    int64_t dx = x < d.left ? d.left - x : x >= d.right ? x - d.right + 1 : 0;
    int64_t dy = y < d.top ? d.top - y : y >= d.bottom ? y - d.bottom + 1 : 0;
    int64_t distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// ---- Cursors --------------------------------------------------------------------------------

Cursor LoadSystemCursor(SystemCursor kind) {
  int index = int(kind);
  if (index < 0 || index >= 14) return nullptr;
  if (!Real()) return &kNoWindowCursorTokens[index];
  static const SDL_SystemCursor kMap[14] = {
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_SIZENESW,
      SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE,    SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEALL,
      SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_WAITARROW,
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW};
  if (!g_sdlCursors[index]) g_sdlCursors[index] = SDL_CreateSystemCursor(kMap[index]);
  return g_sdlCursors[index];
}

void SetCursor(Cursor cursor) {
  g_cursor = cursor;
  if (!Real()) return;
  if (cursor) {
    SDL_SetCursor(static_cast<SDL_Cursor*>(const_cast<void*>(cursor)));
    SDL_ShowCursor(SDL_ENABLE);
  } else {
    SDL_ShowCursor(SDL_DISABLE);
  }
}

Cursor CurrentCursor() { return g_cursor; }

bool GetCursorPos(int32_t* x, int32_t* y) {
  if (!Real()) {
    *x = g_cursorX;
    *y = g_cursorY;
    return true;
  }
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  *x = gx;
  *y = gy;
  return true;
}

void SetCursorPos(int32_t x, int32_t y) {
  g_cursorX = x;
  g_cursorY = y;
  if (Real()) SDL_WarpMouseGlobal(x, y);
}

// ---- Windows --------------------------------------------------------------------------------

Window* FirstWindow() { return g_windows.empty() ? nullptr : g_windows.front(); }

Window* Window::Create(const CreateParams& params) {
  Initialise();
  Rect frame = FrameExtents(params.style);
  int32_t clientW = std::max(params.width - frame.left - frame.right, 1);
  int32_t clientH = std::max(params.height - frame.top - frame.bottom, 1);
  Window* w = new Window();
  w->private_ = new Private();
  w->style_ = params.style & ~kStyleVisible;
  w->procedure_ = params.procedure;
  w->context_ = params.context;
  w->private_->caption = params.title ? params.title : "";
  if (Real()) {
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (!Bordered(params.style)) flags |= SDL_WINDOW_BORDERLESS;
    if (params.style & kStyleThickFrame) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* native = SDL_CreateWindow(w->private_->caption.c_str(), params.x + frame.left,
                                          params.y + frame.top, clientW, clientH, flags);
    if (!native) {
      std::fprintf(stderr, "window: unable to create a window: %s\n", SDL_GetError());
      delete w;
      return nullptr;
    }
    w->native_ = native;
    w->handle_ = SDL_GetWindowID(native);
  } else {
    w->handle_ = g_nextNoWindowHandle++;
    w->private_->x = params.x + frame.left;
    w->private_->y = params.y + frame.top;
    w->private_->width = clientW;
    w->private_->height = clientH;
  }
  g_windows.push_back(w);
  if (params.style & kStyleVisible) w->Show();
  return w;
}

Window* Window::FromHandle(WindowHandle handle) {
  if (handle == 0) return nullptr;
  for (Window* w : g_windows)
    if (w->handle_ == handle) return w;
  return nullptr;
}

void Window::Destroy() {
  if (captured_) ReleaseCapture();
  Send(kMsgDestroy, 0, 0);
  g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
  // Messages still queued for the window are dropped with it.
  auto& q = Queue();
  q.erase(std::remove_if(q.begin(), q.end(), [this](const Message& m) { return m.window == handle_; }), q.end());
  delete this;
}

Window::~Window() {
  if (native_) SDL_DestroyWindow(native_);
  delete private_;
}

void Window::SetProcedure(Procedure procedure, void* context) {
  procedure_ = procedure;
  context_ = context;
}

intptr_t Window::Send(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (!procedure_) return 0;
  return procedure_(context_, Message{handle_, message, wParam, lParam});
}

void Window::Post(uint32_t message, uint64_t wParam, int64_t lParam) {
  Queue().push_back(Message{handle_, message, wParam, lParam});
}

void Window::SetStyle(uint32_t style) {
  style_ = style & ~kStyleVisible;
  if (native_) {
    SDL_SetWindowBordered(native_, Bordered(style) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(native_, (style & kStyleThickFrame) ? SDL_TRUE : SDL_FALSE);
  }
  if (IsVisible()) UpdateSizeLimits();
  if ((style & kStyleVisible) && !IsVisible()) Show();
}

Rect Window::ClientRect() const {
  int w = private_->width, h = private_->height;
  if (native_) SDL_GetWindowSize(native_, &w, &h);
  return {0, 0, w, h};
}

Rect Window::WindowRect() const {
  int32_t x = 0, y = 0;
  ClientToScreen(&x, &y);
  Rect c = ClientRect();
  Rect f = FrameExtents(style_);
  return {x - f.left, y - f.top, x + c.Width() + f.right, y + c.Height() + f.bottom};
}

void Window::ClientToScreen(int32_t* x, int32_t* y) const {
  int px = private_->x, py = private_->y;
  if (native_) SDL_GetWindowPosition(native_, &px, &py);
  *x += px;
  *y += py;
}

void Window::ScreenToClient(int32_t* x, int32_t* y) const {
  int32_t ox = 0, oy = 0;
  ClientToScreen(&ox, &oy);
  *x -= ox;
  *y -= oy;
}

void Window::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  Rect f = FrameExtents(style_);
  if (native_) SDL_SetWindowPosition(native_, x + f.left, y + f.top);
  private_->x = x + f.left;
  private_->y = y + f.top;
  SetClientSize(width - f.left - f.right, height - f.top - f.bottom);
}

void Window::SetClientSize(int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (native_) {
    SDL_SetWindowSize(native_, width, height);  // SDL reports the change as an event
    return;
  }
  auto clamp = [](int32_t v, int32_t lo, int32_t hi) {
    if (lo > 0 && v < lo) v = lo;
    if (hi > 0 && v > hi) v = hi;
    return v;
  };
  width = clamp(width, private_->minWidth, private_->maxWidth);
  height = clamp(height, private_->minHeight, private_->maxHeight);
  if (width == private_->width && height == private_->height) return;
  private_->width = width;
  private_->height = height;
  InputEvent e;
  e.kind = private_->maximised ? InputEvent::Maximised : InputEvent::Resized;
  e.window = handle_;
  e.x = width;
  e.y = height;
  Translate(e);
}

void Window::SetMinClientSize(int32_t width, int32_t height) {
  private_->minWidth = width;
  private_->minHeight = height;
  if (native_) SDL_SetWindowMinimumSize(native_, std::max(width, 0), std::max(height, 0));
}

void Window::SetMaxClientSize(int32_t width, int32_t height) {
  private_->maxWidth = width;
  private_->maxHeight = height;
  // SDL reads 0 as no limit on each side only when both are 0; use a large bound instead.
  if (native_) SDL_SetWindowMaximumSize(native_, width > 0 ? width : 16384, height > 0 ? height : 16384);
}

Placement Window::GetPlacement() const {
  Placement p;
  p.showCommand = IsMinimised() ? 2 : IsMaximised() ? 3 : 1;
  p.normal = WindowRect();
  return p;
}

void Window::SetPlacement(const Placement& placement) {
  const Rect& r = placement.normal;
  if (r.Width() > 0 && r.Height() > 0) SetWindowRect(r.left, r.top, r.Width(), r.Height());
  if (placement.showCommand == 2) Minimise();
  else if (placement.showCommand == 3) Maximise();
  else Restore();
}

void Window::UpdateSizeLimits() {
  if (!procedure_) return;  // limits set directly stay
  MinMaxInfo info;
  Send(kMsgGetMinMaxInfo, 0, int64_t(reinterpret_cast<intptr_t>(&info)));
  Rect f = FrameExtents(style_);
  int32_t fw = f.left + f.right, fh = f.top + f.bottom;
  auto client = [](int32_t track, int32_t frame) { return track > 0 ? track - frame : 0; };
  SetMinClientSize(client(info.minTrackWidth, fw), client(info.minTrackHeight, fh));
  SetMaxClientSize(client(info.maxTrackWidth, fw), client(info.maxTrackHeight, fh));
}

void Window::Show() {
  showWanted_ = true;
  if (cloaked_) return;
  bool wasVisible = IsVisible();
  UpdateSizeLimits();
  private_->visible = true;
  if (native_) {
    SDL_ShowWindow(native_);  // SDL reports the exposure
  } else if (!wasVisible) {
    InputEvent e;
    e.kind = InputEvent::Exposed;
    e.window = handle_;
    Translate(e);
  }
}

void Window::Hide() {
  showWanted_ = false;
  private_->visible = false;
  if (native_) SDL_HideWindow(native_);
}

void Window::Minimise() {
  if (native_) {
    SDL_MinimizeWindow(native_);
    return;
  }
  if (private_->minimised) return;
  private_->minimised = true;
  InputEvent e;
  e.kind = InputEvent::Minimised;
  e.window = handle_;
  Translate(e);
}

void Window::Maximise() {
  if (native_) {
    SDL_MaximizeWindow(native_);
    return;
  }
  private_->minimised = false;
  private_->maximised = true;
  Rect d = DisplayUsableBounds(0);
  private_->x = d.left;
  private_->y = d.top;
  private_->width = d.Width();
  private_->height = d.Height();
  InputEvent e;
  e.kind = InputEvent::Maximised;
  e.window = handle_;
  e.x = private_->width;
  e.y = private_->height;
  Translate(e);
}

void Window::Restore() {
  if (native_) {
    SDL_RestoreWindow(native_);
    return;
  }
  if (!private_->minimised && !private_->maximised) return;
  private_->minimised = private_->maximised = false;
  InputEvent e;
  e.kind = InputEvent::Restored;
  e.window = handle_;
  e.x = private_->width;
  e.y = private_->height;
  Translate(e);
}

void Window::Raise() {
  if (native_) {
    SDL_RaiseWindow(native_);
    return;
  }
  Focus();
}

bool Window::IsVisible() const {
  if (native_) return (SDL_GetWindowFlags(native_) & SDL_WINDOW_SHOWN) != 0;
  return private_->visible;
}

bool Window::IsMinimised() const {
  if (native_) return (SDL_GetWindowFlags(native_) & SDL_WINDOW_MINIMIZED) != 0;
  return private_->minimised;
}

bool Window::IsMaximised() const {
  if (native_) return (SDL_GetWindowFlags(native_) & SDL_WINDOW_MAXIMIZED) != 0;
  return private_->maximised;
}

void Window::SetCloaked(bool cloaked) {
  cloaked_ = cloaked;
  if (cloaked) {
    private_->visible = false;
    if (native_ && (SDL_GetWindowFlags(native_) & SDL_WINDOW_SHOWN)) SDL_HideWindow(native_);
  } else if (showWanted_) {
    Show();
  }
}

bool Window::ReadShown(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height) const {
#ifdef KW_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!native_ || !SDL_GetWindowWMInfo(native_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(native_, &w, &h);
  // On SDL's own connection, so the request comes after every image SDL sent before it.
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(w), unsigned(h), AllPlanes,
                            ZPixmap);
  if (!image) return false;
  if (!image->red_mask || !image->green_mask || !image->blue_mask) {  // not a true-colour visual
    XDestroyImage(image);
    return false;
  }
  rgba->resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      uint8_t* out = rgba->data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
      out[0] = uint8_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
      out[1] = uint8_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
      out[2] = uint8_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
      out[3] = 255;
    }
  XDestroyImage(image);
  *width = w;
  *height = h;
  return true;
#else
  (void)rgba, (void)width, (void)height;
  return false;
#endif
}

void Window::NotePresented() {
  if (presented_++ == 0 && cloaked_) SetCloaked(false);
}

void Window::SetFullscreen(FullscreenMode mode) {
  fullscreen_ = mode;
  if (native_) {
    uint32_t flags = mode == FullscreenMode::Exclusive ? SDL_WINDOW_FULLSCREEN
                     : mode == FullscreenMode::Desktop ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                       : 0;
    if (SDL_SetWindowFullscreen(native_, flags) != 0)
      std::fprintf(stderr, "window: unable to change the full-screen mode: %s\n", SDL_GetError());
    return;
  }
  if (mode != FullscreenMode::Off) {
    Rect d = DisplayBounds(0);
    private_->x = d.left;
    private_->y = d.top;
    SetClientSize(d.Width(), d.Height());
  }
}

void Window::SetCaption(const char* utf8) {
  private_->caption = utf8 ? utf8 : "";
  if (native_) SDL_SetWindowTitle(native_, private_->caption.c_str());
}

const char* Window::Caption() const { return private_->caption.c_str(); }

void Window::SetIcon(const uint32_t* pixels, int width, int height) {
  if (!native_ || !pixels || width <= 0 || height <= 0) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(native_, surface);
  SDL_FreeSurface(surface);
}

void Window::SetCapture() {
  captured_ = true;
  if (native_) SDL_CaptureMouse(SDL_TRUE);
}

void Window::ReleaseCapture() {
  if (!captured_) return;
  captured_ = false;
  if (native_) SDL_CaptureMouse(SDL_FALSE);
  Send(kMsgCaptureChanged, 0, 0);
}

void Window::Focus() {
  if (native_) {
    SDL_RaiseWindow(native_);
    SDL_SetWindowInputFocus(native_);
    return;
  }
  WindowHandle previous = TranslatorFocus();
  if (previous == handle_) return;
  InputEvent e;
  if (previous) {
    e.kind = InputEvent::FocusLost;
    e.window = previous;
    Translate(e);
  }
  e.kind = InputEvent::FocusGained;
  e.window = handle_;
  Translate(e);
}

bool Window::HasFocus() const {
  if (native_) return (SDL_GetWindowFlags(native_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  return TranslatorFocus() == handle_;
}

int Window::DisplayIndex() const {
  if (!native_) {
    Rect r = WindowRect();
    return DisplayFromPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
  }
  int i = SDL_GetWindowDisplayIndex(native_);
  return i < 0 ? 0 : i;
}

// ---- Message queue --------------------------------------------------------------------------

std::deque<Message>& Queue() {
  static std::deque<Message> queue;
  return queue;
}

namespace {
PumpObserver g_pumpObserver = nullptr;
void* g_pumpObserverContext = nullptr;
}  // namespace

void SetPumpObserver(PumpObserver observer, void* context) {
  g_pumpObserver = observer;
  g_pumpObserverContext = context;
}

bool PeekMessage(Message* out) {
  if (Queue().empty()) {
    if (g_pumpObserver) g_pumpObserver(g_pumpObserverContext);
    PumpSdl();
  }
  if (Queue().empty()) return false;
  *out = Queue().front();
  Queue().pop_front();
  return true;
}

bool WaitForMessage(int timeoutMs) {
  if (!Queue().empty()) return true;
  if (Real()) {
    if (SDL_WaitEventTimeout(nullptr, timeoutMs < 0 ? 1000000 : timeoutMs) == 0) return false;
    PumpSdl();
    return !Queue().empty();
  }
  return false;
}

intptr_t DispatchMessage(const Message& message) {
  Window* w = Window::FromHandle(message.window);
  return w ? w->Send(message.message, message.wParam, message.lParam) : 0;
}

intptr_t DefaultProcedure(const Message&) { return 0; }

void PostThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  Queue().push_back(Message{0, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) { PostThreadMessage(kMsgQuit, uint64_t(int64_t(exitCode)), 0); }

int QueuedMessageCount() { return int(Queue().size()); }

void ClearMessageQueue() { Queue().clear(); }

void PostInput(const InputEvent& event) {
  if (event.kind == InputEvent::MouseMove || event.kind == InputEvent::MouseButton) {
    int32_t x = event.x, y = event.y;
    if (Window* w = Window::FromHandle(event.window)) w->ClientToScreen(&x, &y);
    if (!Real()) {
      g_cursorX = x;
      g_cursorY = y;
    }
  }
  Translate(event);
}

}  // namespace host::window
