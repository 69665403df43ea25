#pragma once
// Stand-in for sequences until they land: the frame's sequence passes are reported through
// the run trace.
#include <cstdint>

void SequenceManager_PerformRoomEvents(int32_t type, int32_t number);
void Sequence_UpdateInstances();
void Sequence_DeliverMessages();
bool Sequence_Prepare();
void Sequence_FreeAll();
