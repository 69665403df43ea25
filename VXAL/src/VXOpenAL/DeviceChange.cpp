#include "VXAL/src/VXOpenAL/DeviceChange.h"

#include <atomic>
#include <cmath>

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Clock.h"

namespace {

std::atomic<int32_t> g_DeviceCurrent{1};
std::atomic<bool> g_UnchangedSinceStart{true};

// The old device's render thread sets the deadline, the new one's waits on it.
std::atomic<int64_t> g_Deadline{0};
std::atomic<double> g_FrameCarry{0.0};
std::atomic<int64_t> g_LastMixTime{0};

// Whole frames in x, limited to what an int64 holds.
int64_t WholeFrames(double x) {
    if (!(x > -9.0e18)) return INT64_MIN / 2;
    if (x > 9.0e18) return INT64_MAX / 2;
    return static_cast<int64_t>(std::trunc(x));
}

} // namespace

void DeviceChange_Signal() {
    g_DeviceCurrent.exchange(0);
    g_UnchangedSinceStart.store(false);
}

bool DeviceChange_TakePending() { return g_DeviceCurrent.exchange(1) == 0; }

bool DeviceChange_Unchanged() { return g_UnchangedSinceStart.load(); }

int64_t MixClock_GetLastMixTime() { return g_LastMixTime.load(); }

void MixClock_SetLastMixTime(int64_t nanoseconds) { g_LastMixTime.store(nanoseconds); }

void MixClock_InitLastMixTime(int64_t nanoseconds) {
    int64_t unset = 0;
    g_LastMixTime.compare_exchange_strong(unset, nanoseconds);
}

void MixClock_SetNextDeadline(int64_t start, uint32_t frames, uint32_t rate) {
    // Whole seconds only: a period shorter than a second leaves the deadline at its stamp.
    const int64_t seconds = rate ? frames / rate : 0;
    g_Deadline.store(start + seconds * 1000000000);
}

int64_t MixClock_WaitUntilDeadline(uint32_t frames, uint32_t rate) {
    const double carry = g_FrameCarry.load();
    for (;;) {
        const double elapsed = static_cast<double>(VXALClock_Nanoseconds() - g_Deadline.load()) / 1e9;
        const double x = elapsed * rate + carry;
        const int64_t whole = WholeFrames(x);
        if (whole >= static_cast<int64_t>(frames)) {
            g_FrameCarry.store(x - static_cast<double>(whole));
            return whole - frames;
        }
        VXALThread_Sleep(1);
    }
}
