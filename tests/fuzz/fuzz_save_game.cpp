// libFuzzer target for saved games: any bytes queued with game_load_buffer into a small running
// game (two rooms, the second persistent and kept, instances on layers, a view with a camera, a
// global variable) are applied as the frame applies them. The load completes or stops at a
// section, raising at most a script error; either way the running room is whole afterwards: its
// instances are found by their ids, and the game saves and loads back once more. The normal test
// run replays the corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace {

// The game data stays loaded for the whole run; only the running state is rebuilt per input.
std::vector<uint8_t>& Image() {
    static std::vector<uint8_t> image;
    return image;
}

datafile::RoomLayer AssetLayer(const char* name, int32_t id, int32_t depth) {
    datafile::RoomLayer l;
    l.name = name;
    l.id = id;
    l.kind = datafile::LayerKind::Assets;
    l.depth = depth;
    return l;
}

void LoadGame() {
    MarkMainThread();
    MemoryManager_Startup();
    GCEnabled = false;
    GC_CreateGlobalObject(16);
    datafile::Writer w;
    w.header.roomOrder = {0, 1};
    datafile::RoomEntry first, second;
    first.name = "rm_first";
    first.layers = {AssetLayer("Assets", 12, 100)};
    second.name = "rm_second";
    second.persistent = true;
    second.layers = {AssetLayer("Far", 20, 50)};
    datafile::WriteRooms(w, {first, second});
    Image() = w.Build();
    PreScanGameData(Image().data(), static_cast<uint32_t>(Image().size()));
    GameData_SetImage(Image().data(), static_cast<uint32_t>(Image().size()));
    LoadGameData();
    Layer_InitPools();
    IO_CreateVirtualKeys();
    // The rooms point into the image: they go before it, when the process ends.
    std::atexit([] {
        Room_FreeAll();
        GameData_SetImage(nullptr, 0);
        IO_FreeVirtualKeys();
    });
}

void Place(float x, float y, const char* layer) {
    g_CurrentRoom->CreateInstanceOnLayer(x, y, Layer_FindByName(g_CurrentRoom, layer), g_InternalObjectIndex);
}

// Room 1 visited and kept, then room 0 running with three instances.
void StartRunning() {
    Run_StartRoom(1, true);
    Place(1, 2, "Far");
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    for (float x : {10.0f, 20.0f, 30.0f}) Place(x, x, "Assets");
    CViewCamera* camera = CViewCameraManager::CreateCamera();
    camera->SetViewX(16);
    g_CurrentRoom->views[0].cameraID = camera->GetId();
    RValue_AssignReal(GlobalObject->GetOrAddOwnMember(Variable_SlotForName("coins")), 3);
}

void StopRunning() {
    Game_ForgetPendingLoad();
    Run_ResetCarriedInstances(false);
    Run_FreeLiveRooms();
    Run_FreeCarriedInstances();
    InstanceMap_Clear();
    FreeAllBuffers();
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    g_NewRoomRequest = ROOM_REQUEST_NONE;
}

bool Apply(int32_t id) {
    if (!QueueGameLoadFromBuffer(id)) return false;
    try {
        return Game_ProcessPendingLoad();
    } catch (const VXKWLException&) {
        return false;
    }
}

void CheckRunningRoom() {
    if (!g_CurrentRoom) return;
    for (CInstance* i : g_CurrentRoom->active)
        if (i->id >= 0 && !InstanceMap_Find(i->id)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool loaded = (LoadGame(), true);
    (void)loaded;
    if (size > 1 << 20) return 0;
    StartRunning();
    // KW_SAVE_GAME_SEED=<file> writes this game's own save there: the corpus's first seed.
    if (const char* seed = std::getenv("KW_SAVE_GAME_SEED")) {
        int32_t id = CreateBuffer(1024, eBuffer_Grow, 1);
        if (SaveGameToBuffer(id)) {
            IBuffer* b = GetBufferByIndex(id);
            if (FILE* f = std::fopen(seed, "wb")) {
                std::fwrite(b->m_pData, 1, static_cast<size_t>(b->m_Position), f);
                std::fclose(f);
            }
        }
    }
    void* copy = MemoryManager_Alloc(size > 0 ? size : 1, __FILE__, __LINE__, true);
    if (size > 0) std::memcpy(copy, data, size);
    int32_t input = CreateBufferFromMemory(copy, static_cast<int32_t>(size), true, eBuffer_Fixed, 1);
    Apply(input);
    CheckRunningRoom();
    // What the load left saves and loads back.
    int32_t again = CreateBuffer(1024, eBuffer_Grow, 1);
    bool saved = false;
    try {
        saved = SaveGameToBuffer(again);
    } catch (const VXKWLException&) {
    }
    if (saved && g_CurrentRoom) {
        if (!Apply(again)) std::abort();
        CheckRunningRoom();
    }
    StopRunning();
    return 0;
}
