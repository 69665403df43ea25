#include "Files/Sequence/Sequence_Main.h"

#include "Files/Run/Run_Trace.h"

void SequenceManager_PerformRoomEvents(int32_t type, int32_t number) { RunTrace("sequences %d %d", type, number); }
void Sequence_UpdateInstances() {}
void Sequence_DeliverMessages() {}
bool Sequence_Prepare() { return true; }
void Sequence_FreeAll() {}
