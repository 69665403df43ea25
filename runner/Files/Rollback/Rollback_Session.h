#pragma once
// The rollback session: a small handle forwarding to one backend (single player or the local
// sync test), the listener interface through which backends reach the game, and the per-frame
// input record. Backends never touch the game state themselves. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "Files/Rollback/Rollback_Sync.h"

enum RollbackResult : int32_t {
    Success = 0,
    NoSession = 1,
    BadPlayerNumber = 3,
    NotSupported = 5,
    NotRunning = 6,
    NotAllowed = 11,
    PrefsTooLarge = 14,
};

// Session event codes.
enum SessionEventCode : int32_t {
    EventConnected = 1000,
    EventSynchronizing = 1001,
    EventSynchronized = 1002,
    EventRunning = 1003,
    EventDisconnected = 1004,
    EventWaitFrames = 1005,
    EventConnectionInterrupted = 1006,
    EventConnectionResumed = 1007,
    EventGameFull = 1008,
    EventPlayerAssigned = 1009,
    EventClientVersionUnsupported = 1010,
    EventProtocolUnsupported = 1011,
    EventGameEnded = 1012,
    EventChatReceived = 1013,
    EventPrefsSet = 1014,
    EventLatencyTooHigh = 1015,
    EventPlayerJoined = 1016,
};

constexpr uint32_t kRollbackPrefsBytes = 800;
constexpr int32_t kChatTextBytes = 128;

// Three parameters, the payload (text or data) overlaying the third.
struct SessionEvent {
    int32_t code = 0;
    int32_t a = 0;
    int32_t b = 0;
    union {
        int32_t c;
        char text[kRollbackPrefsBytes + 4];
        uint8_t data[kRollbackPrefsBytes + 4];
    };
    SessionEvent() : data{} {}
};

// What a backend asks of the game. The blocks handed out by SaveState and Allocate belong to the
// receiver, which gives them back through Release.
class SessionListener {
public:
    virtual bool SaveState(uint8_t** bytes, int32_t* size, uint8_t** idList, int32_t* idListSize) = 0;
    virtual bool CompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) = 0;
    virtual bool LoadState(const uint8_t* bytes, int32_t size, const uint8_t* idList, int32_t idListSize) = 0;
    virtual bool DecompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) = 0;
    virtual bool LogState(const char* label, const uint8_t* bytes, int32_t size) = 0;
    virtual bool CompareStates(const uint8_t* base, int32_t baseSize, const uint8_t* rollback, int32_t rollbackSize) = 0;
    virtual uint8_t* Allocate(int32_t size) = 0;
    virtual void Release(void* block) = 0;
    virtual bool AdvanceFrame() = 0;
    virtual bool OnEvent(const SessionEvent& event) = 0;
    virtual bool ArePlayersReady() = 0;
    virtual ~SessionListener() = default;
};

// The input bits of all players of a frame fit in one record.
constexpr int32_t GAMEINPUT_MAX_BYTES = 30;
constexpr int32_t GAMEINPUT_MAX_PLAYERS = 1;

struct GameInput {
    int32_t frame = -1;
    int32_t unused = 0;
    int32_t size = 0;
    uint8_t bits[GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS] = {};
    // Frame -1, the size, zeroed bits, then the first size bytes of `initial` when given.
    void Init(int32_t newSize, const uint8_t* initial);
};

struct RollbackPlayerDesc {
    int32_t type = 0;   // 0 the local player, 1 another
    int32_t number = 1; // 1-based
};

// Filled by Backend::GetStats; no backend here writes it.
struct RollbackStats {
    int32_t values[8] = {};
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual RollbackResult Poll() { return Success; }
    virtual RollbackResult AddPlayer(const RollbackPlayerDesc& player, int32_t* handle) = 0;
    virtual RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) = 0;
    virtual RollbackResult GetFrameInputs(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) = 0;
    virtual RollbackResult AdvanceFrame() { return Success; }
    virtual RollbackResult Reserved6() { return Success; }
    virtual RollbackResult Reserved7() { return Success; }
    virtual RollbackResult SetInputDelay(int32_t) { return NotSupported; }
    virtual RollbackResult Reserved9() { return NotSupported; }
    virtual RollbackResult Reserved10() { return NotSupported; }
    virtual RollbackResult Reserved11() { return NotSupported; }
    virtual RollbackResult SetRandomInput(bool) { return NotSupported; }
    virtual RollbackResult SetSyncFrame(bool) { return NotSupported; }
    virtual RollbackResult StartGame() { return NotSupported; }
    virtual RollbackResult SendChat(const char*, int32_t) { return NotSupported; }
    virtual RollbackResult SetPlayerPrefs(const uint8_t*, uint32_t, int32_t) { return NotSupported; }
    virtual RollbackResult SetLocalPrefs(const uint8_t*, uint32_t) { return NotSupported; }
    virtual RollbackResult Reserved18() { return NotSupported; }
    virtual RollbackResult SetExtraLatency(int32_t) { return NotSupported; }
    virtual int32_t GetConfirmedFrame() { return -1; }
    virtual void GetStats(RollbackStats*) {}
};

