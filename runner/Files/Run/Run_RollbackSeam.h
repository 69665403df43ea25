#pragma once
// What creating, destroying and changing instances need of the rollback layer: its lock on
// managed objects (positive while a rollback game steps before its start and during every draw)
// and the reason it gives. The rollback frame driver (Rollback_Main) defines and drives both.
#include <cstdint>

extern int32_t g_ManagedObjectGuard;
extern const char* g_ManagedObjectReason;
