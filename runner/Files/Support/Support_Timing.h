#pragma once
// The runner clock and its one sleeping primitive. Time is microseconds since InitTimer, read
// from a performance counter (CLOCK_MONOTONIC reported as a 10 MHz counter); sleeps wait on
// CLOCK_MONOTONIC. Tests replace the machine's counter and timer with their own.
#include <cstdint>

// Counter ticks per second, 0 when the machine has no counter (the millisecond tick count is
// used instead); the counter value read at InitTimer (in the fallback: milliseconds x 1000).
// Written only by InitTimer.
extern int64_t g_TimerFrequency;
extern int64_t g_TimerStartCount;

// Reads the counter frequency and start count; the clock then counts from 0. The first step
// of every runner initialisation.
void InitTimer();
// Microseconds since InitTimer; any thread.
int64_t GetTimeMicroseconds();
// Counter ticks to microseconds without 64-bit overflow (whole seconds and the remainder apart).
int64_t CounterToMicroseconds(int64_t ticks, int64_t frequency);

// Blocks the calling thread for about `duration` microseconds, at most 3,000,000; nothing for
// 0 or less. Plain: one timer wait. Precise: a timer wait that stops g_SleepMargin
// milliseconds short, then a busy-wait on the clock to the deadline (or until the clock reads
// less than at the start).
void SleepMicroseconds(int64_t duration, bool precise);

// The machine under the clock. `counter` gives ticks of `frequency` per second, or
// milliseconds when frequency is 0; `timerWait` waits a relative time in 100 ns units.
struct ClockMachine {
    int64_t frequency;
    int64_t (*counter)(void* context);
    void (*timerWait)(void* context, int64_t hundredNanoseconds);
    void* context;
};
// Installs a test machine (null: the real one again) and runs InitTimer on it; the real
// clock's start is kept and comes back with it. Install only while no other thread reads the
// clock. A test counter that reads the same value twice during a busy-wait is taken to stand
// still: the rest of the wait is handed to its timer instead of spinning forever.
void Timing_SetMachine(const ClockMachine* machine);

// A virtual clock for tests in microseconds: `now` answers the clock, `sleep` advances it.
// Installed as a 1 MHz machine; null restores the real clock.
struct VirtualClock {
    int64_t (*now)(void* context);
    void (*sleep)(void* context, int64_t microseconds);
    void* context;
};
void Timing_SetVirtualClock(const VirtualClock* clock);
