// Game and room flow: entering the main loop, starting and restarting the game, room changes,
// the instances carried from room to room, and ending the game.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Particle/Particle_Legacy.h"
#include "Files/Shader/Shader_EffectsManager.h"
#include "Files/Particle/Particle_System.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Files/Room/Room_AppSurface.h"
#include "Files/Room/Room_Main.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Support/Support_Timing.h"
#include "Files/UI/UI_Main.h"
#include "Win32/Kilnworks.h"

bool g_RoomStarted = false;

namespace {

std::vector<CRoom*> g_LiveRooms;

// Instances moving into the next room, with the name of the layer each was on.
struct Carried {
    CInstance* instance;
    std::string layer;
    bool hasLayer;
};
std::vector<Carried> g_Carried;

void FreeDeadInstances(bool flush = false) {
    if (g_CurrentRoom) g_CurrentRoom->RemoveDeadInstances(flush);
}

// The room's creation code runs with a new plain struct as self and other.
void RunRoomCreationCode(CCode* code) {
    // Errors in it are headed as room creation code (event type -2, no event, no object).
    struct RestoreEvent {
        int32_t type, number, object;
        ~RestoreEvent() { g_EventType = type, g_EventNumber = number, g_EventObject = object; }
    } restore{g_EventType, g_EventNumber, g_EventObject};
    g_EventType = -2, g_EventNumber = -1, g_EventObject = -1;
    RValue self;
    RValue_InitUndefined(&self);
    RValue_NewPlainStruct(&self);
    auto* object = reinterpret_cast<CInstance*>(self.obj);
    GC_AddToKeepAlive(self.obj);
    RValue result;
    RValue_InitUndefined(&result);
    Code_Execute(object, object, code, &result, 0);
    RValue_Release(&result);
    GC_RemoveFromKeepAlive(self.obj);
    RValue_Release(&self);
}

// A carried instance that no room holds goes: out of the id map, its object's lists and the
// keep-alive set (deleted at once while the collector is off).
void ReleaseLoose(CInstance* instance) {
    instance->Unlink();
    instance->objectDef = instance->previousObjectDef = nullptr;
    InstanceMap_Remove(instance);
    GC_RemoveFromKeepAlive(instance);
    if (!GCEnabled) delete instance;
}

// A placed instance's pre-create or creation code, with the instance as self and other.
void RunInstanceCode(CInstance* instance, CCode* code) {
    if (!code) return;
    RValue result;
    Code_Execute(instance, instance, code, &result, 0);
}

// A game ended by an error must not report success: status 1 unless a code was set already.
void EndAfterErrorExitCode(int32_t request) {
    if (request == ROOM_REQUEST_ERROR_END && g_ExitCode == 0) g_ExitCode = 1;
}

} // namespace

void InstanceMap_Add(CInstance* instance) { g_InstanceMap.Add(instance); }
void InstanceMap_Remove(CInstance* instance) { g_InstanceMap.Remove(instance->id, instance); }
CInstance* Run_CarriedInstance(int32_t k) { return g_Carried[static_cast<size_t>(k)].instance; }
CInstance* InstanceMap_Find(int32_t id) { return g_InstanceMap.Find(id); }
void InstanceMap_Clear() { g_InstanceMap.Clear(); }

void Run_Start() {
    if (!g_Running) {
        g_Running = true;
        Run_GameInit(false);
    }
    g_GamePaused = false;
    int64_t now = GetTimeMicroseconds();
    g_WorkBeginTime = now;
    g_SecondBeginTime = now;
    g_FPS = 0;
    g_FramesThisSecond = 0;
    ProcessMessages();
    g_OutputConsole.Output("**********************************.\n");
    g_OutputConsole.Output("Entering main loop.\n");
    g_OutputConsole.Output("**********************************.\n");
    g_LastFrameEndTime = GetTimeMicroseconds();
    if (!g_NoDebug) g_profiler.Init(g_ProfileDumpFile, g_ProfileDumpSeconds);
    if (Debug_IsWaitingForDebugger()) {
        g_GamePaused = true;
        g_DebugLink.paused = true;
        g_OutputConsole.Output("...Waiting for debugger to connect...\n");
    }
}

