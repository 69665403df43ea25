#pragma once
// The time-source built-ins, call_later and the beats-per-minute conversions: the "Time.." group.

// Registers the 21 built-ins in their fixed order (their indices depend on it).
void TimeSource_RegisterFunctions();
