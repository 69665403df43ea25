#include "Files/Rollback/Rollback_Sync.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Files/Rollback/Rollback_Session.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Kilnworks.h"
#include "host/dialog/Dialog.h"

// ---- the ring ----------------------------------------------------------------------------------

Sync::Sync() = default;

Sync::~Sync() {
    if (!listener) return;
    for (SavedFrameSlot& slot : ring) {
        if (slot.state) listener->Release(slot.state);
        if (slot.idList) listener->Release(slot.idList);
        slot = SavedFrameSlot{};
    }
}

void Sync::Configure(const SyncSettings& s) {
    settings = s;
    listener = s.listener;
    frameCount = 0;
    maxPredictionFrames = s.predictionFrames;
}

void Sync::SaveFrame() {
    SavedFrameSlot& slot = ring[frameCount % kSavedFrameCount];
    if (slot.state) {
        listener->Release(slot.state);
        slot.state = nullptr;
        slot.stateSize = 0;
    }
    if (slot.idList) {
        listener->Release(slot.idList);
        slot.idList = nullptr;
        slot.idListSize = 0;
    }
    slot.frame = frameCount;
    if (!listener->SaveState(&slot.state, &slot.stateSize, &slot.idList, &slot.idListSize)) {
        // A failed save leaves the slot empty; restoring it later fails its assertion.
        if (slot.state) listener->Release(slot.state);
        if (slot.idList) listener->Release(slot.idList);
        slot.state = nullptr;
        slot.stateSize = 0;
        slot.idList = nullptr;
        slot.idListSize = 0;
    }
    slot.checksum = static_cast<int32_t>(StateChecksum(slot.state, slot.stateSize));
    RollbackLog("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.stateSize,
                static_cast<uint32_t>(slot.checksum));
    lastSavedFrame = frameCount;
}

void Sync::NextFrame() {
    ++frameCount;
    SaveFrame();
}

void Sync::RestoreFrame(int32_t frame) {
    SavedFrameSlot* state = &ring[frame % kSavedFrameCount];
    ROLLBACK_ASSERT(state->frame == frame);
    RollbackLog("=== Loading frame info %d (size: %d  checksum: %08x).\n", state->frame, state->stateSize,
                static_cast<uint32_t>(state->checksum));
    if (!state->state || !state->stateSize) RollbackAssert("state->state && state->state_size", __FILE__, __LINE__);
    listener->LoadState(state->state, state->stateSize, state->idList, state->idListSize);
    frameCount = frame;
    lastSavedFrame = frame;
}

SavedFrameSlot* Sync::LatestSavedFrame() {
    int32_t frame = lastSavedFrame < 0 ? 0 : lastSavedFrame;
    return &ring[frame % kSavedFrameCount];
}

// ---- the checksum ------------------------------------------------------------------------------

uint32_t StateChecksum(const uint8_t* bytes, int32_t size) {
    // The sums wrap as 32-bit two's complement values; the shifts are arithmetic.
    uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
    int32_t words = size > 0 ? size / 2 : 0;
    const uint8_t* p = bytes;
    while (words > 0) {
        int32_t block = words > 360 ? 360 : words;
        words -= block;
        for (int32_t k = 0; k < block; ++k, p += 2) {
            auto word = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
            sum1 += static_cast<uint32_t>(static_cast<int32_t>(word));
            sum2 += sum1;
        }
        sum1 = (sum1 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum1) >> 16);
        sum2 = (sum2 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum2) >> 16);
    }
    if (size > 0 && (size & 1)) {
        sum1 += p[0];
        sum2 += sum1;
    }
    uint32_t upper = ((sum2 >> 16) + (sum2 & 0xFFFF)) & 0xFFFF;
    uint32_t lower = static_cast<uint32_t>(static_cast<int32_t>(sum1) >> 16) + (sum1 & 0xFFFF);
    return (upper << 16) | lower;
}

// ---- the log -----------------------------------------------------------------------------------

namespace {

struct LogState {
    bool decided = false;
    bool on = false;
    bool fileDecided = false;
    std::FILE* file = nullptr;
    bool started = false;
    int64_t startMs = 0;
};
LogState g_Log;

int64_t Milliseconds() { return GetTimeMicroseconds() / 1000; }

} // namespace

bool ReadEnvFlag(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return false;
    char text[1024];
    std::snprintf(text, sizeof text, "%s", value);
    if (std::atoi(text) != 0) return true;
    return strcasecmp(text, "true") == 0;
}

void RollbackLog(const char* format, ...) {
    if (!g_Log.decided) {
        g_Log.decided = true;
        g_Log.on = ReadEnvFlag("ggpo_log");
    }
    if (!g_Log.on) return;
    if (!g_Log.fileDecided) {
        g_Log.fileDecided = true;
        if (ReadEnvFlag("ggpo_log_file") && !g_Log.file) {
            char name[64];
            std::snprintf(name, sizeof name, "log-%d.log", static_cast<int>(getpid()));
            g_Log.file = std::fopen(name, "w");
        }
    }
    int64_t now = Milliseconds();
    if (!g_Log.started) {
        g_Log.started = true;
        g_Log.startMs = now;
    }
    int64_t elapsed = now - g_Log.startMs;
    std::FILE* out = g_Log.file ? g_Log.file : stdout;
    std::fprintf(out, "%d.%03d : ", static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

void RollbackLog_ResetForTests() {
    if (g_Log.file) std::fclose(g_Log.file);
    g_Log = LogState{};
}

// ---- the assertion -----------------------------------------------------------------------------

void RollbackAssert(const char* expression, const char* file, int line) {
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line,
                  static_cast<int>(getpid()));
    RollbackLog("%s\n\n\n\n", text);
    host::dialog::Request box;
    box.kind = host::dialog::Kind::Message;
    box.icon = host::dialog::Icon::Warning;
    box.caption = "GGPO Assertion Failed";
    box.text = text;
    box.terminal = false;
    host::dialog::Show(box);
    // A failed assertion is a failure: the process ends with an error status.
    Runner_EndProcess(1);
}
