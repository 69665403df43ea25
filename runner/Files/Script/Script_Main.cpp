#include "Files/Script/Script_Main.h"

// No script table is loaded yet.
int32_t Script_LookupName(const char*) { return -1; }
bool Script_Exists(int32_t) { return false; }
