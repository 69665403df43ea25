// The ROOM chunk reader: one room-table entry per record, with its views, placed instances and
// creation order. Every offset and list is checked against the image; a record that leaves it
// fails the load with one line naming the record and the field.
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"

namespace {

constexpr uint32_t kRoomRecordSize = 100;
constexpr uint32_t kViewRecordSize = 56;
constexpr uint32_t kPlacedRecordSize = 48;

bool Damaged(uint32_t index, const char* name, const char* field) {
    g_OutputConsole.Output("ROOM: room %u (%s): %s lies outside the file\n", index, name ? name : "<no name>", field);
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
const uint8_t* List(uint32_t offset, uint32_t* count) {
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

bool LoadRoom(uint32_t index, uint32_t record, RoomDefinition* room) {
    if (!Image_InRange(record, kRoomRecordSize)) return Damaged(index, nullptr, "record");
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
    uint32_t flags = U32(r + 36);
    room->enableViews = (flags & 1) != 0;
    room->clearViewportBackground = (flags & 2) != 0;
    room->clearDisplayBuffer = (flags & 4) == 0;
    room->formatVersion = static_cast<int16_t>(flags >> 16);
    if (g_FormatVersion >= 6) {
        room->physicsWorld = U32(r + 60) != 0;
        room->physicsGravityX = WholeGravity(F32(r + 80));
        room->physicsGravityY = WholeGravity(F32(r + 84));
        room->physicsPixToMeters = F32(r + 88);
    }

    uint32_t count = 0;
    if (!List(U32(r + 40), &count)) return Damaged(index, name, "background list");
    if (count != 0) {
        RaiseRuntimeError("Background found");
        return false;
    }

    const uint8_t* views = List(U32(r + 44), &count);
    if (!views) return Damaged(index, name, "view list");
    for (uint32_t k = 0; k < count && k < ROOM_VIEW_COUNT; ++k) {
        uint32_t at = U32(views + 4 * k);
        if (!Image_InRange(at, kViewRecordSize)) return Damaged(index, name, "view");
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
        view.followedObject = I32(v + 52);
    }

    uint32_t placedList = U32(r + 48);
    const uint8_t* placed = List(placedList, &count);
    if (!placed) return Damaged(index, name, "placed-instance list");
    // Every record is checked before any is rewritten, so a damaged list changes nothing.
    for (uint32_t k = 0; k < count; ++k)
        if (!Image_InRange(U32(placed + 4 * k), kPlacedRecordSize)) return Damaged(index, name, "placed instance");
    room->instances.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* p = g_GameData + U32(placed + 4 * k);
        PlacedInstance instance{static_cast<int32_t>(U32(p + 12)), I32(p + 8)};
        instance.x = I32(p);
        instance.y = I32(p + 4);
        instance.xscale = F32(p + 20);
        instance.yscale = F32(p + 24);
        instance.imageSpeed = F32(p + 28);
        instance.imageIndex = I32(p + 32);
        instance.colour = U32(p + 36);
        instance.angle = F32(p + 40);
        // Later builds read the code slots from the image, as every room build does.
        instance.creationCode = Code_Add(I32(p + 16), 0);
        instance.preCreationCode = Code_Add(I32(p + 44), 0);
        std::memcpy(p + 16, &instance.creationCode, 4);
        std::memcpy(p + 44, &instance.preCreationCode, 4);
        room->instances.push_back(instance);
    }
    if (count == 0) std::memset(g_GameData + record + 48, 0, 4);

    if (!List(U32(r + 52), &count)) return Damaged(index, name, "tile list");
    if (count != 0) {
        RaiseRuntimeError("Room tiles found\n");
        return false;
    }

    if (room->formatVersion >= 4) {
        const uint8_t* order = List(U32(r + 56), &count);
        if (!order) return Damaged(index, name, "creation order");
        room->creationOrder.reserve(count != 0 ? count : 256);
        for (uint32_t k = 0; k < count; ++k) room->creationOrder.push_back(I32(order + 4 * k));
    }
    // Layers (offset 92, from format 2) and sequences (offset 96, from format 3) are read by
    // the layer model, still to come.
    return true;
}

} // namespace

bool Room_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    if (length < 4) return Damaged(0, nullptr, "room count");
    uint32_t count = U32(payload);
    if (static_cast<uint64_t>(count) * 4 > length - 4) return Damaged(0, nullptr, "room offsets");
    g_RoomTable.clear();
    g_RoomTable.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = U32(payload + 4 + 4ull * i);
        RoomDefinition& room = g_RoomTable[i];
        if (record == 0) {
            room.present = false;
            continue;
        }
        if (!LoadRoom(i, record, &room)) return false;
    }
    return true;
}
