#include "Files/Room/Room_Main.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "Files/Code/Code_Lookup.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"

CRoom* g_CurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
std::vector<RoomDefinition> g_RoomTable;
std::vector<int32_t> g_RoomOrder;

namespace {
// Shared with other threads (audio, the collector's budget) through atomic exchanges.
std::atomic<double> g_GameSpeedFPS{60.0};
} // namespace

int32_t Room_Last() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.back(); }

int32_t Room_Next(int32_t room) {
    for (size_t i = 0; i + 1 < g_RoomOrder.size(); ++i)
        if (g_RoomOrder[i] == room) return g_RoomOrder[i + 1];
    return -1;
}

int32_t Room_Previous(int32_t room) {
    for (size_t i = 1; i < g_RoomOrder.size(); ++i)
        if (g_RoomOrder[i] == room) return g_RoomOrder[i - 1];
    return -1;
}

CRoomLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    for (CRoomLayer& layer : room->layers)
        if (layer.id == id && !layer.deleted) return &layer;
    return nullptr;
}

CRoomLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CRoomLayer& layer : room->layers)
        if (!layer.deleted && layer.name == name) return &layer;
    return nullptr;
}

CRoomLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth, const char* name) {
    if (!room) return nullptr;
    int32_t id = 0;
    for (const CRoomLayer& layer : room->layers) id = std::max(id, layer.id + 1);
    room->layers.push_back(CRoomLayer{id, name ? name : "", depth});
    return &room->layers.back();
}

SeamInstance* CRoom_CreateInstanceOnLayer(CRoom* room, float x, float y, CRoomLayer* layer, int32_t object) {
    if (!room) return nullptr;
    int32_t id = 100000;
    while (InstanceMap_Find(id) || Instance_FindById(id)) ++id;
    auto* instance = new SeamInstance(id, object);
    instance->SetObjectIndex(object, true);
    instance->CInstance::x = instance->xstart = instance->CInstance::xprevious = x;
    instance->CInstance::y = instance->ystart = instance->CInstance::yprevious = y;
    instance->x = instance->xprevious = x;
    instance->y = instance->yprevious = y;
    if (layer) {
        instance->layer = layer->id;
        instance->instanceFlags |= INSTANCE_ON_LAYER;
    }
    if (instance->instanceFlags & INSTANCE_PERSISTENT) instance->flags |= INSTANCE_PERSISTENT;
    room->active.push_back(instance);
    Object_AddInstance(instance);
    InstanceMap_Add(instance);
    g_InstanceMap.Add(instance);
    Compute_BoundingBox(instance, true);
    return instance;
}

SeamInstance* CRoom_CreateInstanceAtDepth(CRoom* room, float x, float y, int32_t depth, int32_t object) {
    if (!room) return nullptr;
    CRoomLayer* layer = nullptr;
    for (CRoomLayer& l : room->layers)
        if (!l.deleted && l.depth == depth) layer = &l;
    if (!layer) layer = Layer_CreateAtDepth(room, depth, "");
    SeamInstance* instance = CRoom_CreateInstanceOnLayer(room, x, y, layer, object);
    if (instance) instance->depth = static_cast<float>(depth);
    return instance;
}

bool Room_Exists(int32_t index) { return index >= 0 && index < static_cast<int32_t>(g_RoomTable.size()); }

int32_t Room_First() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.front(); }

