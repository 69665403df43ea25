#pragma once
// The room table (rooms as loaded, filled by the ROOM reader in Room_Load.cpp or by tests), the
// room order from the GEN8 header, the lookups, run-time room editing and the two id counters.
#include <cstdint>
#include <vector>

#include "Files/Room/Room_Class.h"

extern CRoom* g_CurrentRoom;
extern int32_t g_CurrentRoomIndex;
// Rooms as loaded by room index, owning; null for an empty index.
extern std::vector<CRoom*> g_RoomTable;
extern std::vector<int32_t> g_RoomOrder;
// The last instance id handed out (new ids are one above it) and the last tile id, which only
// saved games keep.
extern int32_t g_LastInstanceId;
extern int32_t g_LastTileId;

void Room_SetLastInstanceId(int32_t id);
void Room_SetLastTileId(int32_t id);
// The next instance id: the counter advances to it.
int32_t Room_NextInstanceId();

// The room order from the GEN8 header body, at the offset its format version gives; false when
// the order leaves the header.
bool Room_LoadOrderFromHeader(const uint8_t* gen8, uint32_t length);
bool Room_Prepare();
// A creation-code unit for a room's code id, kept until the room table is emptied.
CCode* Room_CreationCodeUnit(int32_t codeId);
CRoom* Room_GetByIndex(int32_t index);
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
// room_add, room_duplicate and room_assign on the room table.
int32_t Room_Add();
int32_t Room_Duplicate(int32_t index);
bool Room_Assign(int32_t index, int32_t source);

// False at start and at every restart; true once the first room of the room order is built.
extern bool g_FirstRoomBuilt;
// The room shares the record of the first room of the room order.
bool Room_IsFirstRoom(const CRoom* room);
// Empties the room table and the room order (before a game is loaded).
void Room_FreeAll();
