#pragma once
// The object table (filled from the OBJT chunk, with inheritance resolved once at load), the
// lookups the runner makes on it, and event dispatch: the current event record, the nesting
// limit and the room-change rule.
#include <cstdint>
#include <vector>

#include "Files/Object/Object_Class.h"

class CInstance;

// ---- Object table ----

// Number of object indices in use (the internal object included) and the internal object's.
extern int32_t g_ObjectCount;
extern int32_t g_InternalObjectIndex;
// Set when the loader met an object with the managed flag.
extern bool g_AnyObjectManaged;

void Object_InitTable();
bool Object_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
bool Object_Prepare();
void Object_FreeAll();
CObjectDef* Object_FindByIndex(int32_t index);
int32_t Object_Find(const char* name);
bool Object_Exists(int32_t index);
// "<undefined>" when there is no such object; null when it has no name.
const char* Object_GetName(int32_t index);
void Object_GetIds(std::vector<int32_t>* ids);
// True when some ancestor (not the object itself) has the index.
bool Object_IsAncestor(const CObjectDef* object, int32_t index);
// True when object is `ancestor` or descends from it.
bool Object_IsDescendantOf(int32_t object, int32_t ancestor);
bool Object_HasEvent(const CObjectDef* object, int32_t type, int32_t subtype);
int32_t Object_Count();
// Walks the table: buckets 0 to 511, each chain head to tail.
void Object_ForEach(void (*visit)(CObjectDef* object, void* context), void* context);
template <typename Visit>
void Object_ForEachInTable(Visit visit) {
    Object_ForEach([](CObjectDef* o, void* c) { (*static_cast<Visit*>(c))(o); }, &visit);
}

// ---- Events ----

// Current event record: type, number and the running handler's owner object.
extern int32_t g_EventType;
extern int32_t g_EventNumber;
extern int32_t g_EventObject;
// Nested dispatches now running.
extern int32_t g_EventDepth;

bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype, bool force);
bool PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
void PerformEventAllInstances(int32_t type, int32_t subtype);
void PerformObjectEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);

// Words for error messages; each result lives in one static buffer until the next call.
const char* Event_GetName(int32_t type, int32_t subtype);
const char* Event_GetKeyName(int32_t key);
