#pragma once
// Stand-in for rooms until the ROOM reader lands: the room table, the room order, the room
// object with its active and deactivated instance lists, and the game speed record. Tests fill
// g_RoomTable; the room flow builds, enters and leaves rooms from it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SeamInstance;

struct PlacedInstance {
    int32_t id;
    int32_t objectIndex;
    double x = 0, y = 0;
};

struct RoomDefinition {
    std::string name;
    int32_t width = 640, height = 480;
    bool persistent = false;
    std::vector<PlacedInstance> instances;
    std::vector<int32_t> creationOrder; // ids
    std::function<void()> creationCode; // empty: none
    bool physicsWorld = false;
};

class CRoom {
public:
    int32_t index = -1;
    const RoomDefinition* definition = nullptr;
    int32_t width = 640, height = 480;
    bool persistent = false;
    bool viewsEnabled = false;
    bool physicsWorld = false;
    std::vector<SeamInstance*> active;
    std::vector<SeamInstance*> deactivated;
    std::vector<int32_t> creationOrder;
};

extern CRoom* g_CurrentRoom;
extern int32_t g_CurrentRoomIndex;
extern std::vector<RoomDefinition> g_RoomTable;
extern std::vector<int32_t> g_RoomOrder;

bool Room_Exists(int32_t index);
// First room of the room order, -1 when the order is empty.
int32_t Room_First();
// A new room object from the table entry, with its placed instances made (Create not run).
CRoom* Room_Build(int32_t index);
// Deletes the room object and the instances still on its lists.
void Room_Delete(CRoom* room);
void Room_FreeAll();
void CRoom_RemoveDeadInstances(CRoom* room);
void Room_UpdateLayerScrolling(CRoom* room);
void DrawRoom();

// Game speed (frames per second or a period in microseconds).
void GameSpeed_Update();
double GameSpeed_GetFPS();
void GameSpeed_SetFPS(double fps);
