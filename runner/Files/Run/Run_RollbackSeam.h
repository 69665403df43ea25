#pragma once
// What creating and destroying instances need of the rollback layer before it exists: its
// guard on managed objects (non-zero during draw and destroy events before the rollback start
// event) and the reason it gives. Run_RollbackSeam.cpp defines both weakly, so that the rollback
// layer replaces them by defining its own: until then no session guards anything.
#include <cstdint>

extern int32_t g_ManagedObjectGuard;
extern const char* g_ManagedObjectReason;
