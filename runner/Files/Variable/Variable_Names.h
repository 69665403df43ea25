#pragma once
// Stand-in for the name tables of variable slots that the load binding uses, over the user
// name slots of Code_Variable, until the full tables (built-in variables, instance and global
// name tables) land.
#include <cstdint>

int32_t Variable_GlobalSlotForName(const char* name, int32_t kind, int32_t id);
int32_t Variable_InstanceSlotForName(const char* name);
void Variable_AddNameSlot(const char* name, int32_t slot);
void VariableTables_Init(int32_t globalCount, int32_t userCount, int32_t localsCount);
void Variable_Global_Init();