bool Run_GameInit(bool restart) {
    g_FirstRoomBuilt = false;
    g_EffectsManager.Init();
    g_OutputConsole.Output("Done g_EffectsManager.Init()\n");
    g_RenderStateManager.RestoreStates(false);
    g_RenderStateManager.SaveStates();
    g_OutputConsole.Output("Done RenderStateManager\n");
    ObjectLists_Build();
    g_OutputConsole.Output("Done ObjectLists\n");
    if (!Extension_Initialize()) return false;
    g_OutputConsole.Output("Done Extension_Initialize\n");
    if (restart) {
        UILayer_CreateAll();
    }
    if (g_LiveRooms.size() < g_RoomTable.size()) g_LiveRooms.resize(g_RoomTable.size(), nullptr);
    if (!g_Carried.empty()) {
        g_OutputConsole.Output("Doing Persistent Instances\n");
        // Dropped instances are deleted here, not left for a collection.
        for (Carried& c : g_Carried) {
            if (!restart || (c.instance->instanceFlags & INSTANCE_PERSISTENT)) {
                ReleaseLoose(c.instance);
                c.instance = nullptr;
            }
        }
        g_Carried.erase(std::remove_if(g_Carried.begin(), g_Carried.end(), [](const Carried& c) { return !c.instance; }),
                        g_Carried.end());
        g_OutputConsole.Output("Done Persistent Instances\n");
    }
    if (!restart) g_Carried.clear();
    if (!Debug_IsWaitingForDebugger()) {
        if (g_NewRoomRequest == ROOM_REQUEST_END || g_NewRoomRequest == ROOM_REQUEST_ERROR_END) {
            g_DebugConsole.Output("Game ended before loading first room\n");
            EndAfterErrorExitCode(g_NewRoomRequest);
            g_Running = false;
            return true;
        }
        if (g_NewRoomRequest == ROOM_REQUEST_NONE || g_NewRoomRequest == ROOM_REQUEST_RESTART)
            g_NewRoomRequest = Room_First();
        if (!Room_Exists(g_NewRoomRequest)) {
            // Nothing to enter: the game ends as when game_end runs before the first room.
            g_DebugConsole.Output("Unable to start the first room %d: the game has no such room\n", g_NewRoomRequest);
            g_NewRoomRequest = ROOM_REQUEST_NONE;
            g_Running = false;
            g_ExitCode = 1; // a game that cannot start must not report success
            return true;
        }
        g_OutputConsole.Output("About to startroom\n");
        Run_StartRoom(g_NewRoomRequest, true);
        if (g_NewRoomRequest >= 0 && Room_Exists(g_NewRoomRequest)) Run_RoomSwitch(g_NewRoomRequest);
    }
    return true;
}

bool Run_HandleRoomRequest() {
    int32_t request = g_NewRoomRequest;
    if (request == ROOM_REQUEST_NONE) return false;
    if (request == ROOM_REQUEST_END || request == ROOM_REQUEST_ERROR_END) {
        EndAfterErrorExitCode(request);
        g_Running = false;
        return true;
    }
    if (request == ROOM_REQUEST_RESTART) {
        RunTrace("restart");
        Run_EndGame();
        Gamepad_PostDiscoveryEvents();
        Debug_RearmBreakpoints();
        g_NewRoomRequest = ROOM_REQUEST_RESTART;
        Run_GameInit(true);
        return false;
    }
    if (request >= 0) {
        if (Room_Exists(request)) {
            Run_RoomSwitch(request);
        } else {
            g_NewRoomRequest = ROOM_REQUEST_NONE;
        }
        return false;
    }
    // -300 (a saved-game load: it is queued and read at the start of the next frame) and any
    // other value end the request, so that the next step is not stopped for nothing.
    g_NewRoomRequest = ROOM_REQUEST_NONE;
    return false;
}

void Run_RoomSwitch(int32_t index) {
    if (!g_NoDebug) Debug_AddEvent(2, "Room switch from %d to %d", g_CurrentRoomIndex, index);
    Run_EndRoom(false);
    Run_StartRoom(index, false);
}

