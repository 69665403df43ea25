#include "Files/Rollback/Rollback_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Math.h"
#include "Files/Object/Object_Main.h"
#include "Files/Rollback/Rollback_Dangling.h"
#include "Files/Rollback/Rollback_Input.h"
#include "Files/Rollback/Rollback_Listener.h"
#include "Files/Rollback/Rollback_Session.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_RollbackSeam.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"

const char* const kRollbackDefaultApiHost = "localhost";

RollbackState g_Rollback;

// The managed-object lock: a count and its reason, read by instance creation, destruction and
// change (and, through the variable layer's pair, by variable writes).
namespace {
constexpr size_t kReasonBytes = 60;
char g_ManagedLockReason[kReasonBytes] = "No error";
constexpr int32_t kEventOther = 7;
constexpr int32_t kEventRollbackStart = 77;
} // namespace
int32_t g_ManagedObjectGuard = 0;
const char* g_ManagedObjectReason = g_ManagedLockReason;

void Rollback_SetActive(bool active) { ManagedObjectsActive = active; }

void Rollback_LockManaged(const char* reason) {
    std::snprintf(g_ManagedLockReason, kReasonBytes, "%s", reason);
    g_ManagedObjectReason = g_ManagedLockReason;
    ManagedReadOnlyReason = g_ManagedLockReason;
    ++g_ManagedObjectGuard;
    ++ManagedReadOnlyDepth;
}

void Rollback_UnlockManaged() {
    --g_ManagedObjectGuard;
    --ManagedReadOnlyDepth;
}

namespace {

// Raised for the length of a step or draw, lowered also when a script error unwinds it.
struct ManagedLock {
    explicit ManagedLock(const char* reason) { Rollback_LockManaged(reason); }
    ~ManagedLock() { Rollback_UnlockManaged(); }
    ManagedLock(const ManagedLock&) = delete;
    ManagedLock& operator=(const ManagedLock&) = delete;
};

void HoldEventParam(VXObjectBase* param) {
    if (g_Rollback.eventParam == param) return;
    if (g_Rollback.eventParam) GC_RemoveFromKeepAlive(g_Rollback.eventParam);
    g_Rollback.eventParam = param;
    if (param) GC_AddToKeepAlive(param);
}

bool RoomChangePending() { return g_NewRoomRequest != ROOM_REQUEST_NONE; }

// Sessions replaced by a second rollback_create_game: a step may make that call while the old
// session's backend is still running the frame below it, so they go at the next frame start.
std::vector<RollbackSession*> g_RetiredSessions;

void DeleteRetiredSessions() {
    for (RollbackSession* session : g_RetiredSessions) delete session;
    g_RetiredSessions.clear();
}

// A new session handle in place of the one there is.
void NewSession() {
    if (g_Rollback.session) g_RetiredSessions.push_back(g_Rollback.session);
    g_Rollback.session = RollbackSession::Create();
}

void SetSeedLocked(bool locked) { RandomSeedReadOnly = locked ? 1 : 0; }

void Reset() {
    g_DebugConsole.Output("Resetting the game state\n");
    RollbackState& s = g_Rollback;
    DeleteRetiredSessions();
    delete s.session;
    s.session = nullptr;
    s.needPlayers = true;
    s.startEventSent = false;
    s.sessionDefined = false;
    s.resetRequested = false;
    s.connected = false;
    s.gameRunning = false;
    s.lateJoin = false;
    s.numPlayers = 0;
    s.playerObjects.clear();
    s.playerInfo.clear();
    s.localPlayer = -1;
    s.seed = 0;
    s.sessionType = ROLLBACK_NO_SESSION;
    s.currentFrame = 0;
    s.eventId = 0;
    HoldEventParam(nullptr);
    s.usePlayerPrefs = false;
    s.defaultPrefs = RollbackPrefsRecord{};
    s.playerPrefs.clear();
    Run_SetFrameOverride(nullptr);
    Rollback_SetRunning(false);
    RollbackInput_Reset();
}

void AddPlayersDefaultPrefs(int32_t player, bool syncTest) {
    RollbackState& s = g_Rollback;
    if (!s.defaultPrefs.present) return;
    Backend* backend = s.session->GetBackend();
    RollbackResult r = syncTest ? backend->SetPlayerPrefs(s.defaultPrefs.data, s.defaultPrefs.size, player)
                                : backend->SetLocalPrefs(s.defaultPrefs.data, s.defaultPrefs.size);
    if (r != Success) RaiseRuntimeError("rollback_create_game failed to set the default player preferences.");
}

} // namespace

