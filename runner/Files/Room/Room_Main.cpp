#include "Files/Room/Room_Main.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Code/Code_Unit.h"
#include "Files/Run/Run_Trace.h"

CRoom* g_CurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
std::vector<CRoom*> g_RoomTable;
std::vector<int32_t> g_RoomOrder;
int32_t g_LastInstanceId = 0;
int32_t g_LastTileId = 0;
bool g_FirstRoomBuilt = false;

void Room_SetLastInstanceId(int32_t id) { g_LastInstanceId = id; }
void Room_SetLastTileId(int32_t id) { g_LastTileId = id; }
int32_t Room_NextInstanceId() { return ++g_LastInstanceId; }
bool Room_Prepare() { return true; }

namespace {
// The rooms' creation-code units, shared by a room as loaded and its live copies.
std::vector<std::unique_ptr<CCode>> g_CreationCodes;
} // namespace

CCode* Room_CreationCodeUnit(int32_t codeId) {
    g_CreationCodes.push_back(std::make_unique<CCode>(codeId, 0));
    return g_CreationCodes.back().get();
}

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
        if (g_RoomTable[i] && g_RoomTable[i]->name == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Room_GetName(int32_t index) {
    return Room_Exists(index) ? g_RoomTable[static_cast<size_t>(index)]->name.c_str() : "<undefined>";
}

int32_t Room_Count() { return static_cast<int32_t>(g_RoomTable.size()); }

int32_t Room_CountLoaded() {
    return static_cast<int32_t>(std::count_if(g_RoomTable.begin(), g_RoomTable.end(), [](const CRoom* r) { return r != nullptr; }));
}

void Room_GetIds(std::vector<int32_t>* ids) {
    for (size_t i = 0; i < g_RoomTable.size(); ++i)
        if (g_RoomTable[i]) ids->push_back(static_cast<int32_t>(i));
}

bool Room_Exists(int32_t index) { return Room_GetByIndex(index) != nullptr; }

CRoom* Room_GetByIndex(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(g_RoomTable.size()) ? g_RoomTable[static_cast<size_t>(index)] : nullptr;
}

int32_t Room_First() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.front(); }

bool Room_IsFirstRoom(const CRoom* room) {
    const CRoom* first = Room_GetByIndex(Room_First());
    return room && first && room->record && room->record == first->record;
}

namespace {

// Rooms replaced by room_assign.
std::vector<CRoom*> g_ReplacedRooms;

std::string NewRoomName(size_t index) { return "__newroom" + std::to_string(index); }

} // namespace

int32_t Room_Add() {
    size_t index = g_RoomTable.size();
    auto* room = new CRoom();
    room->name = NewRoomName(index);
    // A record of its own (zero but for the speed), so that the room is told apart from the
    // first room, and an empty placed-instance array.
    room->ownedRecord = std::make_unique<uint8_t[]>(ROOM_RECORD_SIZE);
    int32_t speed = 30;
    std::memcpy(room->ownedRecord.get() + 16, &speed, 4);
    room->record = room->ownedRecord.get();
    room->instanceRecords = std::make_shared<std::vector<RoomInstanceRecord>>();
    g_RoomTable.push_back(room);
    return static_cast<int32_t>(index);
}

int32_t Room_Duplicate(int32_t index) {
    CRoom* source = Room_GetByIndex(index);
    if (!source) return -1;
    size_t at = g_RoomTable.size();
    auto* room = new CRoom();
    room->name = NewRoomName(at);
    room->ownsRecord = true;
    g_RoomTable.push_back(room);
    room->CloneFrom(source, false, false);
    return static_cast<int32_t>(at);
}

bool Room_Assign(int32_t index, int32_t source) {
    CRoom* from = Room_GetByIndex(source);
    if (!Room_GetByIndex(index) || !from) return false;
    auto* room = new CRoom();
    room->name = g_RoomTable[static_cast<size_t>(index)]->name;
    room->CloneFrom(from, false, true);
    // The replaced room may still be named by a live room's record: it stays until the table
    // is emptied.
    g_ReplacedRooms.push_back(g_RoomTable[static_cast<size_t>(index)]);
    g_RoomTable[static_cast<size_t>(index)] = room;
    return true;
}

void Room_FreeAll() {
    for (CRoom* room : g_RoomTable) delete room;
    for (CRoom* room : g_ReplacedRooms) delete room;
    g_RoomTable.clear();
    g_ReplacedRooms.clear();
    g_RoomOrder.clear();
    g_CreationCodes.clear();
}
