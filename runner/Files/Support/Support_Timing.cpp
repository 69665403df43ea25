#include "Files/Support/Support_Timing.h"

#include <ctime>

#include "Win32/Kilnworks.h"

bool g_TimerWaitsDisabled = false;

namespace {

int64_t g_StartNs = 0;
VirtualClock g_Virtual{};
bool g_UseVirtual = false;

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void WaitTimer(int64_t microseconds) {
    if (microseconds <= 0) return;
    if (g_UseVirtual) {
        g_Virtual.sleep(g_Virtual.context, microseconds);
        return;
    }
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int64_t ns = ts.tv_nsec + (microseconds % 1000000) * 1000;
    ts.tv_sec += static_cast<time_t>(microseconds / 1000000 + ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

} // namespace

void InitTimer() { g_StartNs = MonotonicNs(); }

int64_t GetTimeMicroseconds() {
    if (g_UseVirtual) return g_Virtual.now(g_Virtual.context);
    if (g_StartNs == 0) InitTimer();
    return (MonotonicNs() - g_StartNs) / 1000;
}

void Timing_SetVirtualClock(const VirtualClock* clock) {
    g_UseVirtual = clock != nullptr;
    if (clock) g_Virtual = *clock;
}

void SleepMicroseconds(int64_t microseconds) { WaitTimer(microseconds > 3000000 ? 3000000 : microseconds); }

void Timing_Sleep(int64_t microseconds, bool precise) {
    if (microseconds <= 0) return;
    if (microseconds > 3000000) microseconds = 3000000;
    if (!precise) {
        WaitTimer(microseconds);
        return;
    }
    int64_t start = GetTimeMicroseconds();
    if (!g_TimerWaitsDisabled) {
        int64_t ms = (microseconds - static_cast<int64_t>(g_SleepMargin) * 1000) / 1000;
        if (ms > 0) WaitTimer(ms * 1000);
    }
    for (;;) {
        int64_t now = GetTimeMicroseconds();
        if (now - start >= microseconds || now < start) break;
        if (g_UseVirtual) g_Virtual.sleep(g_Virtual.context, microseconds - (now - start));
    }
}
