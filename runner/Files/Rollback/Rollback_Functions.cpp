// The rollback built-ins and read-only variables, and the preferences records.
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Rollback/Rollback_Input.h"
#include "Files/Rollback/Rollback_Listener.h"
#include "Files/Rollback/Rollback_Main.h"
#include "Files/Rollback/Rollback_Prefs.h"
#include "Files/Rollback/Rollback_Session.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// A buffer of the table for the length of a scope, destroyed also when a script error unwinds it.
struct ScopedBuffer {
    int32_t id;
    ScopedBuffer(int32_t size, int32_t kind) : id(CreateBuffer(size, kind, 1)) {}
    ~ScopedBuffer() {
        if (id >= 0) DestroyBuffer(id);
    }
    ScopedBuffer(const ScopedBuffer&) = delete;
    ScopedBuffer& operator=(const ScopedBuffer&) = delete;
    IBuffer* Get() const { return id >= 0 ? GetBufferByIndex(id) : nullptr; }
};

// The configuration built-ins refuse to run once a game is created or joined.
bool Before(const char* name) {
    if (!g_Rollback.sessionDefined) return true;
    RaiseRuntimeError("%s must be called before rollback_create_game and rollback_join_game.", name);
    return false;
}

bool MultiplayerNotConnected() {
    return g_Rollback.sessionType == ROLLBACK_MULTIPLAYER && !g_Rollback.connected;
}

void ReturnBoolean(RValue& result, bool value) {
    RValue_Release(&result);
    RValue_InitBool(&result, value ? 1 : 0);
}

// The player a reading built-in means: its argument, or the calling instance's player_id.
int32_t PlayerArgument(CInstance* self, int argc, RValue* args, const char* function) {
    if (argc > 0) return Arg_GetInt32(args, 0);
    RValue* id = self ? VXObjectBase_FindNamedMember(self, "player_id") : nullptr;
    if (!id || RValue_Kind(id) == VALUE_UNSET) {
        RaiseRuntimeError("Could not find player_id on this instance, you need to pass it in to %s().", function);
        return 0;
    }
    return Arg_GetInt32(id, 0);
}

KW_BUILTIN(F_rollback_use_manual_start) {
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    if (Before("rollback_use_manual_start")) g_Rollback.manualStart = true;
}

bool g_LateJoinRequested = false;

KW_BUILTIN(F_rollback_use_late_join) {
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    // Recorded only: the session types of this target never join late.
    if (Before("rollback_use_late_join")) g_LateJoinRequested = true;
}

KW_BUILTIN(F_rollback_chat) {
    (void)self, (void)other, (void)result;
    if (MultiplayerNotConnected()) {
        RaiseRuntimeError("Could not call rollback_chat before fully connected to the game. Try waiting for the "
                          "rollback_game_info event.");
        return;
    }
    if (argc > 0) (void)Arg_GetString(args, 0);
    if (argc > 1) (void)Arg_GetInt32(args, 1);
}

KW_BUILTIN(F_rollback_use_player_prefs) {
    (void)self, (void)other, (void)result;
    if (!Before("rollback_use_player_prefs")) return;
    g_Rollback.usePlayerPrefs = true;
    if (argc > 0) RollbackPrefs_FromStruct(&args[0], &g_Rollback.defaultPrefs);
}

