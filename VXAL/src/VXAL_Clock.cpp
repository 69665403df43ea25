#include "VXAL/src/VXAL_Clock.h"

#include <atomic>
#include <ctime>

namespace {

int64_t (*g_Now)(void*) = nullptr;
void* g_NowContext = nullptr;
std::atomic<int64_t> g_TickTime{0};

} // namespace

int64_t VXALClock_Nanoseconds() {
    if (g_Now) return g_Now(g_NowContext);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void VXALClock_SetSource(int64_t (*now)(void*), void* context) {
    g_Now = now;
    g_NowContext = context;
}

int64_t VXAL_GetTickTime() { return g_TickTime.load(std::memory_order_relaxed); }
void VXAL_SetTickTime(int64_t nanoseconds) { g_TickTime.store(nanoseconds, std::memory_order_relaxed); }
