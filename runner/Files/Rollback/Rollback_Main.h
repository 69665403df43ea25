#pragma once
// The rollback layer's module state, the creation, joining, leaving and reset of a rollback
// game, and the frame driver that replaces the runner's frame while a game exists. Main thread
// only.
#include <cstdint>
#include <map>
#include <string>

#include "Files/Base/Common.h"

class CInstance;
class RollbackSession;
struct RValue;
struct RunFrameState;
class VXObjectBase;

constexpr uint32_t kRollbackPrefsDataBytes = 800;

struct RollbackPrefsRecord {
    uint32_t size = 0;
    bool present = false;
    uint8_t data[kRollbackPrefsDataBytes] = {};
};

struct RollbackPlayerInfo {
    std::string name;
    std::string avatarUrl;
    int32_t avatarSprite = -1;
    std::string state;
    bool guest = false;
    std::string userId;
};

enum RollbackSessionType : int32_t {
    ROLLBACK_SINGLE_PLAYER = 0,
    ROLLBACK_SYNC_TEST = 1,
    ROLLBACK_MULTIPLAYER = 2,
    ROLLBACK_NO_SESSION = 3,
};

// The API host a game reaches unless the program argument api_env names another.
extern const char* const kRollbackDefaultApiHost;

struct RollbackState {
    RollbackSession* session = nullptr;
    int32_t sessionType = ROLLBACK_NO_SESSION;
    bool sessionDefined = false;
    bool gameRunning = false;
    bool connected = false;
    bool resetRequested = false;
    bool needPlayers = true;
    bool startEventSent = false;
    bool lateJoin = false;
    int32_t numPlayers = 0;
    int32_t localPlayer = -1;
    int64_t currentFrame = 0;
    int64_t eventId = 0;
    VXObjectBase* eventParam = nullptr; // kept alive while held here
    int32_t seed = 0;
    int64_t waitUntil = 0;
    RandomState gameRandom{};
    std::map<int32_t, int32_t> playerObjects;
    std::map<int32_t, RollbackPlayerInfo> playerInfo;
    std::map<int32_t, RollbackPrefsRecord> playerPrefs;
    RollbackPrefsRecord defaultPrefs;
    bool usePlayerPrefs = false;
    bool manualStart = false;
    bool displayEvents = true;
    bool useRandomInput = true;
    int32_t inputDelay = -1;
    int32_t extraLatency = 0;
    int32_t playerObject = -1;
    std::string playerLayer;
    std::string apiHost = kRollbackDefaultApiHost;
};

extern RollbackState g_Rollback;

// The runner flags the rollback layer drives: the managed-object rules (ManagedObjectsActive of
// the variable layer), and the managed-object lock with its reason (at most 59 characters).
void Rollback_SetActive(bool active);
void Rollback_LockManaged(const char* reason);
void Rollback_UnlockManaged();

void Rollback_CreateGame(CInstance* self, int argc, RValue* args);
bool Rollback_JoinGame();
void Rollback_LeaveGame();
void Rollback_RequestReset();
void Rollback_Frame(RunFrameState* state);
bool Rollback_RunFrame();
// Shows an event text to the player: nothing to show it on this target.
void Rollback_DisplayEvent(const char* text);
// The text after the first "=" of the first program argument (after the program) that begins
// with the key and holds an "="; empty when none.
std::string GetCommandLineValue(const char* key);
// Sets eventId and eventParam (held until replaced) and performs the event on all instances.
void Rollback_PerformEvent(int32_t number, int64_t eventId, RValue* param);
// The start event: {num_players, player_id, first_start, late_join}, event id 0.
void Rollback_PerformStartEvent(bool firstStart, bool lateJoin);

// Test hook: the whole module back to its program-start values (a session is deleted).
void Rollback_ResetAllForTests();
