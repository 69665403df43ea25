#pragma once
// The date setting and the current time broken down by it, for the current_* variables.
#include <cstdint>
#include <ctime>

// True (the start): dates are broken down and composed in local time; false: in UTC.
extern bool g_DateUseLocalTime;

// Tests: the wall clock (seconds since 1970) the date built-ins and current_* read, so that a
// replay sees one date on every run; null: the system's.
extern int64_t (*g_DateClock)();

// The current time's calendar fields in the zone the setting chooses.
void GetCurrentDateTime(std::tm* out);
