#pragma once
// Default-device changes and the catch-up clock of a device opened after one.
#include <cstdint>

// From the device notification thread: the output device must be opened again.
void DeviceChange_Signal();
// True once per signal; the tick then reopens the output device.
bool DeviceChange_TakePending();
// True until the first signal; a device made afterwards catches up once.
bool DeviceChange_Unchanged();

// Time of the last mix (0 before the first); the tick starts it at its own time.
int64_t MixClock_GetLastMixTime();
void MixClock_SetLastMixTime(int64_t nanoseconds);
void MixClock_InitLastMixTime(int64_t nanoseconds); // only while it is still 0

// After each period: the deadline is the stamp plus the period's whole seconds.
void MixClock_SetNextDeadline(int64_t start, uint32_t frames, uint32_t rate);
// Sleeps in 1 ms steps until at least `frames` frames of time have passed since the
// deadline; returns the frames past that.
int64_t MixClock_WaitUntilDeadline(uint32_t frames, uint32_t rate);
