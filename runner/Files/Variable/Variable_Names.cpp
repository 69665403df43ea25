#include "Files/Variable/Variable_Names.h"

#include "Files/Code/Code_Variable.h"

__attribute__((weak)) int32_t Variable_GlobalSlotForName(const char* name, int32_t, int32_t) { return Variable_SlotForName(name); }
__attribute__((weak)) int32_t Variable_InstanceSlotForName(const char* name) { return Variable_SlotForName(name); }
__attribute__((weak)) void Variable_AddNameSlot(const char*, int32_t) {}
__attribute__((weak)) void VariableTables_Init(int32_t, int32_t, int32_t) {}
__attribute__((weak)) void Variable_Global_Init() {}