KW_BUILTIN(F_rollback_set_player_prefs) {
    (void)self, (void)other, (void)result;
    RollbackState& s = g_Rollback;
    if (!s.usePlayerPrefs) {
        RaiseRuntimeError("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
        return;
    }
    if (s.gameRunning) {
        RaiseRuntimeError("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    RollbackPrefsRecord record;
    RValue undefined;
    undefined.flags = 0;
    RValue_InitUndefined(&undefined);
    RollbackPrefs_FromStruct(argc > 0 ? &args[0] : &undefined, &record);
    if (!s.session || MultiplayerNotConnected()) {
        s.defaultPrefs = record;
        return;
    }
    if (s.session->SetLocalPrefs(record.data, record.size) != Success)
        RaiseRuntimeError("rollback_set_player_prefs failed to set the preferences.");
}

KW_BUILTIN(F_rollback_get_player_prefs) {
    (void)self, (void)other;
    RollbackState& s = g_Rollback;
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    if (!s.usePlayerPrefs) {
        RaiseRuntimeError("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
        return;
    }
    int32_t player = argc > 0 ? Arg_GetInt32(args, 0) : s.localPlayer;
    if (MultiplayerNotConnected() && player == s.localPlayer && s.defaultPrefs.present) {
        RollbackPrefs_ToStruct(s.defaultPrefs, &result);
        return;
    }
    auto found = s.playerPrefs.find(player);
    if (found != s.playerPrefs.end() && found->second.present) RollbackPrefs_ToStruct(found->second, &result);
}

KW_BUILTIN(F_rollback_define_player) {
    (void)self, (void)other, (void)result;
    RollbackState& s = g_Rollback;
    int32_t object = Arg_GetInt32(args, 0);
    if (s.sessionDefined && object != s.playerObject) {
        RaiseRuntimeError("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
        return;
    }
    if (argc > 1 && RValue_Kind(&args[1]) == VALUE_STRING) s.playerLayer = RValue_StringOrEmpty(&args[1]);
    s.playerObject = object;
}

KW_BUILTIN(F_rollback_define_input) {
    (void)self, (void)other, (void)result;
    if (!Before("rollback_define_input")) return;
    if (VXObjectBase* definition = argc > 0 ? RValue_GetInstance(&args[0]) : nullptr) RollbackInput_Define(definition);
}

KW_BUILTIN(F_rollback_define_mock_input) {
    (void)self, (void)other, (void)result;
    if (!Before("rollback_define_mock_input")) return;
    if (VXObjectBase* definition = argc > 1 ? RValue_GetInstance(&args[1]) : nullptr)
        RollbackInput_DefineMock(static_cast<int32_t>(std::trunc(Arg_GetReal(args, 0))), definition);
}

KW_BUILTIN(F_rollback_define_input_frame_delay) {
    (void)self, (void)other, (void)argc, (void)result;
    g_Rollback.inputDelay = Arg_GetInt32(args, 0);
    if (g_Rollback.session) g_Rollback.session->SetInputDelay(g_Rollback.inputDelay);
}

KW_BUILTIN(F_rollback_define_extra_network_latency) {
    (void)self, (void)other, (void)argc, (void)result;
    g_Rollback.extraLatency = Arg_GetInt32(args, 0);
    if (g_Rollback.session) g_Rollback.session->SetExtraLatency(g_Rollback.extraLatency);
}

KW_BUILTIN(F_rollback_create_game) {
    (void)other, (void)result;
    Rollback_CreateGame(self, argc, args);
}

KW_BUILTIN(F_rollback_join_game) {
    (void)self, (void)other, (void)argc, (void)args;
    ReturnBoolean(result, Rollback_JoinGame());
}

KW_BUILTIN(F_rollback_start_game) {
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    if (g_Rollback.session && !g_Rollback.gameRunning && g_Rollback.session->GetBackend())
        g_Rollback.session->GetBackend()->StartGame();
}

KW_BUILTIN(F_rollback_leave_game) {
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    Rollback_LeaveGame();
}

KW_BUILTIN(F_rollback_get_input) {
    (void)other;
    RValue_Release(&result);
    RValue_InitObject(&result, nullptr);
    if (!g_Rollback.gameRunning)
        RaiseRuntimeError("Do not read player input before the game has started. Call to rollback_get_input().");
    int32_t player = PlayerArgument(self, argc, args, "rollback_get_input");
    VXObjectBase* input = RollbackInput_GetPlayerInput(player, g_Rollback.sessionType == ROLLBACK_SYNC_TEST);
    RValue_AssignObject(&result, input);
}

KW_BUILTIN(F_rollback_get_info) {
    (void)other;
    RValue_Release(&result);
    RValue_InitObject(&result, nullptr);
    if (!g_Rollback.gameRunning)
        RaiseRuntimeError("Do not read player info before the game has started. Call to rollback_get_info().");
    int32_t player = PlayerArgument(self, argc, args, "rollback_get_info");
    Rollback_GetPlayerInfoStruct(player, &result);
}

KW_BUILTIN(F_rollback_use_random_input) {
    (void)self, (void)other, (void)argc, (void)result;
    g_Rollback.useRandomInput = Arg_GetBool(args, 0);
    if (g_Rollback.session) g_Rollback.session->SetRandomInput(g_Rollback.useRandomInput);
}

KW_BUILTIN(F_rollback_display_events) {
    (void)self, (void)other, (void)result;
    g_Rollback.displayEvents = argc > 0 ? Arg_GetBool(args, 0) : true;
}

KW_BUILTIN(F_rollback_sync_on_frame) {
    (void)self, (void)other, (void)argc, (void)args;
    bool synced = g_Rollback.session && g_Rollback.session->SetSyncFrame(false) == Success;
    ReturnBoolean(result, synced);
}

bool Get_rollback_current_frame(CInstance*, int32_t, RValue* out) {
    RValue_InitInt64(out, g_Rollback.currentFrame);
    return true;
}
bool Get_rollback_confirmed_frame(CInstance*, int32_t, RValue* out) {
    RValue_InitInt64(out, g_Rollback.session ? static_cast<int64_t>(g_Rollback.session->GetConfirmedFrame()) : -1);
    return true;
}
bool Get_rollback_event_id(CInstance*, int32_t, RValue* out) {
    RValue_InitInt64(out, g_Rollback.eventId);
    return true;
}
bool Get_rollback_event_param(CInstance*, int32_t, RValue* out) {
    RValue_InitObject(out, g_Rollback.eventParam);
    return true;
}
bool Get_rollback_game_running(CInstance*, int32_t, RValue* out) {
    RValue_InitBool(out, g_Rollback.gameRunning ? 1 : 0);
    return true;
}
bool Get_rollback_api_server(CInstance*, int32_t, RValue* out) {
    std::string host = GetCommandLineValue("api_env");
    RValue_SetString(out, ("https://" + (host.empty() ? g_Rollback.apiHost : host)).c_str());
    return true;
}

} // namespace

void RollbackPrefs_FromStruct(const RValue* value, RollbackPrefsRecord* record) {
    ScopedBuffer temp(64, eBuffer_Grow);
    IBuffer* buffer = temp.Get();
    if (!buffer) return;
    RollbackStateWriter writer;
    writer.WriteValue(buffer, nullptr, value);
    if (writer.Failed()) return;
    auto size = static_cast<uint32_t>(buffer->m_Position);
    *record = RollbackPrefsRecord{};
    record->size = size;
    record->present = true;
    if (size <= kRollbackPrefsDataBytes) std::memcpy(record->data, buffer->m_pData, size);
}

void RollbackPrefs_ToStruct(const RollbackPrefsRecord& record, RValue* out) {
    RValue_Release(out);
    RValue_InitUndefined(out);
    if (!record.present || record.size == 0 || record.size > kRollbackPrefsDataBytes) return;
    ScopedBuffer temp(static_cast<int32_t>(record.size), eBuffer_Fixed);
    IBuffer* buffer = temp.Get();
    if (!buffer) return;
    std::memcpy(buffer->m_pData, record.data, record.size);
    buffer->m_UsedSize = static_cast<int32_t>(record.size);
    buffer->Seek(0, 0);
    RollbackStateReader reader;
    reader.ReadValue(buffer, nullptr, nullptr, out);
}

void Rollback_GetPlayerInfoStruct(int32_t player, RValue* out) {
    RollbackState& s = g_Rollback;
    VXObjectBase* info = Rollback_NewStruct(out);
    if (player < 0 || player >= s.numPlayers) {
        RaiseRuntimeError("Info player_id %d is out of range.", player);
        return;
    }
    auto found = s.playerInfo.find(player);
    if (found != s.playerInfo.end()) {
        const RollbackPlayerInfo& entry = found->second;
        info->AddNamedString("player_name", entry.name.c_str(), MEMBER_ATTRIBUTES_DATA);
        info->AddNamedString("player_avatar_url", entry.avatarUrl.c_str(), MEMBER_ATTRIBUTES_DATA);
        info->AddNamedReal("player_avatar_sprite", entry.avatarSprite, MEMBER_ATTRIBUTES_DATA);
        info->AddNamedString("player_type", entry.guest ? "Guest" : "User", MEMBER_ATTRIBUTES_DATA);
        info->AddNamedString("player_user_id", entry.userId.c_str(), MEMBER_ATTRIBUTES_DATA);
    } else if (s.numPlayers == 1 || s.sessionType == ROLLBACK_SYNC_TEST) {
        info->AddNamedString("player_name", ("local player " + std::to_string(player)).c_str(), MEMBER_ATTRIBUTES_DATA);
    } else {
        RaiseRuntimeError("Failed to get user info for player_id %d.", player);
    }
}

void Rollback_RegisterFunctions() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int32_t arguments;
    };
    static const Row rows[] = {
        {"rollback_use_manual_start", F_rollback_use_manual_start, 0},
        {"rollback_use_late_join", F_rollback_use_late_join, 0},
        {"rollback_chat", F_rollback_chat, 2},
        {"rollback_use_player_prefs", F_rollback_use_player_prefs, 1},
        {"rollback_set_player_prefs", F_rollback_set_player_prefs, 1},
        {"rollback_get_player_prefs", F_rollback_get_player_prefs, 1},
        {"rollback_define_player", F_rollback_define_player, 1},
        {"rollback_define_input", F_rollback_define_input, 1},
        {"rollback_define_mock_input", F_rollback_define_mock_input, 1},
        {"rollback_define_input_frame_delay", F_rollback_define_input_frame_delay, 1},
        {"rollback_define_extra_network_latency", F_rollback_define_extra_network_latency, 1},
        {"rollback_create_game", F_rollback_create_game, 1},
        {"rollback_join_game", F_rollback_join_game, 1},
        {"rollback_start_game", F_rollback_start_game, 1},
        {"rollback_leave_game", F_rollback_leave_game, 1},
        {"rollback_get_input", F_rollback_get_input, 1},
        {"rollback_get_info", F_rollback_get_info, 1},
        {"rollback_use_random_input", F_rollback_use_random_input, 1},
        {"rollback_display_events", F_rollback_display_events, 1},
        {"rollback_sync_on_frame", F_rollback_sync_on_frame, 1},
    };
    static_assert(sizeof rows / sizeof rows[0] == 20, "20 rollback built-ins");
    // Registered once per process, however often the registration step runs.
    int32_t id = -1;
    if (Function_Find(rows[0].name, &id)) return;
    for (const Row& r : rows) Function_Add(r.name, r.function, r.arguments, false);
}

void Rollback_RegisterVariables() {
    BuiltinVariable_Add("rollback_current_frame", Get_rollback_current_frame, nullptr);
    BuiltinVariable_Add("rollback_confirmed_frame", Get_rollback_confirmed_frame, nullptr);
    BuiltinVariable_Add("rollback_event_id", Get_rollback_event_id, nullptr);
    BuiltinVariable_Add("rollback_event_param", Get_rollback_event_param, nullptr);
    BuiltinVariable_Add("rollback_game_running", Get_rollback_game_running, nullptr);
    BuiltinVariable_Add("rollback_api_server", Get_rollback_api_server, nullptr);
}

// The global variables' registrar calls this one after the system information's.
void BuiltinVariables_RegisterRollback() { Rollback_RegisterVariables(); }
