#pragma once
// The small running game of the rollback fuzz targets: two managed objects, one room with an
// asset layer, and three managed instances whose members hold a struct, an array and
// references to each other. Loaded once per process; the room is rebuilt for every input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace rollback_fuzz {

inline std::vector<uint8_t>& Image() {
    static std::vector<uint8_t> image;
    return image;
}

inline void LoadGame() {
    MarkMainThread();
    MemoryManager_Startup();
    GCEnabled = false;
    GC_CreateGlobalObject(16);
    datafile::Writer w;
    w.header.roomOrder = {0};
    datafile::Writer::ObjectEntry player, shot;
    player.name = "o_player";
    player.managed = true;
    player.persistent = true;
    shot.name = "o_shot";
    shot.managed = true;
    w.Objects({player, shot});
    datafile::RoomEntry room;
    room.name = "rm_arena";
    datafile::RoomLayer layer;
    layer.name = "Instances";
    layer.id = 7;
    layer.kind = datafile::LayerKind::Instances;
    layer.depth = 0;
    room.layers = {layer};
    datafile::WriteRooms(w, {room});
    Image() = w.Build();
    PreScanGameData(Image().data(), static_cast<uint32_t>(Image().size()));
    GameData_SetImage(Image().data(), static_cast<uint32_t>(Image().size()));
    LoadGameData();
    Layer_InitPools();
    std::atexit([] {
        Room_FreeAll();
        g_AnimCurveManager.FreeAll();
        GameData_SetImage(nullptr, 0);
    });
}

// A running room of its own (no room start: nothing but the instances matters here).
inline void StartRunning() {
    Room_SetLastInstanceId(99999);
    g_CurrentRoom = new CRoom();
    g_CurrentRoomIndex = 0;
    CRoomLayer* layer = Layer_Create(g_CurrentRoom, 0, "Instances", LAYER_KIND_ROOM);
    CInstance* made[3];
    for (int32_t k = 0; k < 3; ++k)
        made[k] = g_CurrentRoom->CreateInstanceOnLayer(10.0f * k, 5, layer, k == 0 ? 0 : 1);
    RValue s;
    s.flags = 0;
    RValue_InitUndefined(&s);
    RValue_NewPlainStruct(&s);
    s.obj->AddNamedReal("hp", 3, 0);
    made[0]->AddNamedObject("stats", s.obj, 0);
    made[1]->AddNamedObject("owner", made[0], 0);
    RValue ref;
    ref.flags = 0;
    ref.kind = VALUE_REF;
    ref.v64 = Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(made[2]->id));
    made[0]->AddNamedValue("target", &ref, 0);
    RValue* list = VXObjectBase_GetOrAddNamedMember(made[2], "trail");
    RValueArray* array = RValue_MakeNewArray(list);
    RValueArray_Reserve(array, 2);
    array->length = 2;
    RValue_InitReal(&array->items[0], 1);
    RValue_InitString(&array->items[1], "two");
}

inline void StopRunning() {
    delete g_CurrentRoom;
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    InstanceMap_Clear();
    FreeAllBuffers();
    g_AnimCurveManager.FreeAll();
    g_PendingDestroyCount = 0;
    g_DeferredDestroyCount = 0;
    // Every object the input made goes (the collector is off), so runs do not pile up memory.
    GCObjectTable::FreeAll();
    GC_CreateGlobalObject(16);
}

// The ids of the room's managed instances in list order.
inline std::vector<int32_t> ManagedIds() {
    std::vector<int32_t> ids;
    for (CInstance* i : g_CurrentRoom->active)
        if (i->instanceFlags & INSTANCE_MANAGED) ids.push_back(i->id);
    return ids;
}

// Every instance of the running room is still found by its id.
inline void CheckRunningRoom() {
    if (!g_CurrentRoom) return;
    for (CInstance* i : g_CurrentRoom->active)
        if (i->id >= 0 && !InstanceMap_Find(i->id)) std::abort();
}

} // namespace rollback_fuzz
