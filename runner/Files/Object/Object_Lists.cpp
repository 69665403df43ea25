#include "Files/Object/Object_Lists.h"

#include <unordered_set>

#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"

std::vector<CInstance*> g_ChangedObjectArray;
std::vector<CInstance*> g_PendingActivationSet;
bool g_ActiveSnapshotStale = true;
bool g_DeactivatedSnapshotStale = true;
bool g_ActiveListsChanged = false;
bool g_ActivationChanged = false;

namespace {

constexpr int32_t kTypes = 15;
constexpr int32_t kNumbers = 256;
ObjectList g_EventLists[kTypes][kNumbers];
const ObjectList kNoObjects;

std::vector<uint64_t> g_PairOrder;
std::unordered_set<uint64_t> g_PairSet;
std::unordered_set<CInstance*> g_PendingMembers;

// The (type, number) ranges the frame's passes use; the other numbers stay empty.
struct Range {
    int32_t type, first, last;
};
constexpr Range kRanges[] = {{0, 0, 0},   {1, 0, 0},    {2, 0, 12},   {3, 0, 16},   {5, 0, 128}, {6, 0, 128},
                             {7, 0, 128}, {8, 0, 77},   {9, 0, 128},  {10, 0, 128}, {13, 0, 128}, {14, 0, 0}};

void Append(ObjectList& list, int32_t index) {
    if (list.count == list.capacity) {
        auto* grown = new int32_t[static_cast<size_t>(list.capacity) + 5];
        for (int32_t i = 0; i < list.count; ++i) grown[i] = list.items[i];
        delete[] list.items;
        list.items = grown;
        list.capacity += 5;
    }
    list.items[list.count++] = index;
}

bool Belongs(const CInstance* instance, int32_t selector) {
    for (const CObjectDef* o = instance->objectDef; o; o = o->parent)
        if (o->index == selector) return true;
    return false;
}

} // namespace

// ---- Instance lists ----

void CInstanceList::Append(CInstance* instance) {
    auto* node = new InstanceNode{nullptr, tail, instance};
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    ++count;
}

bool CInstanceList::Remove(CInstance* instance) {
    for (InstanceNode* n = head; n; n = n->next) {
        if (n->instance != instance) continue;
        (n->prev ? n->prev->next : head) = n->next;
        (n->next ? n->next->prev : tail) = n->prev;
        delete n;
        --count;
        return true;
    }
    return false;
}

void CInstanceList::Clear() {
    while (InstanceNode* n = head) {
        head = n->next;
        delete n;
    }
    tail = nullptr;
    count = 0;
}

std::vector<CInstance*> CInstanceList::ToVector() const {
    std::vector<CInstance*> out;
    out.reserve(static_cast<size_t>(count));
    for (InstanceNode* n = head; n; n = n->next) out.push_back(n->instance);
    return out;
}

void Object_AddInstance(CObjectDef* object, CInstance* instance) {
    if (!object || !instance) return;
    object->instances.Append(instance);
    for (CObjectDef* o = object; o; o = o->parent) o->instancesWithDescendants.Append(instance);
}

void Object_RemoveInstance(CObjectDef* object, CInstance* instance) {
    if (!object || !instance) return;
    object->instances.Remove(instance);
    for (CObjectDef* o = object; o; o = o->parent) o->instancesWithDescendants.Remove(instance);
}

void Instance_PendingActivationInsert(CInstance* instance) {
    // The set is emptied by clearing its list; the members follow it.
    if (g_PendingMembers.size() != g_PendingActivationSet.size())
        g_PendingMembers = std::unordered_set<CInstance*>(g_PendingActivationSet.begin(), g_PendingActivationSet.end());
    if (g_PendingMembers.insert(instance).second) g_PendingActivationSet.push_back(instance);
}

void ActivationQueue_Remove(CInstance* instance) {
    auto erase = [instance](std::vector<CInstance*>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == instance) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        return false;
    };
    g_PendingMembers.erase(instance);
    bool queued = erase(g_PendingActivationSet);
    Run_ForgetInstance(instance);
    // A queued change would move it between the room's lists: it leaves them now.
    if (queued && g_CurrentRoom) g_CurrentRoom->UnlinkInstance(instance);
    if (instance->instanceFlags & INSTANCE_OBJECT_CHANGED) erase(g_ChangedObjectArray);
}

// ---- InstanceIterator ----

InstanceIterator& InstanceIterator::Init(int32_t sel, CInstance* self, CInstance* other, bool withDeactivated) {
    objectCursor = nullptr;
    roomCursor = deactivatedCursor = nullptr;
    object = nullptr;
    single = nullptr;
    selector = sel;
    state = -1;
    index = 0;
    includeDeactivated = withDeactivated;
    switch (sel) {
    case -1: single = self; return *this;
    case -2: single = other; return *this;
    case -5: single = reinterpret_cast<CInstance*>(GlobalObject); return *this;
    case -3:
        if (g_CurrentRoom) {
            state = -2;
            roomCursor = g_CurrentRoom->active.first;
        }
        return *this;
    default: break;
    }
    if (sel >= 100000) {
        single = g_InstanceMap.Find(sel);
        return *this;
    }
    state = 0;
    object = Object_FindByIndex(sel);
    if (!object) {
        state = -1; // nothing is visited
        return *this;
    }
    objectCursor = object->instancesWithDescendants.head;
    if (!objectCursor || !objectCursor->instance) state = 1;
    return *this;
}

