#include "Files/Sequence/Sequence_Main.h"

#include "Files/Run/Run_Trace.h"

void SequenceManager_PerformRoomEvents(int32_t type, int32_t number) { RunTrace("sequences %d %d", type, number); }
void Sequence_UpdateInstances() {}
void Sequence_DeliverMessages() {}
bool Sequence_Prepare() { return true; }
void Sequence_FreeAll() {}

int32_t Sequence_Count() { return 0; }
int32_t Sequence_Find(const char*) { return -1; }
bool Sequence_Exists(int32_t) { return false; }
const char* Sequence_GetName(int32_t) { return nullptr; }
void Sequence_GetIds(std::vector<int32_t>*) {}
VXObjectBase* Sequence_GetByIndex(int32_t) { return nullptr; }
int32_t AnimCurve_Count() { return 0; }
int32_t AnimCurve_Find(const char*) { return -1; }
bool AnimCurve_Exists(int32_t) { return false; }
const char* AnimCurve_GetName(int32_t) { return nullptr; }
void AnimCurve_GetIds(std::vector<int32_t>*) {}
VXObjectBase* AnimCurve_GetByIndex(int32_t) { return nullptr; }
