// Stand-in for the rollback layer's managed-object guard (see the header).
#include "Files/Run/Run_RollbackSeam.h"

__attribute__((weak)) int32_t g_ManagedObjectGuard = 0;
__attribute__((weak)) const char* g_ManagedObjectReason = "No error";