// What both local backends share: the start rules, chat and preferences.
class LocalBackend : public Backend {
public:
    LocalBackend(SessionListener* listener, bool manualStart, bool usePrefs)
        : listener(listener), manualStart(manualStart), usePrefs(usePrefs) {}
    RollbackResult Poll() override;
    RollbackResult StartGame() override;
    RollbackResult SendChat(const char* text, int32_t recipient) override;
    RollbackResult SetLocalPrefs(const uint8_t* bytes, uint32_t size) override;
    bool Running() const { return running; }

protected:
    RollbackResult SetPrefsOf(const uint8_t* bytes, uint32_t size, int32_t player);

    SessionListener* listener;
    bool running = false;
    bool manualStart;
    bool usePrefs;
    bool started = false;
    bool prefsSet = false;
};

class SinglePlayerBackend : public LocalBackend {
public:
    SinglePlayerBackend(SessionListener* listener, bool manualStart, bool usePrefs)
        : LocalBackend(listener, manualStart, usePrefs) {}
    RollbackResult AddPlayer(const RollbackPlayerDesc& player, int32_t* handle) override;
    RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    RollbackResult GetFrameInputs(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) override;
    RollbackResult AdvanceFrame() override;
    RollbackResult SetSyncFrame(bool) override { return Success; }
    int32_t GetConfirmedFrame() override { return frame; }

private:
    int32_t frame = -1;
    GameInput input;
};

// Saves every frame, runs it a second time from the previous frame's state with the same
// inputs, and reports a frame whose number or checksum then differs (on standard error).
class SyncTestBackend : public LocalBackend {
public:
    SyncTestBackend(SessionListener* listener, int32_t numPlayers, int32_t inputSize, bool manualStart,
                    bool usePrefs);
    ~SyncTestBackend() override;
    RollbackResult AddPlayer(const RollbackPlayerDesc& player, int32_t* handle) override;
    RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    RollbackResult GetFrameInputs(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) override;
    RollbackResult AdvanceFrame() override;
    RollbackResult SetRandomInput(bool on) override;
    RollbackResult SetSyncFrame(bool) override;
    RollbackResult SetPlayerPrefs(const uint8_t* bytes, uint32_t size, int32_t player) override;
    int32_t GetConfirmedFrame() override;

    Sync& Ring() { return sync; }

private:
    // The random inputs of the other players: our own generator (the series of the C runtime's
    // classic rand, seeded 1), so that every process makes the same inputs.
    int32_t NextRandom();

    Sync sync;
    int32_t numPlayers;
    int32_t inputSize;
    int32_t lastVerified = 0;
    int32_t syncFrame = -1;
    bool rollingBack = false;
    bool randomInput = true;
    std::vector<GameInput> currentInputs;
    std::vector<GameInput> lastInputs;
    int32_t savedFrame = 0;
    int32_t savedChecksum = 0;
    std::vector<uint8_t> savedState;
    std::vector<GameInput> savedInputs;
    uint32_t randomSeed = 1;
};

class RollbackSession {
public:
    static RollbackSession* Create() { return new RollbackSession(); }
    void StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePrefs);
    void StartSyncTest(SessionListener* listener, int32_t numPlayers, int32_t inputSize, bool manualStart,
                       bool usePrefs);

    RollbackResult Poll();
    RollbackResult AddPlayer(const RollbackPlayerDesc& player, int32_t* handle);
    RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size);
    RollbackResult GetFrameInputs(uint8_t* bytes, int32_t size, int32_t* disconnectFlags);
    RollbackResult AdvanceFrame();
    RollbackResult SetInputDelay(int32_t frames);
    RollbackResult SetRandomInput(bool on);
    RollbackResult SetSyncFrame(bool roomChange);
    RollbackResult SetPlayerPrefs(const uint8_t* bytes, uint32_t size, int32_t player);
    RollbackResult SetLocalPrefs(const uint8_t* bytes, uint32_t size);
    RollbackResult SetExtraLatency(int32_t value);
    int32_t GetConfirmedFrame();

    Backend* GetBackend() { return backend.get(); }

private:
    std::unique_ptr<Backend> backend;
    RollbackStats stats;
};
