#include "Files/Sequence/Sequence_Main.h"

#include <cstring>

#include "Files/Run/Run_Trace.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"

void SequenceManager_PerformRoomEvents(int32_t type, int32_t number) { RunTrace("sequences %d %d", type, number); }
void Sequence_UpdateInstances() {}
void Sequence_DeliverMessages() {}
bool Sequence_Prepare() { return true; }
void Sequence_FreeAll() { Sequence_Free(); }

int32_t Sequence_Count() { return g_SequenceManager.sequenceCapacity; }

int32_t Sequence_Find(const char* name) {
    CSequence* sequence = g_SequenceManager.FindSequenceByName(name);
    return sequence ? sequence->index : -1;
}

bool Sequence_Exists(int32_t index) { return g_SequenceManager.GetSequence(index) != nullptr; }

const char* Sequence_GetName(int32_t index) {
    CSequence* sequence = g_SequenceManager.GetSequence(index);
    return sequence ? sequence->name : nullptr;
}

void Sequence_GetIds(std::vector<int32_t>* ids) { g_SequenceManager.GetIds(ids); }

VXObjectBase* Sequence_GetByIndex(int32_t index) { return g_SequenceManager.GetSequence(index); }
