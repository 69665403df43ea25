#pragma once
// The table of compiled script functions.
#include <cstdint>

// Index of a script by its exact name as the data file gives it ("kwl_Script_<name>"), -1 when absent.
int32_t Script_LookupName(const char* name);
// id >= 100000 is taken as index id - 100000, smaller values as an index; true when the index
// holds a script.
bool Script_Exists(int32_t id);