CInstance* InstanceIterator::Current() {
    switch (state) {
    case -2: return roomCursor;
    case -1: return single;
    case 0: return objectCursor ? objectCursor->instance : nullptr;
    default: break;
    }
    if (state == 1) {
        for (; index < static_cast<int32_t>(g_ChangedObjectArray.size()); ++index)
            if (Belongs(g_ChangedObjectArray[static_cast<size_t>(index)], selector))
                return g_ChangedObjectArray[static_cast<size_t>(index)];
        state = 2;
        index = 0;
    }
    if (state == 2) {
        for (; index < static_cast<int32_t>(g_PendingActivationSet.size()); ++index) {
            CInstance* i = g_PendingActivationSet[static_cast<size_t>(index)];
            if (Belongs(i, selector) && (i->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST)) return i;
        }
        state = 3;
        index = 0;
        if (!includeDeactivated || !g_CurrentRoom) {
            state = 4; // ended
            return nullptr;
        }
        deactivatedCursor = g_CurrentRoom->deactivated.first;
    }
    if (state == 3) {
        for (; deactivatedCursor; deactivatedCursor = deactivatedCursor->roomNext)
            if (Belongs(deactivatedCursor, selector)) return deactivatedCursor;
    }
    return nullptr;
}

void InstanceIterator::Next() {
    switch (state) {
    case -2:
        if (roomCursor) roomCursor = roomCursor->roomNext;
        break;
    case -1: single = nullptr; break;
    case 0:
        objectCursor = objectCursor ? objectCursor->next : nullptr;
        if (!objectCursor || !objectCursor->instance) {
            state = 1;
            index = 0;
        }
        break;
    case 1:
        if (index >= static_cast<int32_t>(g_ChangedObjectArray.size())) {
            state = 2;
            index = 0;
        } else {
            ++index;
        }
        break;
    case 2:
        if (index >= static_cast<int32_t>(g_PendingActivationSet.size())) {
            state = 3;
            index = 0;
        } else {
            ++index;
        }
        break;
    case 3:
        if (deactivatedCursor) deactivatedCursor = deactivatedCursor->roomNext;
        break;
    default: break;
    }
}

// ---- Per-event object lists and collision pairs ----

const ObjectList& ObjectLists_Get(int32_t type, int32_t number) {
    if (type < 0 || type >= kTypes || number < 0 || number >= kNumbers) return kNoObjects;
    return g_EventLists[type][number];
}

void ObjectLists_Build() {
    for (const Range& r : kRanges) {
        for (int32_t n = r.first; n <= r.last; ++n) {
            ObjectList& list = g_EventLists[r.type][n];
            list.count = 0;
            for (int32_t i = 0; i < g_ObjectCount; ++i) {
                CObjectDef* o = Object_FindByIndex(i);
                if (!o) continue;
                CEvent* handler = o->GetEvent(r.type, n);
                if (handler && (handler->code || r.type == 2)) Append(list, i);
            }
        }
    }
    CreateColPairs();
}

void CreateColPairs() {
    int64_t start = GetTimeMicroseconds();
    bool anyPhysics = false;
    Object_ForEachInTable([&](CObjectDef* o) { anyPhysics = anyPhysics || o->usesPhysics; });
    bool pairMode = g_FormatVersion < 12 || ((g_FeatureMask >> 57) & 1) || g_AnyObjectManaged || anyPhysics;
    int32_t withCollisions = 0;
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        CObjectDef* o = Object_FindByIndex(i);
        if (!o) continue;
        bool any = false;
        o->events.ForEach([&](int64_t key, CEvent*) {
            if (Event_KeyType(key) != 4) return;
            any = true;
            o->flags |= OBJECT_COLLISION_EVENTS;
            int32_t target = Event_KeySubtype(key);
            CObjectDef* t = Object_FindByIndex(target);
            if (!t) return;
            t->flags |= OBJECT_COLLISION_EVENTS;
            if (!pairMode) return;
            uint64_t lo = static_cast<uint32_t>(i < target ? i : target);
            uint64_t hi = static_cast<uint32_t>(i < target ? target : i);
            uint64_t pair = lo | (hi << 32);
            if (g_PairSet.insert(pair).second) g_PairOrder.push_back(pair);
        });
        if (pairMode && any) ++withCollisions;
    }
    int64_t elapsed = GetTimeMicroseconds() - start;
    g_OutputConsole.Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final size %d\n",
        static_cast<double>(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), g_ObjectCount, 0, withCollisions, 0,
        static_cast<int32_t>(g_PairOrder.size()));
}

const std::vector<uint64_t>& CollisionPairs_Get() { return g_PairOrder; }

void ObjectLists_Free() {
    for (auto& row : g_EventLists)
        for (ObjectList& list : row) {
            delete[] list.items;
            list = ObjectList{};
        }
    g_PairOrder.clear();
    g_PairSet.clear();
}

void ObjectLists_ForgetObjects() {
    ObjectLists_Free();
    g_ChangedObjectArray.clear();
    g_PendingActivationSet.clear();
    g_PendingMembers.clear();
}
