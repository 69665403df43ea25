#pragma once
// The sequences as the rest of the runner sees them: the frame's passes over the current room
// (the sequences' room events, the instance update, the sprite message events after the Step
// event), preparation after loading, shutdown, and the asset queries of the sequence and
// animation-curve tables.
#include <cstdint>
#include <vector>

void SequenceManager_PerformRoomEvents(int32_t type, int32_t number);
void Sequence_UpdateInstances();
void Sequence_DeliverMessages();
bool Sequence_Prepare();
// The ds_map index of the event data while a sequence message event (or a skeleton animation
// event) is dispatched; -1 otherwise.
extern int32_t CurrentEventDataMap;
void Sequence_FreeAll();

// The sequence and animation-curve tables. Count: the number of slots (indices below it).
class VXObjectBase;
int32_t Sequence_Count();
int32_t Sequence_Find(const char* name);
bool Sequence_Exists(int32_t index);
// Null when there is no such sequence.
const char* Sequence_GetName(int32_t index);
void Sequence_GetIds(std::vector<int32_t>* ids);
VXObjectBase* Sequence_GetByIndex(int32_t index);
int32_t AnimCurve_Count();
int32_t AnimCurve_Find(const char* name);
bool AnimCurve_Exists(int32_t index);
const char* AnimCurve_GetName(int32_t index);
void AnimCurve_GetIds(std::vector<int32_t>* ids);
VXObjectBase* AnimCurve_GetByIndex(int32_t index);