std::string GetCommandLineValue(const char* key) {
    size_t keyLength = std::strlen(key);
    int32_t count = GetParameterCount();
    for (int32_t i = 1; i < count; ++i) {
        char* text = GetParameterString(i);
        if (!text) continue;
        std::string argument(text);
        MemoryManager_Free(text);
        if (argument.compare(0, keyLength, key) != 0) continue;
        size_t equals = argument.find('=');
        if (equals == std::string::npos) continue;
        return argument.substr(equals + 1);
    }
    return {};
}

void Rollback_DisplayEvent(const char*) {}

void Rollback_PerformEvent(int32_t number, int64_t eventId, RValue* param) {
    g_Rollback.eventId = eventId;
    HoldEventParam(param && RValue_Kind(param) == VALUE_OBJECT ? param->obj : nullptr);
    PerformEventAllInstances(kEventOther, number);
}

void Rollback_PerformStartEvent(bool firstStart, bool lateJoin) {
    RValue param;
    param.flags = 0;
    RValue_InitUndefined(&param);
    VXObjectBase* s = Rollback_NewStruct(&param);
    s->AddNamedReal("num_players", g_Rollback.numPlayers, MEMBER_ATTRIBUTES_DATA);
    s->AddNamedReal("player_id", g_Rollback.localPlayer, MEMBER_ATTRIBUTES_DATA);
    s->AddNamedBool("first_start", firstStart, MEMBER_ATTRIBUTES_DATA);
    s->AddNamedBool("late_join", lateJoin, MEMBER_ATTRIBUTES_DATA);
    Rollback_PerformEvent(kEventRollbackStart, 0, &param);
    RValue_Release(&param);
}

void Rollback_CreateGame(CInstance* self, int argc, RValue* args) {
    RollbackState& s = g_Rollback;
    Rollback_SetActive(true);
    Collision_SetRollbackMode();
    s.sessionDefined = true;
    SetSeedLocked(true);
    if (self && self->m_objectKind == OBJECT_KIND_INSTANCE && !(self->instanceFlags & INSTANCE_MANAGED))
        g_DebugConsole.Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    std::string host = GetCommandLineValue("api_env");
    if (!host.empty()) s.apiHost = host;
    int32_t players = argc > 0 ? Arg_GetInt32(args, 0) : 0;
    if (players < 1 || players > 4) {
        RaiseRuntimeError("rollback_create_game, number of players set to %d but must be in the range 1 to 4.",
                          players);
        return;
    }
    s.numPlayers = players;
    if (argc < 2 || Arg_GetBool(args, 1)) s.sessionType = ROLLBACK_SYNC_TEST;
    else s.sessionType = players == 1 ? ROLLBACK_SINGLE_PLAYER : ROLLBACK_MULTIPLAYER;
    if (argc > 2) (void)Arg_GetString(args, 2);
    RollbackInput_SetDefaultDefinition();
    // A session carries at most 30 bytes of one player's input.
    if (!RollbackInput_CheckSize()) return;

    if (s.sessionType == ROLLBACK_SYNC_TEST) {
        g_DebugConsole.Output("Starting in local synctest mode, all events will fire twice.\n");
        if (s.displayEvents) Rollback_DisplayEvent("Starting in local synctest mode, all events will fire twice.");
        NewSession();
        s.session->StartSyncTest(Rollback_GetListener(), players, RollbackInput_GetInputSize(), s.manualStart,
                                 s.usePlayerPrefs);
        s.session->GetBackend()->SetRandomInput(s.useRandomInput);
        Run_SetFrameOverride(Rollback_Frame);
        Rollback_SetRunning(true);
        s.localPlayer = 0;
        for (int32_t i = 0; i < players; ++i) {
            Rollback_AddPlayerInfo(i, i != 0);
            int32_t handle = -1;
            s.session->GetBackend()->AddPlayer({i == 0 ? 0 : 1, i + 1}, &handle);
            AddPlayersDefaultPrefs(i, true);
        }
    } else if (s.sessionType == ROLLBACK_SINGLE_PLAYER) {
        g_DebugConsole.Output("Starting in single player mode.\n");
        if (s.displayEvents) Rollback_DisplayEvent("Starting in single player mode.");
        NewSession();
        s.session->StartSinglePlayer(Rollback_GetListener(), s.manualStart, s.usePlayerPrefs);
        Run_SetFrameOverride(Rollback_Frame);
        s.localPlayer = 0;
        Rollback_AddPlayerInfo(0, false);
        int32_t handle = -1;
        s.session->GetBackend()->AddPlayer({0, 1}, &handle);
        AddPlayersDefaultPrefs(0, false);
    } else {
        RaiseRuntimeError("Multiplayer rollback is only supported in the haldengx target.");
    }
}