void Run_EndRoom(bool gameEnding) {
    CRoom* room = g_CurrentRoom;
    if (!room) return;
    RunTrace("Run_EndRoom %d", g_CurrentRoomIndex);
    UpdateActiveLists();
    FreeDeadInstances(true);
    int32_t saved = g_NewRoomRequest;
    g_NewRoomRequest = ROOM_REQUEST_NONE;
    LayerEffects_CallMethod("room_end", nullptr, false);
    PerformEventAllInstances(7, 5);
    UpdateActiveLists();
    FreeDeadInstances(true);
    if (gameEnding) {
        PerformEventAllInstances(7, 3);
        room->RunGameEndCleanUp();
        UpdateActiveLists();
        FreeDeadInstances(true);
    }
    g_NewRoomRequest = saved;
    ParticleSystem_SaveLayers();
    IO_VirtualKeysDisableAll();
    Run_ResetCarriedInstances(true);
    Layer_DetachPendingLayers(room);
    Layer_DetachRoomInstances(room);
    CollisionTrees_Free();
    Instance_MarkSnapshotsStale();
    if (room->persistent) {
        // The room keeps its instances; they leave the object lists and the instance map
        // until the room is entered again.
        for (CInstance* i : room->active) {
            if (i->instanceFlags & 0x2100043u) continue;
            Object_RemoveInstance(i->objectDef, i);
            InstanceMap_Remove(i);
        }
        g_CurrentRoom = nullptr;
    } else {
        size_t index = static_cast<size_t>(g_CurrentRoomIndex);
        if (g_CurrentRoomIndex >= 0 && index < g_LiveRooms.size() && g_LiveRooms[index] == room) g_LiveRooms[index] = nullptr;
        delete room;
        g_CurrentRoom = nullptr;
    }
}

void Run_ResetCarriedInstances(bool atRoomEnd) {
    g_Carried.clear();
    g_Carried.reserve(10);
    CRoom* room = g_CurrentRoom;
    if (!room) return;
    for (CInstance* i : room->active) {
        bool ui = i->instanceFlags & INSTANCE_UI_SPACE;
        bool persistent = atRoomEnd && (i->instanceFlags & INSTANCE_PERSISTENT) &&
                          !(i->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING));
        if (ui || persistent) Run_CarryInstance(i);
    }
    for (CInstance* i : room->deactivated)
        if (i->instanceFlags & INSTANCE_UI_SPACE) Run_CarryInstance(i);
    // A kept room must not hold them: they travel on without it.
    if (room->persistent)
        for (const Carried& c : g_Carried) room->DetachCarriedInstance(c.instance, false);
    UpdateActiveLists();
    FreeDeadInstances(true);
}

void Run_CollectCarriedInstances() { Run_ResetCarriedInstances(true); }

void Run_CarryInstance(CInstance* instance) { g_Carried.push_back(Carried{instance, std::string(), false}); }

int32_t Run_CarriedCount() { return static_cast<int32_t>(g_Carried.size()); }

void Run_PlaceCarriedInstances() {
    CRoom* room = g_CurrentRoom;
    for (Carried& c : g_Carried) {
        CInstance* carried = c.instance;
        if (!(carried->instanceFlags & INSTANCE_DEACTIVATED)) Object_AddInstance(carried->objectDef, carried);
        carried->instanceFlags |= INSTANCE_BBOX_DIRTY;
        if ((carried->instanceFlags & INSTANCE_UI_SPACE) && (carried->instanceFlags & INSTANCE_DEACTIVATED))
            room->deactivated.Append(carried);
        else
            room->active.Append(carried);
        GC_AddToKeepAlive(carried);
        carried->instanceFlags &= ~INSTANCE_ON_LAYER;
        carried->layer = -1;
        Layer_PlaceInstance(room, carried);
        InstanceMap_Add(carried);
        carried->instanceFlags &= ~INSTANCE_IN_TREE;
        carried->instanceFlags |= INSTANCE_CARRIED_IN;
    }
    g_Carried.clear();
}

void Run_FreeCarriedInstances() {
    for (Carried& c : g_Carried)
        if (c.instance && c.instance->id != -1) ReleaseLoose(c.instance);
    g_Carried.clear();
}

