// The ROOM chunk reader: one room-table entry per record, with its views, placed instances and
// creation order. Every offset and list is checked against the image; a record that leaves it
// fails the load with one line naming the record and the field.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_SequenceServices.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"

namespace {

constexpr uint32_t kRoomRecordSize = 100;
constexpr uint32_t kViewRecordSize = 56;
constexpr uint32_t kPlacedRecordSize = 48;

bool Damaged(uint32_t index, const char* name, const char* field) {
    g_DebugConsole.Output("ROOM: room %u (%s): %s lies outside the file\n", index, name ? name : "<no name>", field);
    return false;
}

int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float F32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// A list of `count` u32 entries at `offset`, inside the image: its entries, null when it leaves.
// An absent list (offset 0, as an empty placed-instance list is left after a load) is empty.
const uint8_t* List(uint32_t offset, uint32_t* count) {
    if (offset == 0) {
        *count = 0;
        return g_GameData;
    }
    if (!Image_ReadU32(offset, count) || !Image_InRange(offset + 4ull, 4ull * *count)) return nullptr;
    return g_GameData + offset + 4;
}

// Truncated toward zero and held to int32 (a NaN reads 0): gravity is kept in whole numbers.
int32_t WholeGravity(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

bool CRoom::LoadFromChunk(uint32_t recordOffset, uint32_t index) {
    Clear();
    CRoom* room = this;
    uint32_t record = recordOffset;
    if (!Image_InRange(record, kRoomRecordSize)) return Damaged(index, nullptr, "record");
    room->record = g_GameData + record;
    const uint8_t* r = g_GameData + record;
    const char* name = nullptr;
    const char* caption = nullptr;
    if (!Image_ReadString(U32(r), &name)) return Damaged(index, nullptr, "name");
    if (!Image_ReadString(U32(r + 4), &caption)) return Damaged(index, name, "caption");
    room->name = name ? name : "";
    room->caption = caption ? caption : "";
    room->width = I32(r + 8);
    room->height = I32(r + 12);
    room->speed = I32(r + 16);
    room->persistent = U32(r + 20) != 0;
    room->creationCodeId = I32(r + 32);
    // Compiled game logic is always there: the room's creation code is bound by its id.
    room->hasCreationCodeName = true;
    if (room->creationCodeId != -1) room->creationCode = Room_CreationCodeUnit(room->creationCodeId);
    uint32_t flags = U32(r + 36);
    room->enableViews = (flags & 1) != 0;
    room->clearViewportBackground = (flags & 2) != 0;
    room->clearDisplayBuffer = (flags & 4) == 0;
    room->formatVersion = static_cast<int16_t>(flags >> 16);
    if (g_FormatVersion >= 6) {
        bool physics = U32(r + 60) != 0;
        room->physicsGravityX = WholeGravity(F32(r + 80));
        room->physicsGravityY = WholeGravity(F32(r + 84));
        room->physicsPixToMeters = F32(r + 88);
        if (physics) {
            room->SetPhysicsWorld(new CPhysicsWorld(room->physicsPixToMeters, Physics_StartingUpdateSpeed()));
            room->physicsWorld->SetGravity(static_cast<float>(room->physicsGravityX),
                                           static_cast<float>(room->physicsGravityY));
        }
    }

    uint32_t count = 0;
    if (!List(U32(r + 40), &count)) return Damaged(index, name, "background list");
    if (count != 0) {
        RaiseRuntimeError("Background found");
        return false;
    }

    const uint8_t* views = List(U32(r + 44), &count);
    if (!views) return Damaged(index, name, "view list");
    for (uint32_t k = 0; k < count && k < ROOM_VIEW_COUNT; ++k)
        if (!Image_InRange(U32(views + 4 * k), kViewRecordSize)) return Damaged(index, name, "view");
    for (uint32_t k = 0; k < count && k < ROOM_VIEW_COUNT; ++k) {
        uint32_t at = U32(views + 4 * k);
        const uint8_t* v = g_GameData + at;
        RoomView& view = room->views[k];
        view.visible = U32(v) != 0;
        view.xview = static_cast<float>(I32(v + 4));
        view.yview = static_cast<float>(I32(v + 8));
        view.wview = static_cast<float>(I32(v + 12));
        view.hview = static_cast<float>(I32(v + 16));
        view.xport = I32(v + 20);
        view.yport = I32(v + 24);
        view.wport = I32(v + 28);
        view.hport = I32(v + 32);
        view.angle = 0;
        view.hborder = I32(v + 36);
        view.vborder = I32(v + 40);
        view.hspeed = I32(v + 44);
        view.vspeed = I32(v + 48);
        view.object = I32(v + 52);
        CViewCamera* camera = CViewCameraManager::CreateFromRoomView(v);
        view.cameraID = camera ? camera->GetId() : -1;
    }

    uint32_t placedList = U32(r + 48);
    const uint8_t* placed = List(placedList, &count);
    if (!placed) return Damaged(index, name, "placed-instance list");
    // Every record is checked before any is rewritten, so a damaged list changes nothing.
    for (uint32_t k = 0; k < count; ++k)
        if (!Image_InRange(U32(placed + 4 * k), kPlacedRecordSize)) return Damaged(index, name, "placed instance");
    if (count != 0) {
        room->instanceRecords = std::make_shared<std::vector<RoomInstanceRecord>>(count);
        for (uint32_t k = 0; k < count; ++k) {
            uint8_t* p = g_GameData + U32(placed + 4 * k);
            RoomInstanceRecord& instance = (*room->instanceRecords)[k];
            // The code fields take code-slot indices, in the image as in the room's copy.
            int32_t slots[2] = {Code_Add(I32(p + 16), 0), Code_Add(I32(p + 44), 0)};
            std::memcpy(p + 16, &slots[0], 4);
            std::memcpy(p + 44, &slots[1], 4);
            std::memcpy(&instance, p, sizeof(instance));
        }
    } else {
        std::memset(g_GameData + record + 48, 0, 4);
    }

    if (!List(U32(r + 52), &count)) return Damaged(index, name, "tile list");
    if (count != 0) {
        RaiseRuntimeError("Room tiles found\n");
        return false;
    }

    if (room->formatVersion >= 4) {
        const uint8_t* order = List(U32(r + 56), &count);
        if (!order) return Damaged(index, name, "creation order");
        for (uint32_t k = 0; k < count; ++k) room->AppendCreationOrder(I32(order + 4 * k), static_cast<int32_t>(count));
    }
    if (room->formatVersion < 2) return true;
    if (!Layer_LoadRoomLayers(room, U32(r + 92))) return false;
    if (room->formatVersion >= 3) SequenceManager_CreateRoomElements(room, U32(r + 96));
    return true;
}

bool Room_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    if (length < 4) return Damaged(0, nullptr, "room count");
    uint32_t count = U32(payload);
    if (static_cast<uint64_t>(count) * 4 > length - 4) return Damaged(0, nullptr, "room offsets");
    for (CRoom* room : g_RoomTable) delete room;
    g_RoomTable.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = U32(payload + 4 + 4ull * i);
        if (record == 0) continue;
        auto* room = new CRoom();
        g_RoomTable[i] = room;
        if (!room->LoadFromChunk(record, i)) return false;
    }
    return true;
}
