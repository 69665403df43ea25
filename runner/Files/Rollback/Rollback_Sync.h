#pragma once
// The saved-frame ring of the local sync test, the state checksum, the rollback diagnostic log
// and the rollback units' assertion. Main thread only.
#include <cstdint>

class SessionListener;

// One saved frame: the state block and id list come from the listener's allocator and go back
// to it.
struct SavedFrameSlot {
    uint8_t* state = nullptr;
    int32_t stateSize = 0;
    uint8_t* idList = nullptr;
    int32_t idListSize = 0;
    int32_t frame = -1;
    int32_t checksum = 0;
};

struct SyncSettings {
    SessionListener* listener = nullptr;
    int32_t predictionFrames = 0;
    int32_t numPlayers = 0;
    int32_t inputSize = 0;
};

constexpr int32_t kSavedFrameCount = 22;

class Sync {
public:
    Sync();
    virtual ~Sync();
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

    void Configure(const SyncSettings& settings);
    // Saves the current game state as frame frameCount.
    void SaveFrame();
    // frameCount + 1, then SaveFrame.
    void NextFrame();
    // Loads a saved frame (one of the last 22) and makes it the current frame; asserts that it
    // is still in the ring and holds a state.
    void RestoreFrame(int32_t frame);
    SavedFrameSlot* LatestSavedFrame();
    int32_t FrameCount() const { return frameCount; }

private:
    SessionListener* listener = nullptr;
    SavedFrameSlot ring[kSavedFrameCount];
    int32_t lastSavedFrame = -1;
    SyncSettings settings;
    int32_t frameCount = 0;
    int32_t maxPredictionFrames = 0;
};

// A Fletcher-32 variant over signed little-endian 16-bit words.
uint32_t StateChecksum(const uint8_t* bytes, int32_t size);

// The diagnostic log: off unless the environment variable "ggpo_log" is set; to the file
// "log-<pid>.log" when "ggpo_log_file" is set too, else to standard output. Each line carries the
// seconds and milliseconds since the first one.
void RollbackLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An environment switch: set to a non-zero number or to "true" in any case.
bool ReadEnvFlag(const char* name);
// Logs and shows the failed assertion, then ends the process with code 1.
[[noreturn]] void RollbackAssert(const char* expression, const char* file, int line);

#define ROLLBACK_ASSERT(x)                                                                                             \
    do {                                                                                                               \
        if (!(x)) RollbackAssert(#x, __FILE__, __LINE__);                                                              \
    } while (0)

// Test hook: forget the log's decisions so that the next line reads the environment again
// (closing a log file it opened).
void RollbackLog_ResetForTests();
