#include "Files/Support/Support_Timing.h"

#include <cerrno>
#include <ctime>

#include "Win32/Kilnworks.h"

int64_t g_TimerFrequency = 0;
int64_t g_TimerStartCount = 0;

namespace {

constexpr int64_t kMaxSleep = 3000000;
constexpr int64_t kRealFrequency = 10000000; // 100 ns ticks

int64_t MonotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t RealCounter(void*) { return MonotonicNanoseconds() / 100; }

void RealTimerWait(void*, int64_t hundredNanoseconds) {
    if (hundredNanoseconds <= 0) return;
    int64_t deadline = MonotonicNanoseconds() + hundredNanoseconds * 100;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / 1000000000LL);
    ts.tv_nsec = static_cast<long>(deadline % 1000000000LL);
    // An absolute deadline, so that a signal's interruption resumes without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

constexpr ClockMachine kRealMachine{kRealFrequency, RealCounter, RealTimerWait, nullptr};
ClockMachine g_Machine = kRealMachine;
bool g_TestMachine = false;
int64_t g_RealFrequency = 0;
int64_t g_RealStartCount = 0;

int64_t ReadCounter() { return g_Machine.counter(g_Machine.context); }
void TimerWait(int64_t hundredNanoseconds) { g_Machine.timerWait(g_Machine.context, hundredNanoseconds); }

VirtualClock g_Virtual{};
int64_t VirtualCounter(void* context) {
    const VirtualClock* clock = static_cast<const VirtualClock*>(context);
    return clock->now(clock->context);
}
void VirtualTimerWait(void* context, int64_t hundredNanoseconds) {
    const VirtualClock* clock = static_cast<const VirtualClock*>(context);
    clock->sleep(clock->context, hundredNanoseconds / 10);
}

// The clock reads sensibly before the runner's own InitTimer (tests, static constructors).
[[maybe_unused]] const bool g_InitialisedAtLoad = (InitTimer(), true);

} // namespace

int64_t CounterToMicroseconds(int64_t ticks, int64_t frequency) {
    // ticks x 1,000,000 leaves int64 after about 10.7 days at 10 MHz; split off whole seconds.
    int64_t seconds = ticks / frequency;
    int64_t rest = ticks % frequency;
    return seconds * 1000000 + rest * 1000000 / frequency;
}

void InitTimer() {
    if (g_Machine.frequency > 0) {
        g_TimerFrequency = g_Machine.frequency;
        g_TimerStartCount = ReadCounter();
    } else {
        g_TimerFrequency = 0;
        g_TimerStartCount = ReadCounter() * 1000;
    }
}

int64_t GetTimeMicroseconds() {
    if (g_TimerFrequency == 0) return ReadCounter() * 1000 - g_TimerStartCount;
    return CounterToMicroseconds(ReadCounter() - g_TimerStartCount, g_TimerFrequency);
}

void SleepMicroseconds(int64_t duration, bool precise) {
    if (duration <= 0) return;
    if (duration > kMaxSleep) duration = kMaxSleep;
    if (!precise) {
        TimerWait(duration * 10);
        return;
    }
    int64_t start = GetTimeMicroseconds();
    int64_t deadline = start + duration;
    // The margin's product is formed in 32 bits and read unsigned: a negative margin makes the
    // coarse part vanish and the whole wait spins.
    uint32_t marginMicroseconds = static_cast<uint32_t>(g_SleepMargin) * 1000u;
    int64_t ms = (duration - static_cast<int64_t>(marginMicroseconds)) / 1000;
    if (ms > 0) TimerWait(ms * 10000);
    int64_t previous = -1;
    for (;;) {
        int64_t now = GetTimeMicroseconds();
        if (now >= deadline || now < start) break;
        if (g_TestMachine && now == previous) {
            TimerWait((deadline - now) * 10);
            // A clock that its own timer does not move (one that advances only between frames)
            // would hold the wait for ever: the wait ends with the timer's.
            if (GetTimeMicroseconds() == now) break;
            continue;
        }
        previous = now;
    }
}

void Timing_SetMachine(const ClockMachine* machine) {
    if (machine) {
        if (!g_TestMachine) {
            g_RealFrequency = g_TimerFrequency;
            g_RealStartCount = g_TimerStartCount;
        }
        g_Machine = *machine;
        g_TestMachine = true;
        InitTimer();
        return;
    }
    if (!g_TestMachine) return;
    g_Machine = kRealMachine;
    g_TestMachine = false;
    g_TimerFrequency = g_RealFrequency;
    g_TimerStartCount = g_RealStartCount;
}

void Timing_SetVirtualClock(const VirtualClock* clock) {
    if (!clock) {
        Timing_SetMachine(nullptr);
        return;
    }
    g_Virtual = *clock;
    ClockMachine machine{1000000, VirtualCounter, VirtualTimerWait, &g_Virtual};
    Timing_SetMachine(&machine);
}