CRoom* Room_Build(int32_t index) {
    if (!Room_Exists(index)) return nullptr;
    const RoomDefinition& def = g_RoomTable[static_cast<size_t>(index)];
    auto* room = new CRoom();
    room->index = index;
    room->definition = &def;
    room->width = def.width;
    room->height = def.height;
    room->persistent = def.persistent;
    room->physicsWorld = def.physicsWorld;
    room->creationOrder = def.creationOrder;
    for (const PlacedInstance& placed : def.instances) {
        // A carried instance already holds this id: it is not made again.
        if (InstanceMap_Find(placed.id)) continue;
        auto* instance = new SeamInstance(placed.id, placed.objectIndex);
        instance->x = instance->xprevious = placed.x;
        instance->y = instance->yprevious = placed.y;
        // The instance model's own binding and position, read by the commands and queries.
        instance->SetObjectIndex(placed.objectIndex, true);
        instance->CInstance::x = instance->xstart = instance->CInstance::xprevious = static_cast<float>(placed.x);
        instance->CInstance::y = instance->ystart = instance->CInstance::yprevious = static_cast<float>(placed.y);
        g_InstanceMap.Add(instance);
        if (CObjectDef* object = Object_FindByIndex(placed.objectIndex); object && (object->flags & OBJECT_PERSISTENT))
            instance->flags |= INSTANCE_PERSISTENT;
        room->active.push_back(instance);
        Object_AddInstance(instance);
        InstanceMap_Add(instance);
    }
    RunTrace("Room_Build %d", index);
    return room;
}

static void DeleteInstances(std::vector<SeamInstance*>& list) {
    for (SeamInstance* instance : list) {
        Object_RemoveInstance(instance);
        InstanceMap_Remove(instance);
        delete instance;
    }
    list.clear();
}

void Room_Delete(CRoom* room) {
    if (!room) return;
    DeleteInstances(room->active);
    DeleteInstances(room->deactivated);
    if (g_CurrentRoom == room) g_CurrentRoom = nullptr;
    delete room;
}

void Room_FreeAll() {
    g_RoomTable.clear();
    g_RoomOrder.clear();
}

void CRoom_RemoveDeadInstances(CRoom* room) {
    if (!room) return;
    auto& list = room->active;
    for (auto it = list.begin(); it != list.end();) {
        SeamInstance* instance = *it;
        if (instance->flags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) {
            it = list.erase(it);
            Object_RemoveInstance(instance);
            InstanceMap_Remove(instance);
            ActivationQueue_Remove(instance);
            delete instance;
        } else {
            ++it;
        }
    }
}

void Room_UpdateLayerScrolling(CRoom*) {}

void DrawRoom() { RunTrace("DrawRoom"); }

void GameSpeed_Update() {}
double GameSpeed_GetFPS() { return g_GameSpeedFPS.load(); }
void GameSpeed_SetFPS(double fps) { g_GameSpeedFPS.store(fps); }
int32_t GameSpeed_GetWholeFPS() {
    double fps = GameSpeed_GetFPS();
    if (std::isnan(fps)) return 0;
    return static_cast<int32_t>(std::clamp(fps, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

SeamInstance::SeamInstance(int32_t id, int32_t object) : CInstance(id), objectIndex(object), createdStep(g_PassCounter) {
    for (int32_t& a : alarm) a = -1;
}

bool Instance_AdvancePath(SeamInstance* instance) {
    if (instance->pathIndex < 0 || !instance->pathEndReached) return false;
    instance->pathEndReached = false;
    return true;
}

void Instance_ApplyFrictionGravity(SeamInstance*) {}

void Object_AddInstance(SeamInstance* instance) {
    if (!instance->objectDef) {
        instance->SetObjectIndex(instance->objectIndex, true);
        return;
    }
    for (InstanceNode* n = instance->objectDef->instances.head; n; n = n->next)
        if (n->instance == instance) return;
    Object_AddInstance(instance->objectDef, instance);
}

void Object_RemoveInstance(SeamInstance* instance) { Object_RemoveInstance(instance->objectDef, instance); }

std::vector<SeamInstance*> Object_SeamInstances(int32_t objectIndex) {
    std::vector<SeamInstance*> out;
    CObjectDef* object = Object_FindByIndex(objectIndex);
    if (!object) return out;
    for (InstanceNode* n = object->instances.head; n; n = n->next)
        if (auto* seam = dynamic_cast<SeamInstance*>(n->instance)) out.push_back(seam);
    return out;
}
