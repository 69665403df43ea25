#pragma once
// The debug overlay: a developer interface on Dear ImGui drawn over every frame (menu bar,
// built-in windows, user debug views, console), and the services the runner uses whether or
// not it is shown: the per-frame timing zones and frame rate, the console log sink, the
// input-capture queries and screen-space drawing state. Main thread only, except the log sink.
#include <cstdint>

// Window mask bits (g_DebugOverlayMask, g_DebugOverlayMinimised).
constexpr uint32_t kDebugOverlayShown = 0x40000000u;
constexpr uint32_t kDebugWindowFPS = 0x2u;
constexpr uint32_t kDebugWindowLog = 0x4u;
constexpr uint32_t kDebugWindowAudio = 0x10u;
constexpr uint32_t kDebugWindowTextureGroups = 0x80u;
constexpr uint32_t kDebugWindowDebugView = 0x100u;
constexpr uint32_t kDebugWindowMemory = 0x200u;
constexpr uint32_t kDebugWindowTexture = 0x400u;
constexpr uint32_t kDebugWindowFlexPanel = 0x1000u;

// Open windows and bit 30 (shown); set by the command line, options.ini and the built-ins.
extern uint32_t g_DebugOverlayMask;
// The same window bits: a set bit keeps that window collapsed to its title bar.
extern uint32_t g_DebugOverlayMinimised;
extern float g_DebugOverlayScale;            // 0.5 .. 4: the GUI drawn that many times larger
extern float g_DebugOverlayAlpha;            // 0 .. 1: window background alpha
extern bool g_DebugOverlayGamepadEnabled;    // gamepads navigate the overlay
extern int32_t g_DebugOverlayGamepadIndex;   // -1: any connected pad
// 1e6 / the last frame's "Total" zone in microseconds (fps_real, the debugger's samples).
extern float g_DebugOverlayFrameRate;
// The application-surface and view clear time the last frame start took away from the frame.
extern int64_t g_DebugOverlayClearTime;

// ---- The graphics back end's call points ----
void DebugOverlay_InitGraphics();
// At the start of every graphics frame: a fresh profile, the GUI context and windows made the
// first time, and a GUI frame begun (with input) unless one is still open; opens "Total".
void DebugOverlay_NewFrame();
// Just before the present: closes "Total", draws the overlay when shown, sets the frame rate.
void DebugOverlay_Draw();
// Forgets the textures the device is about to free; the context and windows stay.
void DebugOverlay_Shutdown();
// The frame counter the camera cache stamps its entries with (advanced by each new frame).
int64_t DebugOverlay_FrameNumber();

// ---- Timing zones (colour 0xAABBGGRR, name a literal) ----
void DebugOverlay_BeginTiming(uint32_t colour, const char* name);
void DebugOverlay_EndTiming();

// ---- Input ----
// Whether the shown overlay takes the keyboard, or has the mouse over it.
bool DebugOverlay_WantsKeyboard();
bool DebugOverlay_WantsMouse();
void DebugOverlay_AddInputCharacter(uint32_t code);

// Queues a font file (a MemoryManager block, taken over) merged into the GUI font at the next
// GUI frame; range kinds 0 Greek .. 7 Vietnamese, anything else the default Latin set.
void DebugOverlay_AddFontGlyphs(void* bytes, int32_t count, int32_t pixelSize, int32_t rangeKind);

// Screen-space drawing state with the overlay texture bound; pairs do not nest.
void DebugOverlay_PushRenderState();
void DebugOverlay_PopRenderState();

// ---- The GUI frame, for other Dear ImGui users over the game frame (dialogs) ----
// Makes the GUI context (and the overlay's windows) when there is none.
void DebugOverlay_EnsureContext();
// Begins a GUI frame with this frame's input unless one is open; then ImGui:: calls draw into it.
void DebugOverlay_BeginGuiFrame();
// Renders the open GUI frame over the current target and closes it (nothing when none is open).
void DebugOverlay_RenderGuiFrame();
bool DebugOverlay_GuiFrameBegun();
