#pragma once
// The ways the runner reaches instances without scanning the room: each object's own list and
// its list with descendants, the iterator over a script target, the per-event object lists of
// the frame's passes and the collision object pairs, plus the two step-local collections
// (object changes, activation changes) that the iterator also reads.
#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
struct CObjectDef;
struct InstanceNode;

void Object_AddInstance(CObjectDef* object, CInstance* instance);
void Object_RemoveInstance(CObjectDef* object, CInstance* instance);

// Instances whose object changed in this step, in order of change (flag 0x40000).
extern std::vector<CInstance*> g_ChangedObjectArray;
// Instances whose activation changed in this step, in order of request.
extern std::vector<CInstance*> g_PendingActivationSet;
inline std::vector<CInstance*>& Instance_ChangedObjectList() { return g_ChangedObjectArray; }
inline std::vector<CInstance*>& Instance_PendingActivationSet() { return g_PendingActivationSet; }
// Adds an instance once.
void Instance_PendingActivationInsert(CInstance* instance);
// Takes a removed instance out of both collections.
void ActivationQueue_Remove(CInstance* instance);
// Set when the activation built-ins' cached snapshots of the active and the deactivated
// instances may no longer hold: a deactivated flag changed, an instance was destroyed or
// removed, or the room ended.
extern bool g_ActiveSnapshotStale;
extern bool g_DeactivatedSnapshotStale;
inline void Instance_MarkSnapshotsStale() { g_ActiveSnapshotStale = g_DeactivatedSnapshotStale = true; }
// The frame's markers that the active lists changed.
extern bool g_ActiveListsChanged;
extern bool g_ActivationChanged;

// Walks a script target: -1 self, -2 other, -3 all, -5 global, an object index (with its
// descendants), an instance id. Yields raw candidates: callers skip instances with flags
// 0x100003 themselves. Call Current once per step; it may move past non-members.
struct InstanceIterator {
    InstanceNode* objectCursor = nullptr;
    CInstance* roomCursor = nullptr;
    CInstance* deactivatedCursor = nullptr;
    CObjectDef* object = nullptr;
    CInstance* single = nullptr;
    int32_t selector = 0;
    int32_t state = -1; // -2 all, -1 single, 0 object list, 1 changed, 2 pending, 3 deactivated
    int32_t index = 0;
    bool includeDeactivated = false;

    InstanceIterator& Init(int32_t selector, CInstance* self, CInstance* other, bool includeDeactivated);
    CInstance* Current();
    void Next();
};

// Per-event object lists: the objects with a handler for (type, number), ascending.
struct ObjectList {
    int32_t* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
const ObjectList& ObjectLists_Get(int32_t type, int32_t number);
void ObjectLists_Build();
void ObjectLists_Free();
// Forgets what refers to the objects about to be freed.
void ObjectLists_ForgetObjects();
void CreateColPairs();

// Collision object pairs: (low index) | (high index << 32), in the order they were found.
const std::vector<uint64_t>& CollisionPairs_Get();
