#include "Files/Room/Room_Main.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"

CRoom* g_CurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
std::vector<RoomDefinition> g_RoomTable;
std::vector<int32_t> g_RoomOrder;

int32_t Room_Last() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.back(); }

// Searched from the end backwards: with a room listed twice, the next of its later entry.
int32_t Room_Next(int32_t room) {
    if (g_RoomOrder.size() < 2) return -1;
    for (size_t i = g_RoomOrder.size() - 1; i-- > 0;)
        if (g_RoomOrder[i] == room) return g_RoomOrder[i + 1];
    return -1;
}

int32_t Room_Previous(int32_t room) {
    if (g_RoomOrder.size() < 2) return -1;
    for (size_t i = 1; i < g_RoomOrder.size(); ++i)
        if (g_RoomOrder[i] == room) return g_RoomOrder[i - 1];
    return -1;
}

bool Room_LoadOrderFromHeader(const uint8_t* gen8, uint32_t length) {
    if (length < 4) return false;
    uint8_t version = gen8[1];
    uint32_t at = version < 8 ? 44 : version < 10 ? 100 : version == 10 ? 104 : version == 11 ? 112 : version == 12 ? 120 : version == 13 ? 124 : 128;
    if (static_cast<uint64_t>(at) + 4 > length) return false;
    uint32_t count = 0;
    std::memcpy(&count, gen8 + at, 4);
    if (static_cast<uint64_t>(count) * 4 > length - at - 4) return false;
    g_RoomOrder.resize(count);
    if (count != 0) std::memcpy(g_RoomOrder.data(), gen8 + at + 4, 4ull * count);
    else g_RoomOrder.shrink_to_fit();
    return true;
}

