#pragma once
// The date setting and the current time broken down by it, for the current_* variables.
#include <ctime>

// True (the start): dates are broken down and composed in local time; false: in UTC.
extern bool g_DateUseLocalTime;

// The current time's calendar fields in the zone the setting chooses.
void GetCurrentDateTime(std::tm* out);