void Run_StartRoom(int32_t index, bool first) {
    g_NewRoomRequest = ROOM_REQUEST_NONE;
    if (first) IO_ClearInputState();
    LegacyEffects_Clear();
    if (g_LiveRooms.size() < static_cast<size_t>(index) + 1) g_LiveRooms.resize(static_cast<size_t>(index) + 1, nullptr);
    g_CurrentRoomIndex = index;
    RunTrace("Run_StartRoom %d", index);
    bool built = false;
    if (CRoom* kept = g_LiveRooms[static_cast<size_t>(index)]) {
        g_CurrentRoom = kept;
        for (CInstance* i : kept->active) {
            if (i->instanceFlags & 0x2100043u) continue;
            Object_AddInstance(i->objectDef, i);
            InstanceMap_Add(i);
            i->instanceFlags &= ~INSTANCE_IN_TREE;
        }
        for (CInstance* i : kept->deactivated) i->instanceFlags &= ~INSTANCE_IN_TREE;
    } else {
        CRoom* source = Room_GetByIndex(index);
        if (!source) return;
        auto* room = new CRoom();
        g_LiveRooms[static_cast<size_t>(index)] = room;
        g_CurrentRoom = room;
        room->CloneFrom(source, false, true);
        RunTrace("Room_Build %d", index);
        built = true;
    }
    CRoom* room = g_CurrentRoom;
    Room_UpdateApplicationSurfaceSize();
    ParticleSystem_RestoreLayers();
    Layer_AttachPendingLayers(room);
    UILayer_LayoutAllForRoom();
    Run_PlaceCarriedInstances();
    Layer_SetupRoomElements(room);
    Collision_ResetTrees(true);
    for (int32_t id : room->creationOrder) {
        CInstance* i = InstanceMap_Find(id);
        if (!i) continue;
        if (i->instanceFlags & INSTANCE_CARRIED_IN) {
            i->instanceFlags &= ~INSTANCE_CARRIED_IN;
            continue;
        }
        if (i->instanceFlags & INSTANCE_DEAD) continue;
        // Once a room change is asked for, only instances that survive it run their codes.
        bool codes = g_NewRoomRequest == ROOM_REQUEST_NONE || room->persistent ||
                     (i->instanceFlags & (INSTANCE_PERSISTENT | INSTANCE_UI_SPACE)) != 0;
        PerformInstanceEvent(i, i, 14, 0);
        if (codes) RunInstanceCode(i, i->preCreateCode);
        i->instanceFlags |= INSTANCE_CREATED;
        PerformInstanceEvent(i, i, 0, 0);
        if (codes) RunInstanceCode(i, i->creationCode);
    }
    room->creationOrder.clear();
    room->creationOrder.shrink_to_fit();
    UpdateActiveLists();
    FreeDeadInstances();
    g_Carried.clear();
    if (first) {
        PerformEventAllInstances(7, 2);
        UpdateActiveLists();
        FreeDeadInstances();
    }
    if (built && room->creationCode) {
        RunTrace("room creation code %d", index);
        RunRoomCreationCode(room->creationCode);
    }
    PerformEventAllInstances(7, 4);
    LayerEffects_CallMethod("room_start", nullptr, false);
    UpdateActiveLists();
    FreeDeadInstances();
    g_RoomStarted = true;
}

CRoom* Run_GetLiveRoom(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_LiveRooms.size() ? g_LiveRooms[static_cast<size_t>(index)] : nullptr;
}

int32_t Run_LiveRoomCount() { return static_cast<int32_t>(g_LiveRooms.size()); }

void Run_SetLiveRoomCount(int32_t count) { g_LiveRooms.resize(static_cast<size_t>(std::max(count, 0)), nullptr); }

void Run_SetLiveRoom(int32_t index, CRoom* room) {
    if (index >= 0 && static_cast<size_t>(index) < g_LiveRooms.size()) g_LiveRooms[static_cast<size_t>(index)] = room;
}

void Run_FreeLiveRooms() {
    CRoom* current = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    bool currentKept = false;
    for (CRoom*& room : g_LiveRooms) {
        currentKept = currentKept || room == current;
        delete room;
        room = nullptr;
    }
    g_LiveRooms.clear();
    if (!currentKept) delete current;
}

void Run_EndGame() {
    RunTrace("Run_EndGame");
    UILayer_DestroyAll();
    Run_EndRoom(true);
    Run_FreeLiveRooms();
    g_CurrentRoomIndex = -1;
    Draw_ResetTextState();
    if (Extension_Finalize()) {
        Audio_SoundStopAll(1);
        g_RenderStateManager.RestoreStates(false);
        g_EffectsManager.Cleanup();
        TimeSource_DestroyCallLaterSources();
        GC_Collect(4);
    }
}

