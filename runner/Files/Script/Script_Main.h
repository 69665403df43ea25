#pragma once
// The table of compiled script functions.
#include <cstdint>

// Index of a script by its exact name as the data file gives it ("kwl_Script_<name>"), -1 when absent.
int32_t Script_LookupName(const char* name);
