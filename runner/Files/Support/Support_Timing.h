#pragma once
// The runner clock and the frame sleeper. Microseconds of a monotonic clock counted from
// InitTimer. Tests may replace the clock and the sleep with a virtual pair.
#include <cstdint>

void InitTimer();
int64_t GetTimeMicroseconds();

// Nothing for 0 or less; at most 3,000,000. Precise: sleeps to g_SleepMargin ms before the end,
// then spins on the clock to the exact time (or until the clock goes backwards).
void Timing_Sleep(int64_t microseconds, bool precise);
void SleepMicroseconds(int64_t microseconds);

// When set, timer waits are skipped and precise sleeps spin all the way.
extern bool g_TimerWaitsDisabled;

// Virtual clock for tests: `now` answers the clock, `sleep` advances it. Null restores the
// real clock.
struct VirtualClock {
    int64_t (*now)(void* context);
    void (*sleep)(void* context, int64_t microseconds);
    void* context;
};
void Timing_SetVirtualClock(const VirtualClock* clock);
