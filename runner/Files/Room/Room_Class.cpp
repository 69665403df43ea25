// The room object: default state, building a live room from the room as loaded, teardown with
// its Clean Up events, and the active and deactivated instance lists.
#include "Files/Room/Room_Class.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_RollbackSeam.h"

int32_t g_PendingDestroyCount = 0;
int32_t g_DeferredDestroyCount = 0;

namespace {

// A new camera as a copy of the camera of a view, -1 when the view names none.
int32_t CopyViewCamera(int32_t id) {
    CViewCamera* copy = CViewCameraManager::CloneCamera(id);
    return copy ? copy->GetId() : -1;
}

// The live instance of a placed-instance record, with the record's look and codes.
CInstance* MakePlacedInstance(CRoom* room, const RoomInstanceRecord& placed) {
    auto* instance = new CInstance(static_cast<float>(placed.x), static_cast<float>(placed.y),
                                   static_cast<int32_t>(placed.id), placed.object_index, true);
    instance->creationCode = Code_GetByIndex(placed.creation_code);
    instance->preCreateCode = Code_GetByIndex(placed.pre_creation_code);
    instance->SetImageXScale(placed.xscale);
    instance->SetImageYScale(placed.yscale);
    instance->image_speed = placed.image_speed;
    instance->image_index = static_cast<float>(placed.image_index);
    instance->sequenceHead = instance->sequenceHeadPrevious = instance->image_index;
    instance->image_blend = placed.colour & 0xFFFFFF;
    instance->image_alpha = static_cast<float>(placed.colour >> 24) / 255.0f;
    instance->UpdateSimpleDrawFlag();
    instance->SetImageAngle(placed.angle);
    instance->CreatePhysicsBody(room);
    return instance;
}

// An activated instance's element goes first in its room layer, a deactivated one's last, so
// that room layers keep the elements of deactivated instances at their end.
void MoveInstanceElement(CRoom* room, CInstance* instance, bool toFront) {
    if (!(instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    CRoomLayer* layer = Layer_FindById(room, instance->layer);
    InstanceElement** found = room->layers.instanceIds.Find(instance->id);
    if (!layer || layer->kind != LAYER_KIND_ROOM || !found || !*found || (*found)->layer != layer) return;
    LayerElement* e = *found;
    LayerElementList& list = layer->elements;
    if (toFront ? list.first == e : list.last == e) return;
    (e->prev ? e->prev->next : list.first) = e->next;
    (e->next ? e->next->prev : list.last) = e->prev;
    if (toFront) {
        e->prev = nullptr;
        e->next = list.first;
        (list.first ? list.first->prev : list.last) = e;
        list.first = e;
    } else {
        e->next = nullptr;
        e->prev = list.last;
        (list.last ? list.last->next : list.first) = e;
        list.last = e;
    }
}

bool IsCarried(uint32_t id) {
    for (int32_t k = 0, n = Run_CarriedCount(); k < n; ++k)
        if (Run_CarriedInstance(k)->id == static_cast<int32_t>(id)) return true;
    return false;
}

// The instance leaves the room for good: layer, id map, object lists, then the collector's
// keep-alive set (deleted at once while the collector is off).
void Release(CRoom* room, CInstance* instance) {
    Run_ForgetInstance(instance);
    Layer_RemoveInstance(room, instance);
    InstanceMap_Remove(instance);
    instance->Unlink();
    // The instance may outlive the object table while the collector has not freed it.
    instance->objectDef = instance->previousObjectDef = nullptr;
    GC_RemoveFromKeepAlive(instance);
    if (!GCEnabled) delete instance;
}

// Every instance of a list, in order, taken out and released (UI-layer ones kept on request).
// Each leaves the list before its release, which may look at the room's lists.
void RemoveAll(CRoom* room, RoomInstanceList& list, bool keepUI) {
    for (CInstance* instance : list) {
        if (keepUI && (instance->instanceFlags & INSTANCE_UI_SPACE)) continue;
        list.Unlink(instance);
        Release(room, instance);
    }
}

// The ancestor rule: an object with neither collision events nor solid gets solid handling
// from the first ancestor that has either.
void InheritCollisionFlag(CInstance* instance) {
    CObjectDef* object = instance->objectDef;
    if (!object || (object->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES))) return;
    for (CObjectDef* parent = object->parent; parent; parent = parent->parent)
        if (parent->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES)) {
            object->flags |= OBJECT_IN_TREES;
            return;
        }
}

void Join(CRoom* room, CInstance* instance) {
    GC_AddToKeepAlive(instance);
    room->active.Append(instance);
    InstanceMap_Add(instance);
}

// The id is taken first; a managed object is refused while the rollback layer guards them.
int32_t TakeIdForCreation(int32_t object) {
    int32_t id = Room_NextInstanceId();
    const CObjectDef* definition = Object_FindByIndex(object);
    if (definition && (definition->flags & OBJECT_MANAGED) && g_ManagedObjectGuard != 0)
        RaiseRuntimeError("Unable to create managed object during draw or destroy event and before the rollback start "
                          "event. %s",
                          g_ManagedObjectReason);
    return id;
}

CInstance* Finish(CInstance* instance) {
    InheritCollisionFlag(instance);
    instance->InitCollision();
    return instance;
}

} // namespace

