#pragma once
// Rooms: the room table (filled by the ROOM reader, Room_Load.cpp, or by tests), the room order,
// the room object with its active and deactivated instance lists, and the game speed record.
// The room flow builds, enters and leaves rooms from the table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Room/Room_Layers.h"

// Frame flags that the Parts leave to the room flow: carried into the room being entered, and
// outside the room at the last Outside Room test.
constexpr uint32_t INSTANCE_CARRIED_IN = 0x100;
constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
constexpr uint32_t INSTANCE_UI_SPACE = INSTANCE_COLLISION_SPACE_1;

// An instance placed in a room by the game's author. The two code fields are code-slot
// indices (-1: none).
struct PlacedInstance {
    int32_t id;
    int32_t objectIndex;
    double x = 0, y = 0;
    int32_t creationCode = -1, preCreationCode = -1;
    float xscale = 1, yscale = 1, imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
};

// One of the eight views of a room.
struct RoomView {
    uint8_t visible = 0;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t followedObject = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

constexpr int32_t ROOM_VIEW_COUNT = 8;

struct RoomDefinition {
    bool present = true; // false: an empty index of the room table
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    bool enableViews = false, clearViewportBackground = false, clearDisplayBuffer = false;
    int16_t formatVersion = 4;
    RoomView views[ROOM_VIEW_COUNT];
    int32_t creationCodeId = -1; // the data file's code id, -1: none
    std::vector<PlacedInstance> instances;
    std::vector<int32_t> creationOrder; // ids
    std::function<void()> creationCode; // empty: none
    bool physicsWorld = false;
    int32_t physicsGravityX = 0, physicsGravityY = 0;
    float physicsPixToMeters = 0.1f;
};

class CRoom {
public:
    int32_t index = -1;
    const RoomDefinition* definition = nullptr;
    int32_t width = 640, height = 480;
    bool persistent = false;
    bool viewsEnabled = false;
    RoomView views[ROOM_VIEW_COUNT];
    bool physicsWorld = false;
    std::vector<CInstance*> active;
    std::vector<CInstance*> deactivated;
    std::vector<int32_t> creationOrder;
    RoomLayers layers;
    std::vector<int32_t> sequenceElementIds;
    std::vector<int32_t> effectLayerIds;
    // Removals waiting for the dead-instance pass, and which list holds them.
    int32_t pendingRemovals = 0;
    bool activeHasRemoval = false;
    bool deactivatedHasRemoval = false;
};

extern CRoom* g_CurrentRoom;
extern int32_t g_CurrentRoomIndex;
extern std::vector<RoomDefinition> g_RoomTable;
extern std::vector<int32_t> g_RoomOrder;

// The room order from the GEN8 header body, at the offset its format version gives; false when
// the order leaves the header.
bool Room_LoadOrderFromHeader(const uint8_t* gen8, uint32_t length);
bool Room_Exists(int32_t index);
// The lowest index of a room with that name (case matters), -1 when none.
int32_t Room_Find(const char* name);
// The room's name, "<undefined>" for an index without a room.
const char* Room_GetName(int32_t index);
// Entries of the room table (empty ones included) and the entries that hold a room.
int32_t Room_Count();
int32_t Room_CountLoaded();
void Room_GetIds(std::vector<int32_t>* ids);
// First room of the room order, -1 when the order is empty.
int32_t Room_First();
// The last room of the room order (-1 when empty); the room after or before one in the order,
// -1 past the ends or for a room not in the order.
int32_t Room_Last();
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
// A new instance of object with the next free instance id, bound to its object and linked into
// the room's active list, the layer, the object's lists, the id maps and the collision trees.
CInstance* CRoom_CreateInstanceOnLayer(CRoom* room, float x, float y, CRoomLayer* layer, int32_t object);
// The same on a layer at that depth (found or made).
CInstance* CRoom_CreateInstanceAtDepth(CRoom* room, float x, float y, int32_t depth, int32_t object);
// False at start and at every restart; true once the first room of the room order is built.
extern bool g_FirstRoomBuilt;
// The room is built from the first room of the room order.
bool Room_IsFirstRoom(const CRoom* room);
// A new room object from the table entry, with its placed instances made (Create not run) and
// its creation order chosen.
CRoom* Room_Build(int32_t index);
// A room list takes an instance (into the collector's keep-alive container) and lets one go
// (out of the lists, the id map and the container; deleted at once while the collector is off).
void Room_AddActive(CRoom* room, CInstance* instance);
void Room_ReleaseInstance(CInstance* instance);
// Deletes the room object and releases the instances still on its lists.
void Room_Delete(CRoom* room);
void Room_FreeAll();
void CRoom_RemoveDeadInstances(CRoom* room);
void Room_UpdateLayerScrolling(CRoom* room);
void DrawRoom();
