#pragma once
// The per-frame timing profile: the frame code opens and closes named, coloured zones (runner
// clock microseconds); the FPS window shows them and the frame rate comes from zone 0.
#include <cstdint>

struct TimingZone {
    int64_t start;
    int64_t end;
    uint32_t colour;   // 0xAABBGGRR
    const char* name;  // not owned: the callers pass literals
};

constexpr int32_t kTimingZoneMax = 1024;

struct TimingProfile {
    TimingZone zones[kTimingZoneMax];
    int32_t count;
    TimingZone* stack[kTimingZoneMax];
    int32_t depth;
    int64_t frameStart;
    float budget;  // microseconds the timing bar spans
};
extern TimingProfile g_TimingZones;

// Empties the zones and the stack; the frame starts now.
void TimingZones_StartFrame(int64_t now);
// Opens a zone unless the frame's 1024 are used up; then the matching close ends an outer zone.
void TimingZones_Open(uint32_t colour, const char* name, int64_t now);
// Closes the innermost open zone; nothing when none is open.
void TimingZones_Close(int64_t now);
