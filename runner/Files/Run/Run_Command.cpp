#include "Files/Run/Run_Command.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Bounds.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Function/Function_Game.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_RollbackSeam.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_GameState.h"

bool g_DebuggerRestartPending = false;

namespace {
constexpr float kPiF = 3.14159265358979323846f;

bool IsInstance(const VXObjectBase* object) { return object && object->m_objectKind == OBJECT_KIND_INSTANCE; }
bool Live(const CInstance* instance) { return IsInstance(instance) && (instance->instanceFlags & INSTANCE_NOT_LIVE) == 0; }
bool RollbackGame() { return (g_CollisionExclusionMask & INSTANCE_MANAGED) != 0; }

// The candidates of a target without the trees, in visit order (a copy, so that the caller may
// destroy a hit without breaking the walk).
std::vector<CInstance*> Candidates(int32_t target) {
    std::vector<CInstance*> out;
    if (!g_CurrentRoom) return out;
    if (target == SELECTOR_ALL) {
        out = g_CurrentRoom->active.ToVector();
    } else if (target >= VARIABLE_SLOT_USER_BASE) {
        if (CInstance* instance = Instance_FindById(target)) out.push_back(instance);
    } else if (CObjectDef* object = Object_FindByIndex(target)) {
        out = object->instancesWithDescendants.ToVector();
    }
    return out;
}

// Walks the candidates: skips self under not-me, the dead, and (space >= 0) other spaces.
template <class Test>
CInstance* WalkCandidates(CInstance* self, int32_t target, bool notMe, int32_t space, CDS_List* list, Test test) {
    for (CInstance* c : Candidates(target)) {
        if ((notMe && c == self) || !Live(c)) continue;
        if (space >= 0 && Collision_TreeIndexFor(c) != space) continue;
        if (!test(c)) continue;
        if (!list) return c;
        CollisionList_AddInstance(list, c);
    }
    return nullptr;
}

template <class Test>
struct TreeVisit {
    CInstance* self;
    int32_t target;
    bool notMe;
    CDS_List* list;
    const char* oddTarget;
    Test* test;
    CInstance* first = nullptr;