int32_t Room_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_RoomTable.size(); ++i)
        if (g_RoomTable[i].present && g_RoomTable[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Room_GetName(int32_t index) {
    return Room_Exists(index) ? g_RoomTable[static_cast<size_t>(index)].name.c_str() : "<undefined>";
}

int32_t Room_Count() { return static_cast<int32_t>(g_RoomTable.size()); }

int32_t Room_CountLoaded() {
    return static_cast<int32_t>(std::count_if(g_RoomTable.begin(), g_RoomTable.end(), [](const RoomDefinition& r) { return r.present; }));
}

void Room_GetIds(std::vector<int32_t>* ids) {
    for (size_t i = 0; i < g_RoomTable.size(); ++i)
        if (g_RoomTable[i].present) ids->push_back(static_cast<int32_t>(i));
}

CInstance* CRoom_CreateInstanceOnLayer(CRoom* room, float x, float y, CRoomLayer* layer, int32_t object) {
    if (!room) return nullptr;
    // The lowest free id from 100000, continuing after the last one made while it lives (so
    // that making many instances does not walk every id taken).
    static int32_t lastMade = 0;
    int32_t id = lastMade >= 100000 && Instance_FindById(lastMade) ? lastMade + 1 : 100000;
    while (Instance_FindById(id)) ++id;
    lastMade = id;
    auto* instance = new CInstance(x, y, id, object, true);
    Room_AddActive(room, instance);
    Layer_AddInstance(room, layer, instance, 0);
    g_InstanceMap.Add(instance);
    instance->InitCollision();
    return instance;
}

CInstance* CRoom_CreateInstanceAtDepth(CRoom* room, float x, float y, int32_t depth, int32_t object) {
    if (!room) return nullptr;
    CRoomLayer* layer = Layer_FindByDepth(room, depth, true);
    if (!layer) layer = Layer_CreateAtDepth(room, depth);
    CInstance* instance = CRoom_CreateInstanceOnLayer(room, x, y, layer, object);
    if (instance) instance->depth = static_cast<float>(depth);
    return instance;
}

bool Room_Exists(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(g_RoomTable.size()) && g_RoomTable[static_cast<size_t>(index)].present;
}

int32_t Room_First() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.front(); }

bool g_FirstRoomBuilt = false;

bool Room_IsFirstRoom(const CRoom* room) {
    int32_t first = Room_First();
    return room && room->definition && Room_Exists(first) && room->definition == &g_RoomTable[static_cast<size_t>(first)];
}

namespace {

// The live instance of a placed-instance record, with the record's look and codes.
CInstance* MakePlacedInstance(CRoom* room, const PlacedInstance& placed) {
    auto* instance = new CInstance(static_cast<float>(placed.x), static_cast<float>(placed.y), placed.id,
                                   placed.objectIndex, true);
    instance->creationCode = placed.creationCode >= 0 ? Code_GetByIndex(placed.creationCode) : nullptr;
    instance->preCreateCode = placed.preCreationCode >= 0 ? Code_GetByIndex(placed.preCreationCode) : nullptr;
    instance->SetImageXScale(placed.xscale);
    instance->SetImageYScale(placed.yscale);
    instance->image_speed = placed.imageSpeed;
    instance->image_index = static_cast<float>(placed.imageIndex);
    instance->image_blend = placed.colour & 0xFFFFFF;
    instance->image_alpha = static_cast<float>(placed.colour >> 24) / 255.0f;
    instance->UpdateSimpleDrawFlag();
    instance->SetImageAngle(placed.angle);
    instance->CreatePhysicsBody(room);
    return instance;
}

} // namespace

CRoom* Room_Build(int32_t index) {
    if (!Room_Exists(index)) return nullptr;
    const RoomDefinition& def = g_RoomTable[static_cast<size_t>(index)];
    auto* room = new CRoom();
    room->index = index;
    room->definition = &def;
    room->width = def.width;
    room->height = def.height;
    room->persistent = def.persistent;
    room->viewsEnabled = def.enableViews;
    std::copy(std::begin(def.views), std::end(def.views), std::begin(room->views));
    room->physicsWorld = def.physicsWorld;
    // The first room's first build after start or restart gives creation events in the order
    // its record lists; every other build in record order.
    bool firstRoom = Room_IsFirstRoom(room);
    bool inheritOrder = firstRoom && !g_FirstRoomBuilt;
    if (inheritOrder) room->creationOrder = def.creationOrder;
    for (const PlacedInstance& placed : def.instances) {
        // A record without an object is inert.
        if (placed.objectIndex < 0) continue;
        // A carried instance already holds this id: it is not made again.
        if (Instance_FindById(placed.id)) continue;
        CInstance* instance = MakePlacedInstance(room, placed);
        g_InstanceMap.Add(instance);
        Room_AddActive(room, instance);
        if (!inheritOrder) room->creationOrder.push_back(placed.id);
    }
    if (firstRoom) g_FirstRoomBuilt = true;
    RunTrace("Room_Build %d", index);
    return room;
}

// The room list lets go of an instance: it leaves the lists, the id map and the collector's
// keep-alive container; the collector frees it once nothing else holds it.
void Room_ReleaseInstance(CInstance* instance) {
    instance->Unlink();
    // Out of the lists already; the object pointers go too, since the instance may outlive
    // the object table while the collector has not freed it.
    instance->objectDef = instance->previousObjectDef = nullptr;
    g_InstanceMap.Remove(instance->id, instance);
    GC_RemoveFromKeepAlive(instance);
    if (!GCEnabled) delete instance;
}

void Room_AddActive(CRoom* room, CInstance* instance) {
    room->active.push_back(instance);
    GC_AddToKeepAlive(instance);
}

static void ReleaseInstances(std::vector<CInstance*>& list) {
    std::vector<CInstance*> taken;
    taken.swap(list); // releasing may take instances out of the room's lists
    for (CInstance* instance : taken) Room_ReleaseInstance(instance);
}

void Room_Delete(CRoom* room) {
    if (!room) return;
    Layer_ClearRoom(room);
    ReleaseInstances(room->active);
    ReleaseInstances(room->deactivated);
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
    for (size_t k = 0; k < list.size();) {
        CInstance* instance = list[k];
        if (instance->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            Room_ReleaseInstance(instance);
        } else {
            ++k;
        }
    }
}

void Room_UpdateLayerScrolling(CRoom*) {}

void DrawRoom() { RunTrace("DrawRoom"); }
