#include "Files/DebugOverlay/DebugOverlay_Timing.h"

// One fifteenth of a second.
TimingProfile g_TimingZones = {{}, 0, {}, 0, 0, 66666.664f};

void TimingZones_StartFrame(int64_t now) {
    g_TimingZones.depth = 0;
    g_TimingZones.count = 0;
    g_TimingZones.frameStart = now;
}

void TimingZones_Open(uint32_t colour, const char* name, int64_t now) {
    TimingProfile& p = g_TimingZones;
    if (p.count >= kTimingZoneMax) return;
    TimingZone& zone = p.zones[p.count++];
    zone.start = now;
    zone.end = now;
    zone.colour = colour;
    zone.name = name;
    p.stack[p.depth++] = &zone;
}

void TimingZones_Close(int64_t now) {
    TimingProfile& p = g_TimingZones;
    if (p.depth <= 0) return;
    p.stack[--p.depth]->end = now;
}
