#pragma once
// Showing the frame: the screen target copied onto the back buffer, the present by timing
// method, and pacing to the game speed, either by sleeping to a deadline that carries its
// sub-microsecond remainder forward (method 1) or by counting the display's vertical blanks
// (method 3), which fall back to sleeping when the waits misbehave. Also the time per
// presented frame that the swap chain measures, for the frame loop's delta_time. Main thread
// only.
#include <cstdint>

// Written by the frame loop before each frame: the vblanks each game frame should last.
extern int32_t g_PresentInterval;
// The display's refresh rate in Hz (60 until a present reads the display's).
extern float g_RefreshRate;
// The vsync-timing fallback: methods 1 and 3 present plainly, and the frame loop sleeps.
extern bool g_PresentPacingForbidden;
// When the last frame's drawing ended (set by End_Frame), and presents so far by methods 0,
// 1 and 3.
extern int64_t g_PresentTimeStamp;
extern int32_t g_PresentedFrames;
// debug_event "WinPresentRestartOn/Off" and "WinPresentDoNotWaitOn/Off"; both on at start.
extern bool g_PresentRestart, g_PresentDoNotWait;
// Always on: a late frame may present without its vsync when vsync is off.
constexpr bool g_AllowSoftVSync = true;

struct FramePacer {
    int64_t last = -1, previous = -1;  // the last and previous paced presents
    int64_t drift = 0;                 // correction carried into the next deadline
    double fraction = 0;               // the period's sub-microsecond remainder, gathered
    int32_t pacedFrames = 0;
    int64_t pacingWait = 0;            // what the last present spent pacing
};
extern FramePacer g_FramePacer;

// The last 60 vertical-blank wait times; more than ten above 1.1 periods abandon vblank timing.
constexpr int32_t kVBlankSamples = 60;
struct VBlankMonitor {
    int64_t samples[kVBlankSamples];
    int32_t readIndex, writeIndex;
    int32_t overLong;
};
extern VBlankMonitor g_VBlankMonitor;

// From the swap chain's frame statistics: the last vblank on the runner's clock (-1 none) and
// the measured time per present.
extern int64_t g_LastVBlank, g_MeasuredPeriod;

// Blits and presents; then shows the window on the first frame, follows the window to other
// monitors and reads the display's refresh rate. Always true.
bool Flip();
void GR_BlitScreenTarget();
// Presents by timing method; false when nothing was presented (a display reset is pending).
bool GR_Present();
// True (late) when no waiting took place.
bool GR_PaceFrameBySleep();
bool GR_PaceFrameByVBlank();
void GR_WaitForVBlanks(int32_t count);
// Microseconds per presented frame under timing method 3 with vblank timing; -1 otherwise.
int64_t Display_GetVSyncFrameDelta();
void Timing_Sleep(int64_t microseconds, bool precise);

// A new swap chain starts its frame statistics afresh.
void GR_ResetFrameStatistics();
// Everything above back to its start (a new run of the back end; tests).
void GR_ResetPresentState();
// Shows the window that was never shown: `times` shows, each followed by a message pump.
// Returns how many were made (0 once shown, or without a window).
int32_t GR_ShowWindowFirstTime(uint32_t swapChainFlags);
