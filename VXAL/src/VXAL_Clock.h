#pragma once
// The audio library's only clock: nanoseconds of the host's monotonic clock. Tests replace it
// with a virtual clock (and advance that clock from the sleep of their thread table).
#include <cstdint>

int64_t VXALClock_Nanoseconds();
// Null restores the monotonic clock. Set while no audio thread runs.
void VXALClock_SetSource(int64_t (*now)(void* context), void* context);

// The time stamp of the current engine tick; every source started before the next tick is
// stamped with it, so that sounds started together begin on the same output frame.
int64_t VXAL_GetTickTime();
void VXAL_SetTickTime(int64_t nanoseconds);
