#include "Files/Room/Room_Main.h"

#include <algorithm>
#include <atomic>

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
        if (CObjectDef* object = Object_FindByIndex(placed.objectIndex); object && object->persistent)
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