CRoom::CRoom() { Clear(); }

CRoom::~CRoom() {
    CRoom* previous = g_CurrentRoom;
    g_CurrentRoom = this;
    auto cleanUp = [](const RoomInstanceList& list, uint32_t skip) {
        for (CInstance* i : list) {
            if (i->instanceFlags & skip) continue;
            i->instanceFlags |= INSTANCE_CLEANED_UP;
            PerformInstanceEvent(i, i, 12, 0);
        }
    };
    constexpr uint32_t kKept = INSTANCE_DESTROYED | INSTANCE_PERSISTENT | INSTANCE_UI_SPACE;
    cleanUp(active, kKept | INSTANCE_DEACTIVATED);
    cleanUp(deactivated, kKept);
    for (int32_t k = 0, n = Run_CarriedCount(); k < n; ++k) DetachCarriedInstance(Run_CarriedInstance(k), false);
    Clear();
    g_CurrentRoom = previous == this ? nullptr : previous;
}

void CRoom::Clear() {
    caption.clear();
    speed = 30;
    width = 640;
    height = 480;
    persistent = enableViews = clearViewportBackground = false;
    clearDisplayBuffer = true;
    hasCreationCodeName = false;
    creationCode = nullptr;
    creationCodeId = -1;
    record = nullptr;
    ownedRecord.reset();
    instanceRecords.reset();
    SetPhysicsWorld(nullptr);
    for (RoomView& view : views) {
        int32_t surface = view.surfaceId;
        view = RoomView();
        view.surfaceId = surface;
    }
    RemoveAllActive(false);
    RemoveAllDeactivated(false);
    creationOrder.clear();
    creationOrder.shrink_to_fit();
    Layer_ClearRoom(this);
    sequenceElementIds.clear();
    if (g_CurrentRoom) Collision_ResetTrees(false);
}

void CRoom::AppendCreationOrder(int32_t id, int32_t expected) {
    if (creationOrder.capacity() == 0) creationOrder.reserve(expected > 0 ? static_cast<size_t>(expected) : 256);
    else if (creationOrder.size() == creationOrder.capacity()) creationOrder.reserve(creationOrder.capacity() + 256);
    creationOrder.push_back(id);
}

namespace {
void RemoveBySwap(std::vector<int32_t>& ids, int32_t id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return;
    *it = ids.back();
    ids.pop_back();
}
} // namespace

void CRoom::AddSequenceElement(int32_t id) { sequenceElementIds.push_back(id); }
void CRoom::RemoveSequenceElement(int32_t id) { RemoveBySwap(sequenceElementIds, id); }
void CRoom::AddEffectLayer(int32_t id) {
    if (std::find(effectLayerIds.begin(), effectLayerIds.end(), id) == effectLayerIds.end()) effectLayerIds.push_back(id);
}
void CRoom::RemoveEffectLayer(int32_t id) { RemoveBySwap(effectLayerIds, id); }
void CRoom::ClearEffectLayers() { effectLayerIds.clear(); }

void CRoom::SetPhysicsWorld(CPhysicsWorld* world) {
    delete physicsWorld; // its destructor takes the world down
    physicsWorld = world;
}