bool Rollback_JoinGame() {
    Rollback_SetActive(true);
    Collision_SetRollbackMode();
    g_Rollback.sessionDefined = true;
    SetSeedLocked(true);
    g_DebugConsole.Output("Warning: You can only join multiplayer games in the haldengx target.\n");
    return false;
}

void Rollback_LeaveGame() {
    Rollback_SetActive(false);
    Collision_ClearRollbackMode();
    Rollback_RequestReset();
}

void Rollback_RequestReset() {
    g_Rollback.resetRequested = true;
    g_Rollback.gameRunning = false;
}

void Rollback_Frame(RunFrameState*) {
    RollbackState& s = g_Rollback;
    DeleteRetiredSessions();
    if (s.resetRequested) {
        Reset();
        return;
    }
    if (!s.session) return;
    // The game's own random stream runs during steps; everything else draws from the outside
    // one.
    RandomState outside;
    Random_SaveState(&outside);
    Random_RestoreState(&s.gameRandom);
    SetSeedLocked(true);
    Run_GCStep();
    s.session->Poll();
    bool skip = false;
    if (s.waitUntil > 0) {
        if (GetTimeMicroseconds() < s.waitUntil) skip = true;
        else s.waitUntil = 0;
    }
    if (!skip) {
        Run_IOStep();
        bool roomChanged = false;
        if (!s.gameRunning) {
            ManagedLock lock("Managed object can't be changed before the game has started");
            Run_StepOnce();
        } else {
            if (!s.startEventSent) {
                s.startEventSent = true;
                Rollback_PerformStartEvent(true, s.lateJoin);
                roomChanged = RoomChangePending();
            }
            if (!roomChanged) {
                if (s.needPlayers) {
                    s.needPlayers = false;
                    Rollback_CheckDanglingReferences();
                    if (!s.lateJoin) Rollback_CreatePlayerObjects();
                }
                if (s.localPlayer == -1) {
                    Rollback_RunFrame();
                } else if (s.session) {
                    InputBlock* local = RollbackInput_PackLocal();
                    if (s.session->AddLocalInput(s.localPlayer, local->Data(), static_cast<int32_t>(local->Size())) ==
                        Success)
                        Rollback_RunFrame();
                }
            }
        }
        // Draw, on the outside stream, with managed instances locked.
        Random_SaveState(&s.gameRandom);
        Random_RestoreState(&outside);
        SetSeedLocked(false);
        {
            ManagedLock lock("Managed object can't be changed during the draw event");
            Run_Draw();
        }
        Random_SaveState(&outside);
        Random_RestoreState(&s.gameRandom);
        SetSeedLocked(true);
    }
    Run_GCCollect();
    Random_SaveState(&s.gameRandom);
    SetSeedLocked(false);
    Random_RestoreState(&outside);
}

bool Rollback_RunFrame() {
    RollbackState& s = g_Rollback;
    if (!s.session) return false;
    InputBlock* inputs = RollbackInput_NewInputs();
    int32_t disconnectFlags = 0;
    if (s.session->GetFrameInputs(inputs->Data(), static_cast<int32_t>(inputs->Size()), &disconnectFlags) != Success)
        return false;
    RollbackInput_AdvanceFrame();
    Run_StepOnce();
    if (s.resetRequested) return false;
    if (RoomChangePending()) {
        int32_t room = g_NewRoomRequest;
        if (s.session->SetSyncFrame(true) != Success) {
            g_DebugConsole.Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                                  static_cast<long>(s.currentFrame), room);
            g_NewRoomRequest = ROOM_REQUEST_NONE;
            return false;
        }
        g_DebugConsole.Output("Success sync_on_frame: %ld, change room to %d.\n", static_cast<long>(s.currentFrame),
                              room);
    }
    ++s.currentFrame;
    Rollback_SetFrame(s.currentFrame);
    Rollback_SetConfirmedFrame(s.session->GetConfirmedFrame());
    if (RoomChangePending()) {
        if (Run_HandleRoomRequest()) return false;
        Rollback_CheckDanglingReferences();
        Rollback_CreatePlayerObjects();
        Rollback_PerformStartEvent(false, false);
    }
    if (!s.session) return false;
    s.session->AdvanceFrame();
    return true;
}

void Rollback_ResetAllForTests() {
    DeleteRetiredSessions();
    delete g_Rollback.session;
    g_Rollback.session = nullptr;
    HoldEventParam(nullptr);
    g_Rollback = RollbackState{};
    Rollback_SetActive(false);
    g_ManagedObjectGuard = 0;
    ManagedReadOnlyDepth = 0;
    std::snprintf(g_ManagedLockReason, kReasonBytes, "No error");
    SetSeedLocked(false);
    Run_SetFrameOverride(nullptr);
    Rollback_SetRunning(false);
    Rollback_SetFrame(0);
    Rollback_SetConfirmedFrame(0);
}