    static bool Visit(CInstance* c, void* context) {
        auto* q = static_cast<TreeVisit*>(context);
        if (!Live(c)) return true;
        if (q->target >= VARIABLE_SLOT_USER_BASE) {
            if (c->id != q->target) return true;
        } else if (q->target >= 0) {
            if (!Object_IsDescendantOf(c->object_index, q->target)) return true;
        } else if (q->target != SELECTOR_ALL) {
            g_DebugConsole.Output("%s\n", q->oddTarget);
        }
        if (q->notMe && c == q->self) return true;
        if (!(*q->test)(c)) return true;
        if (q->list) {
            CollisionList_AddInstance(q->list, c);
            return true;
        }
        q->first = c;
        return false;
    }
};

// A tree-using query: prepares the target, then searches the space's tree with the query box or
// tests the candidates directly.
template <class Test>
CInstance* TreeQuery(CInstance* self, int32_t target, bool notMe, CDS_List* list, int32_t space,
                     const CollisionBox& box, const char* oddTarget, int32_t prepared, Test test) {
    if (prepared < 0 || !g_CurrentRoom) return nullptr;
    if (prepared == 2) return WalkCandidates(self, target, notMe, space, list, test);
    Collision_FlushPendingUpdates();
    TreeVisit<Test> visit{self, target, notMe, list, oddTarget, &test};
    float lo[2] = {box.left, box.top}, hi[2] = {box.right, box.bottom};
    CollisionTree* tree = Collision_GetTree(space);
    tree->Search(lo, hi, &TreeVisit<Test>::Visit, &visit);
    return visit.first;
}

int32_t SpaceOfCaller(const CInstance* self) { return IsInstance(self) ? Collision_TreeIndexFor(self) : 0; }

void InsertObjectInstances(CObjectDef* object, bool needSprite) {
    for (CInstance* instance : object->instancesWithDescendants.ToVector()) {
        if (instance->instanceFlags & (g_CollisionExclusionMask | INSTANCE_IN_TREE)) continue;
        if (needSprite && instance->sprite_index < 0 && instance->mask_index < 0) continue;
        Collision_InsertInstance(instance);
    }
}

void PerformChangeEvents(CInstance* i, int32_t object, bool runEvents) {
    if (!runEvents || (i->instanceFlags & 0x80u)) {
        i->ChangeObject(object);
        if (!runEvents) return;
    } else {
        PerformInstanceEvent(i, i, 1, 0);
        PerformInstanceEvent(i, i, 12, 0);
        i->ChangeObject(object);
    }
    PerformInstanceEvent(i, i, 14, 0);
    PerformInstanceEvent(i, i, 0, 0);
}

// Destruction has started (instance flag 0x80; it has no named constant yet).
constexpr uint32_t INSTANCE_DESTROY_STARTED = 0x80;
constexpr uint32_t INSTANCE_SEQUENCE_OWNED = 0x830000;

CInstance* FinishCreation(CInstance* instance, VXObjectBase* owner, VXObjectBase* variables, bool layerForm) {
    if (owner) {
        instance->instanceFlags |= INSTANCE_SEQUENCE_OWNED;
        instance->sequenceInstance = owner;
        GC_WriteBarrier(instance, owner);
    }
    bool accepted = PerformInstanceEvent(instance, instance, 14, 0);
    if (layerForm && !accepted) return instance;
    Instance_ApplyVariableStruct(instance, variables);
    instance->instanceFlags |= INSTANCE_CREATED;
    PerformInstanceEvent(instance, instance, 0, 0);
    return instance;
}

bool CheckCreateObject(int32_t object) {
    if (Object_FindByIndex(object)) return true;
    RaiseRuntimeError("Creating instance for non-existing object: %d", object);
    return false;
}

template <class Better>
CInstance* FindBy(float x, float y, int32_t target, float start, Better better) {
    if (!g_CurrentRoom || target >= VARIABLE_SLOT_USER_BASE) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    for (CInstance* c : Candidates(target)) {
        if (!Live(c)) continue;
        float dx = c->x - x, dy = c->y - y;
        float d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

void RequestRoomError(const char* message) {
    g_NewRoomRequest = ROOM_REQUEST_ERROR_END; // also when the error throws
    RaiseRuntimeError("%s", message);
}
} // namespace

// ---- Instances ----

void Command_InstanceChange(VXObjectBase* target, int32_t object, bool runEvents) {
    if (!Object_FindByIndex(object)) {
        RaiseRuntimeError("Asking to change into non-existing object: %d", object);
        return;
    }
    if (IsInstance(target) && static_cast<CInstance*>(target)->object_index == object) return;
    if (!IsInstance(target)) {
        RaiseRuntimeError("not an instance");
        return;
    }
    PerformChangeEvents(static_cast<CInstance*>(target), object, runEvents);
}

void Instance_ChangeAtPosition(float x, float y, int32_t object, bool runEvents) {
    if (!Object_FindByIndex(object)) {
        RaiseRuntimeError("Asking to change into non-existing object: %d", object);
        return;
    }
    for (CInstance* c : Candidates(SELECTOR_ALL)) {
        if (!IsInstance(c)) {
            RaiseRuntimeError("not an instance");
            continue;
        }
        if (!Live(c) || !c->CollisionPoint(x, y, true)) continue;
        Command_InstanceChange(c, object, runEvents);
    }
}

CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, int32_t depth, VXObjectBase* owner,
                                       VXObjectBase* variables) {
    if (!CheckCreateObject(object) || !g_CurrentRoom) return nullptr;
    CInstance* instance = g_CurrentRoom->CreateInstanceAtDepth(x, y, static_cast<float>(depth), object);
    return instance ? FinishCreation(instance, owner, variables, false) : nullptr;
}

CInstance* Command_CreateInstanceLayer(int32_t object, float x, float y, int32_t layerId, VXObjectBase* owner,
                                       VXObjectBase* variables) {
    if (!CheckCreateObject(object)) return nullptr;
    CRoomLayer* layer = Layer_FindById(g_CurrentRoom, layerId);
    if (!layer) {
        RaiseRuntimeError("instance_create_layer :: specified layer (%d) does not exist", layerId);
        return nullptr;
    }
    CInstance* instance = g_CurrentRoom->CreateInstanceOnLayer(x, y, layer, object);
    return instance ? FinishCreation(instance, owner, variables, true) : nullptr;
}

CInstance* Command_CreateInstanceLayerByName(int32_t object, float x, float y, const char* name, VXObjectBase* owner,
                                             VXObjectBase* variables) {
    if (!CheckCreateObject(object)) return nullptr;
    CRoomLayer* layer = Layer_FindByName(g_CurrentRoom, name);
    if (!layer) {
        RaiseRuntimeError("instance_create_layer :: specified layer \"%s\" does not exist", name ? name : "");
        return nullptr;
    }
    CInstance* instance = g_CurrentRoom->CreateInstanceOnLayer(x, y, layer, object);
    return instance ? FinishCreation(instance, owner, variables, true) : nullptr;
}

void Instance_ApplyVariableStruct(CInstance* instance, VXObjectBase* variables) {
    if (!instance || !variables || !variables->m_members || variables->m_members->used == 0) return;
    MemberMap* map = variables->m_members;
    std::vector<int32_t> slots;
    for (int32_t k = 0; k < map->capacity; ++k)
        if (map->entries[k].hash != 0) slots.push_back(map->entries[k].key);
    std::sort(slots.begin(), slots.end());
    for (int32_t slot : slots) {
        RValue* value = map->Find(slot);
        if (!value) continue;
        auto* method = RValue_Kind(value) == VALUE_OBJECT ? static_cast<VXObjectBase*>(value->ptr) : nullptr;
        if (method && method->IsMethod()) {
            auto* ref = static_cast<CScriptRef*>(method);
            if (RValue_Kind(&ref->m_boundSelf) == VALUE_OBJECT && ref->m_boundSelf.ptr == variables) {
                // A method of the struct becomes the instance's: a copy bound to the instance.
                auto* copy = new CScriptRef(InstanceCapacityHint, VALUE_UNSET);
                copy->m_scriptRecord = ref->m_scriptRecord;
                copy->m_nativeFunction = ref->m_nativeFunction;
                copy->m_compiledFunction = ref->m_compiledFunction;
                copy->m_scope.flags = 0;
                RValue_InitUnset(&copy->m_scope);
                RValue_Copy(&copy->m_scope, &ref->m_scope);
                copy->m_staticStruct = ref->m_staticStruct;
                copy->m_callHandler = ref->m_callHandler;
                copy->m_constructHandler = ref->m_constructHandler;
                copy->m_functionName = ref->m_functionName;
                copy->m_extensionIndex = ref->m_extensionIndex;
                copy->m_flags = ref->m_flags;
                copy->m_prototype = ref->m_prototype;
                RValue_InitObject(&copy->m_boundSelf, instance);
                GC_WriteBarrier(copy, instance);
                RValue_Release(&ref->m_boundSelf);
                RValue_InitObject(&ref->m_boundSelf, instance);
                GC_WriteBarrier(ref, instance);
                RValue bound;
                bound.flags = 0;
                RValue_InitObject(&bound, copy);
                Variable_SetOnObject(instance, slot, ARRAY_INDEX_NONE, &bound);
                continue;
            }
        }
        Variable_SetOnObject(instance, slot, ARRAY_INDEX_NONE, value);
    }
}

void Command_DestroyInstance(VXObjectBase* target, bool runEvents) {
    if (!IsInstance(target)) {
        RaiseRuntimeError("not an instance");
        return;
    }
    auto* i = static_cast<CInstance*>(target);
    if (i->instanceFlags & INSTANCE_DESTROY_STARTED) return;
    i->instanceFlags |= INSTANCE_DESTROY_STARTED;
    if (runEvents) {
        PerformInstanceEvent(i, i, 1, 0);
        PerformInstanceEvent(i, i, 12, 0);
    }
    i->instanceFlags |= INSTANCE_DESTROYED;
    ++g_PendingDestroyCount;
    (i->instanceFlags & INSTANCE_DEACTIVATED ? g_DeactivatedSnapshotStale : g_ActiveSnapshotStale) = true;
}

void DestroyMatchingInstances(CInstance* self, CInstance* other, int32_t target, bool withEvents, bool force) {
    InstanceIterator it;
    for (it.Init(target, self, other, false); CInstance* c = it.Current(); it.Next()) {
        if (!IsInstance(c)) continue; // the global struct (-5) is no instance
        if (c->objectDef && (c->objectDef->flags & OBJECT_MANAGED) && g_ManagedObjectGuard != 0) {
            RaiseRuntimeError("Unable to destroy managed object during draw or destroy event and before the rollback "
                              "start event.");
            return;
        }
        if (c->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) continue;
        if (!force && (c->instanceFlags & INSTANCE_MANAGED) && Rollback_IsRunning()) {
            // Deferred: CRoom::RemoveDeadInstances completes it once the confirmed frame has
            // passed the frame of the request.
            if (!(c->instanceFlags & INSTANCE_DESTROY_PENDING)) {
                c->instanceFlags |= INSTANCE_DESTROY_PENDING;
                ++g_DeferredDestroyCount;
                c->destroyFrame = Rollback_GetFrame();
                if (withEvents) c->instanceFlags |= INSTANCE_DESTROY_WITH_EVENT;
                else c->instanceFlags &= ~INSTANCE_DESTROY_WITH_EVENT;
            }
            continue;
        }
        if (withEvents) {
            Command_DestroyInstance(c, true);
        } else if (!(c->instanceFlags & INSTANCE_DESTROY_STARTED)) {
            c->instanceFlags |= INSTANCE_DESTROY_STARTED;
            PerformInstanceEvent(c, c, 12, 0);
            c->instanceFlags |= INSTANCE_DESTROYED;
            ++g_PendingDestroyCount;
        }
    }
}

void Instance_DestroyAtPosition(float x, float y) {
    for (CInstance* c : Candidates(SELECTOR_ALL))
        if (Live(c) && c->CollisionPoint(x, y, true)) Command_DestroyInstance(c);
}

int32_t CountMatchingInstances(int32_t target) {
    if (!g_CurrentRoom) return 0;
    int32_t count = 0;
    if (target == SELECTOR_ALL) {
        for (CInstance* c : g_CurrentRoom->active) count += Live(c) ? 1 : 0;
        return count;
    }
    if (target >= VARIABLE_SLOT_USER_BASE) return Live(Instance_FindById(target)) ? 1 : 0;
    CObjectDef* object = Object_FindByIndex(target);
    if (!object) return 0;
    for (CInstance* c : object->instancesWithDescendants.ToVector()) count += (c->instanceFlags & 0x140003u) == 0 ? 1 : 0;
    for (CInstance* c : Instance_ChangedObjectList())
        if (Live(c) && Object_IsDescendantOf(c->object_index, target)) ++count;
    for (CInstance* c : Instance_PendingActivationSet())
        if (Live(c) && (c->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) && Object_IsDescendantOf(c->object_index, target))
            ++count;
    return count;
}

CInstance* Instance_FindNearest(float x, float y, int32_t target) {
    return FindBy(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Instance_FindFurthest(float x, float y, int32_t target) {
    return FindBy(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

// ---- The game and rooms ----

namespace {
bool g_GameEndRunning = false;
}

bool Command_GameEndRunning() { return g_GameEndRunning; }

void Command_GameEnd() {
    if (g_DebuggerRestartPending) return;
    g_GameEndRunning = true;
    std::vector<int32_t> list;
    list.swap(g_GameEndScripts); // runs once per game
    for (int32_t index : list) {
        auto* unit = new CCode(index, 0);
        RValue result;
        result.flags = 0;
        RValue_InitUndefined(&result);
        auto* global = reinterpret_cast<CInstance*>(GlobalObject);
        Code_Execute(global, global, unit, &result, 0);
        RValue_Release(&result);
        delete unit;
    }
    g_GameEndRunning = false;
    g_NewRoomRequest = ROOM_REQUEST_END;
}

void Command_RoomGoto(int32_t room) {
    if (g_NewRoomRequest == ROOM_REQUEST_ERROR_END || g_NewRoomRequest == ROOM_REQUEST_END) {
        g_DebugConsole.Output("Unable to change room when exiting the game\n");
        return;
    }
    transition_kind = 0;
    g_TransitionKind = 0;
    g_NewRoomRequest = room;
    if (!Room_Exists(room)) {
        // Set before raising: a thrown error must not leave a request for a room that is not there.
        g_NewRoomRequest = ROOM_REQUEST_ERROR_END;
        RaiseRuntimeError("Unexisting room number: %d", room);
    }
}

void Command_RoomGotoNext() {
    if (g_CurrentRoomIndex == Room_Last()) {
        RequestRoomError("Moving to next room after the last room.");
        return;
    }
    Command_RoomGoto(Room_Next(g_CurrentRoomIndex));
}

void Command_RoomGotoPrevious() {
    if (g_CurrentRoomIndex == Room_First()) {
        RequestRoomError("Moving to previous room before the first room.");
        return;
    }
    Command_RoomGoto(Room_Previous(g_CurrentRoomIndex));
}

void Command_GameRestart() {
    g_NewRoomRequest = ROOM_REQUEST_RESTART;
    if (!g_NoDebug) Debug_AddEvent(2, "Game restarted");
}

void Collision_SetRollbackMode() {
    g_RollbackGameActive = true;
    g_CollisionExclusionMask |= INSTANCE_MANAGED;
    Collision_ResetTrees(true);
}

void Collision_ClearRollbackMode() {
    g_RollbackGameActive = false;
    g_CollisionExclusionMask &= ~INSTANCE_MANAGED;
    Collision_ResetTrees(true);
}

// ---- Collision queries ----

void CollisionList_AddInstance(CDS_List* list, CInstance* instance) {
    RValue value;
    value.flags = 0;
    value.ptr = instance;
    value.kind = VALUE_PTR;
    list->Add(&value);
}

int32_t Collision_PrepareTarget(int32_t target) {
    if (target >= VARIABLE_SLOT_USER_BASE) return 2;
    if (target == SELECTOR_ALL) {
        if (!KeepAllCollisions) {
            for (int32_t k = 0; k < Object_Count(); ++k) {
                CObjectDef* object = Object_FindByIndex(k);
                if (!object || (object->flags & (OBJECT_IN_TREES | OBJECT_COLLISION_EVENTS))) continue;
                object->flags |= OBJECT_IN_TREES;
                InsertObjectInstances(object, false);
            }
            // Instances bound to no object (or made before their object was marked) join too.
            if (g_CurrentRoom)
                for (CInstance* c : g_CurrentRoom->active)
                    if (!(c->instanceFlags & (g_CollisionExclusionMask | INSTANCE_IN_TREE)) &&
                        (c->sprite_index >= 0 || c->mask_index >= 0))
                        Collision_InsertInstance(c);
            KeepAllCollisions = true;
        }
        return 1;
    }
    if (target < 0) return 1; // the visitors report the odd target
    CObjectDef* object = Object_FindByIndex(target);
    if (!object || object->instancesWithDescendants.count == 0) return -1;
    if (RollbackGame() && (object->flags & OBJECT_MANAGED)) return 2;
    int32_t count = static_cast<int32_t>(object->instancesWithDescendants.count);
    if (count < Collision_GetTree(0)->Depth() || count < Collision_GetTree(1)->Depth()) return 2;
    if ((object->flags & (OBJECT_IN_TREES | OBJECT_COLLISION_EVENTS)) || KeepAllCollisions) return 1;
    object->MarkForCollisionTrees();
    InsertObjectInstances(object, false);
    return 1;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CDS_List* list) {
    return WalkCandidates(self, target, notMe, -1, list, [&](CInstance* c) { return c->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CDS_List* list) {
    return WalkCandidates(self, target, notMe, -1, list,
                          [&](CInstance* c) { return c->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                                 bool notMe, CDS_List* list) {
    if (notMe && target >= VARIABLE_SLOT_USER_BASE && IsInstance(self) && self->id == target) return nullptr;
    int32_t prepared = Collision_PrepareTarget(target);
    // The segment's box; tree boxes count as ending one unit beyond their right and bottom.
    CollisionBox box{std::min(x1, x2) - 1, std::min(y1, y2) - 1, std::max(x1, x2), std::max(y1, y2)};
    int32_t space = SpaceOfCaller(self);
    CollisionTree* tree = Collision_GetTree(space);
    tree->locked = true;
    CInstance* hit = TreeQuery(self, target, notMe, list, space, box, "not sure if this should happen", prepared,
                               [&](CInstance* c) { return c->CollisionLine(x1, y1, x2, y2, precise); });
    tree->locked = false;
    return hit;
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, CDS_List* list) {
    if (notMe && target >= VARIABLE_SLOT_USER_BASE && IsInstance(self) && self->id == target) return nullptr;
    int32_t prepared = Collision_PrepareTarget(target);
    CollisionBox box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return TreeQuery(self, target, notMe, list, SpaceOfCaller(self), box, "not sure if this should happen", prepared,
                     [&](CInstance* c) { return c->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, int32_t space, CDS_List* list) {
    return WalkCandidates(nullptr, target, false, space, list, [&](CInstance* c) { return c->CollisionPoint(x, y, true); });
}

bool Position_IsOccupied(float x, float y, int32_t space) {
    return Command_InstancePosition(x, y, SELECTOR_ALL, space, nullptr) != nullptr;
}

// ---- Place tests ----

namespace {
enum class PlaceMode { Place, Empty, Free };

CInstance* PlaceQuery(CInstance* self, float px, float py, int32_t target, CDS_List* list, PlaceMode mode) {
    float ox = self->x, oy = self->y;
    CollisionBox oldBox{self->bbox_left, self->bbox_top, self->bbox_right, self->bbox_bottom};
    bool wasDirty = (self->instanceFlags & INSTANCE_BBOX_DIRTY) != 0;
    self->SetPosition(px, py);
    if (self->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(self, false);
    int32_t space = Collision_TreeIndexFor(self);
    int32_t queryTarget = mode == PlaceMode::Free ? SELECTOR_ALL : target;
    auto test = [&](CInstance* c) {
        if (c->id == self->id) return false;
        if (mode == PlaceMode::Free && !(c->instanceFlags & INSTANCE_SOLID)) return false;
        return Collision_Instance(c, self, false);
    };
    CInstance* hit;
    if (mode == PlaceMode::Free && RollbackGame()) {
        hit = WalkCandidates(self, SELECTOR_ALL, false, space, nullptr, test);
    } else {
        int32_t prepared = Collision_PrepareTarget(queryTarget);
        CollisionBox box{self->bbox_left, self->bbox_top, self->bbox_right, self->bbox_bottom};
        hit = TreeQuery(self, queryTarget, false, mode == PlaceMode::Place ? list : nullptr, space, box,
                        "Not sure if this should happen", prepared, test);
    }
    self->SetPosition(ox, oy);
    if (mode == PlaceMode::Place) {
        self->bbox_left = oldBox.left;
        self->bbox_top = oldBox.top;
        self->bbox_right = oldBox.right;
        self->bbox_bottom = oldBox.bottom;
        if (!wasDirty) self->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    return hit;
}

bool SelfIsInstance(const CInstance* self) {
    if (IsInstance(self)) return true;
    RaiseRuntimeError("current self is not an instance");
    return false;
}
} // namespace

CInstance* CInstance::InstancePlace(float px, float py, int32_t target, CDS_List* list) {
    if (!SelfIsInstance(this)) return nullptr;
    return PlaceQuery(this, px, py, target, list, PlaceMode::Place);
}

bool CInstance::PlaceEmpty(float px, float py, int32_t target) {
    if (!SelfIsInstance(this)) return true;
    return PlaceQuery(this, px, py, target, nullptr, PlaceMode::Empty) == nullptr;
}

bool CInstance::PlaceFree(float px, float py) {
    if (!SelfIsInstance(this)) return true;
    return PlaceQuery(this, px, py, SELECTOR_ALL, nullptr, PlaceMode::Free) == nullptr;
}

bool CInstance::PlaceMeetingForMotion(float px, float py, int32_t target) { return InstancePlace(px, py, target, nullptr) != nullptr; }

// ---- Motion commands ----

namespace {
int32_t StepCount(float maxDistance) {
    if (maxDistance <= 0) return 1000;
    return static_cast<int32_t>(std::min(std::nearbyint(maxDistance), 1e9f));
}
bool FreeFor(CInstance* self, float px, float py, bool all) {
    return all ? self->PlaceEmpty(px, py, SELECTOR_ALL) : self->PlaceFree(px, py);
}
} // namespace

void CInstance::MoveContact(float dir, float maxDistance, bool all) {
    if (!SelfIsInstance(this) || !FreeFor(this, x, y, all)) return;
    float r = dir * kPiF / 180.0f;
    float dx = std::cos(r), dy = -std::sin(r);
    for (int32_t k = StepCount(maxDistance); k > 0; --k) {
        float nx = x + dx, ny = y + dy;
        if (!FreeFor(this, nx, ny, all)) break;
        SetPosition(nx, ny);
    }
}

void CInstance::MoveOutside(float dir, float maxDistance, bool all) {
    if (!SelfIsInstance(this) || FreeFor(this, x, y, all)) return;
    float r = dir * kPiF / 180.0f;
    float dx = std::cos(r), dy = -std::sin(r);
    for (int32_t k = StepCount(maxDistance); k > 0; --k) {
        SetPosition(x + dx, y + dy);
        if (FreeFor(this, x, y, all)) break;
    }
}

void CInstance::Bounce(bool precise, bool all) {
    if (!SelfIsInstance(this)) return;
    bool blocked = false;
    if (!FreeFor(this, x, y, all)) {
        SetPosition(xprevious, yprevious);
        blocked = true;
    }
    if (precise) {
        float a = std::nearbyint(direction / 10.0f) * 10.0f;
        auto freeAt = [&](float angle) {
            float r = angle * kPiF / 180.0f;
            return FreeFor(this, x + std::cos(r) * speed, y - std::sin(r) * speed, all);
        };
        float g = a;
        for (int32_t k = 1; k <= 35; ++k) {
            g = a - 10.0f * static_cast<float>(k);
            if (freeAt(g)) break;
            blocked = true;
        }
        float f = a;
        bool found = false;
        for (int32_t k = 1; k <= 35; ++k) {
            f = a + 10.0f * static_cast<float>(k);
            if (freeAt(f)) {
                found = true;
                break;
            }
            blocked = true;
        }
        if (found && !blocked) return;
        SetDirection(f + g + 180.0f - a);
        return;
    }
    bool h = FreeFor(this, x + hspeed, y, all);
    bool v = FreeFor(this, x, y + vspeed, all);
    bool d = FreeFor(this, x + hspeed, y + vspeed, all);
    if (!h) {
        SetHSpeed(-hspeed);
        if (!v) SetVSpeed(-vspeed);
    } else if (v && !d) {
        SetHSpeed(-hspeed);
        SetVSpeed(-vspeed);
    } else if (!v) {
        SetVSpeed(-vspeed);
    }
}

void CInstance::MoveTowardsPoint(float tx, float ty, float sp) {
    SetHSpeed(tx - x);
    SetVSpeed(ty - y);
    SetSpeed(sp);
}

void CInstance::MoveSnap(float hsnap, float vsnap) {
    float nx = hsnap > 0 ? std::nearbyint(x / hsnap) * hsnap : x;
    float ny = vsnap > 0 ? std::nearbyint(y / vsnap) * vsnap : y;
    SetPosition(nx, ny);
}