void CRoom::CloneFrom(CRoom* source, bool clearFirst, bool createInstances) {
    if (clearFirst) Clear();
    if (!source) return;
    caption = source->caption;
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    hasCreationCodeName = source->hasCreationCodeName;
    creationCode = source->creationCode;
    creationCodeId = source->creationCodeId;
    SetPhysicsWorld(source->physicsWorld ? new CPhysicsWorld(*source->physicsWorld) : nullptr);
    physicsGravityX = source->physicsGravityX;
    physicsGravityY = source->physicsGravityY;
    physicsPixToMeters = source->physicsPixToMeters;
    enableViews = source->enableViews;
    clearViewportBackground = source->clearViewportBackground;
    clearDisplayBuffer = source->clearDisplayBuffer;
    formatVersion = source->formatVersion;
    for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k) {
        int32_t surface = views[k].surfaceId;
        views[k] = source->views[k];
        views[k].surfaceId = surface;
        views[k].cameraID = CopyViewCamera(source->views[k].cameraID);
    }
    Layer_CloneRoomLayers(this, source);

    if (ownsRecord) {
        ownedRecord = std::make_unique<uint8_t[]>(ROOM_RECORD_SIZE);
        if (source->record) std::memcpy(ownedRecord.get() + 16, source->record + 16, 4);
        record = ownedRecord.get();
        instanceRecords = std::make_shared<std::vector<RoomInstanceRecord>>();
        if (source->instanceRecords) *instanceRecords = *source->instanceRecords;
    } else {
        record = source->record;
        instanceRecords = source->instanceRecords;
    }

    bool sourceIsFirst = Room_IsFirstRoom(source);
    if (!source->creationOrder.empty() && !g_FirstRoomBuilt && sourceIsFirst)
        for (int32_t id : source->creationOrder) AppendCreationOrder(id, static_cast<int32_t>(source->creationOrder.size()));

    if (createInstances && source->record && source->instanceRecords && !source->instanceRecords->empty()) {
        const std::vector<RoomInstanceRecord>& records = *source->instanceRecords;
        for (const RoomInstanceRecord& placed : records) {
            if (placed.object_index < 0 || IsCarried(placed.id)) continue;
            CInstance* instance = MakePlacedInstance(this, placed);
            Layer_AddInstance(this, Layer_FindById(this, Layer_GetInstanceLayerId(this, instance->id)), instance, 0);
            Join(this, instance);
            instance->InitCollision();
            if (g_FirstRoomBuilt || !sourceIsFirst) AppendCreationOrder(instance->id, static_cast<int32_t>(records.size()));
        }
    }
    if (Room_IsFirstRoom(this)) g_FirstRoomBuilt = true;

    for (CInstance* from : source->active) {
        auto* copy = new CInstance(from->x, from->y, from->id, from->object_index, false);
        copy->CopyFrom(from, true);
        GC_AddToKeepAlive(copy);
        active.Append(copy);
        InstanceMap_Add(copy);
    }
    for (CInstance* from : source->deactivated) {
        auto* copy = new CInstance(from->x, from->y, from->id, from->object_index, false);
        copy->CopyFrom(from, false);
        copy->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
        GC_AddToKeepAlive(copy);
        deactivated.Append(copy);
        InstanceMap_Add(copy);
    }
}

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t object) {
    auto grown = std::make_shared<std::vector<RoomInstanceRecord>>();
    if (instanceRecords) *grown = *instanceRecords;
    RoomInstanceRecord placed;
    placed.x = static_cast<int32_t>(x);
    placed.y = static_cast<int32_t>(y);
    placed.object_index = object;
    placed.id = static_cast<uint32_t>(Room_NextInstanceId());
    grown->push_back(placed);
    instanceRecords = std::move(grown);
    if (!g_FirstRoomBuilt && Room_IsFirstRoom(this)) AppendCreationOrder(static_cast<int32_t>(placed.id), 0);
    return static_cast<int32_t>(placed.id);
}

void CRoom::ClearInstanceRecords() { instanceRecords.reset(); }

// ---- Instance lists ----

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t object) {
    auto* instance = new CInstance(x, y, TakeIdForCreation(object), object, true);
    instance->depth = depth;
    instance->CreatePhysicsBody(this);
    Join(this, instance);
    Layer_PlaceInstance(this, instance);
    return Finish(instance);
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CRoomLayer* layer, int32_t object) {
    if (!layer) return nullptr;
    auto* instance = new CInstance(x, y, TakeIdForCreation(object), object, true);
    instance->depth = static_cast<float>(layer->depth);
    instance->CreatePhysicsBody(this);
    Join(this, instance);
    Layer_AddInstance(this, layer, instance, 0);
    return Finish(instance);
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t object) {
    auto* instance = new CInstance(x, y, Room_NextInstanceId(), object, true);
    instance->CreatePhysicsBody(this);
    Join(this, instance);
    Layer_PlaceInstance(this, instance);
    return Finish(instance);
}

void CRoom::AddInstance(CInstance* instance) {
    Join(this, instance);
    Layer_PlaceInstance(this, instance);
    Finish(instance);
}

void CRoom::RemoveInstance(CInstance* instance, bool release, bool removeFromLayer, bool checkMembership) {
    Instance_MarkSnapshotsStale();
    if (release || removeFromLayer) Layer_RemoveInstance(this, instance);
    InstanceMap_Remove(instance);
    instance->Unlink();
    if (release) GC_RemoveFromKeepAlive(instance);
    RoomInstanceList& list = (instance->instanceFlags & INSTANCE_DEACTIVATED) ? deactivated : active;
    if (!list.Remove(instance) && checkMembership) return;
    if (!GCEnabled) delete instance;
}

void CRoom::DetachCarriedInstance(CInstance* instance, bool removeFromLayer) {
    if (instance->instanceFlags & INSTANCE_UI_SPACE) removeFromLayer = false;
    // Carried instances live on in the next room: the collector must not free them.
    bool collector = GCEnabled;
    GCEnabled = true;
    RemoveInstance(instance, false, removeFromLayer, true);
    GCEnabled = collector;
}

void CRoom::UnlinkInstance(CInstance* instance) {
    for (RoomInstanceList* list : {&active, &deactivated}) {
        if (!list->Remove(instance)) continue;
        if (GCEnabled) GC_RemoveFromKeepAlive(instance);
        return;
    }
}

void CRoom::RemoveAllActive(bool keepUI) { RemoveAll(this, active, keepUI); }
void CRoom::RemoveAllDeactivated(bool keepUI) { RemoveAll(this, deactivated, keepUI); }

void CRoom::RemoveManagedInstances() {
    for (CInstance* instance : active) {
        if (!(instance->instanceFlags & INSTANCE_MANAGED)) continue;
        instance->instanceFlags &= ~INSTANCE_PERSISTENT;
        active.Unlink(instance);
        Release(this, instance);
    }
}

void CRoom::RemoveDeadInstances(bool flush) {
    int64_t limit = flush ? Rollback_GetFrame() + 1 : Rollback_GetConfirmedFrame();
    if (g_DeferredDestroyCount > 0) {
        for (CInstance* i : active) {
            if ((i->instanceFlags & (INSTANCE_DESTROY_PENDING | INSTANCE_DESTROYED)) != INSTANCE_DESTROY_PENDING) continue;
            if (i->destroyFrame >= limit) continue;
            if (i->instanceFlags & INSTANCE_DESTROY_WITH_EVENT) {
                Command_DestroyInstance(i);
            } else {
                PerformInstanceEvent(i, i, 12, 0);
                i->instanceFlags |= INSTANCE_DESTROYED;
                ++g_PendingDestroyCount;
            }
            --g_DeferredDestroyCount;
        }
    }
    // The activation snapshots may list the instances about to be freed.
    if (g_PendingDestroyCount > 0) Instance_MarkSnapshotsStale();
    bool rebuild = g_PendingDestroyCount > ROOM_TREE_REBUILD_THRESHOLD;
    if (rebuild) Collision_DropTrees();
    // Each dead instance leaves the list before its release, which may look at the list.
    auto sweep = [this](RoomInstanceList& list) {
        for (CInstance* i : list) {
            if (!(i->instanceFlags & INSTANCE_DESTROYED)) continue;
            list.Unlink(i);
            Release(this, i);
            --g_PendingDestroyCount;
        }
    };
    if (g_PendingDestroyCount > 0) sweep(active);
    if (g_PendingDestroyCount > 0) sweep(deactivated);
    g_PendingDestroyCount = 0;
    if (rebuild) Collision_ResetTrees(false);
}

void CRoom::ApplyActivationChanges() {
    auto move = [this](RoomInstanceList& from, RoomInstanceList& to, bool deactivate) {
        for (CInstance* i : from) {
            if (((i->instanceFlags & INSTANCE_DEACTIVATED) != 0) != deactivate) continue;
            from.Unlink(i);
            to.Append(i);
            if (deactivate) {
                Object_RemoveInstance(i->objectDef, i);
                i->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
            } else {
                i->instanceFlags &= ~INSTANCE_IN_DEACTIVATED_LIST;
                Object_AddInstance(i->objectDef, i);
            }
            MoveInstanceElement(this, i, !deactivate);
        }
    };
    move(deactivated, active, false);
    move(active, deactivated, true);
}

void CRoom::RunGameEndCleanUp() {
    for (CInstance* i : active)
        if (i->instanceFlags & INSTANCE_PERSISTENT) PerformInstanceEvent(i, i, 12, 0);
}
