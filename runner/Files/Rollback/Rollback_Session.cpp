#include "Files/Rollback/Rollback_Session.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "Files/Code/Code_Error.h"

void GameInput::Init(int32_t new_size, const uint8_t* initial) {
    ROLLBACK_ASSERT(new_size);
    ROLLBACK_ASSERT(new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    frame = -1;
    size = new_size;
    std::memset(bits, 0, sizeof bits);
    if (initial) std::memcpy(bits, initial, static_cast<size_t>(new_size));
}

// ---- what both backends share ------------------------------------------------------------------

RollbackResult LocalBackend::Poll() {
    if (!running && !((manualStart || usePrefs) && !started)) {
        SessionEvent event;
        event.code = EventRunning;
        listener->OnEvent(event);
        running = true;
    }
    return Success;
}

RollbackResult LocalBackend::StartGame() {
    if (usePrefs && !prefsSet) return NotAllowed;
    started = true;
    return Success;
}

RollbackResult LocalBackend::SendChat(const char* text, int32_t recipient) {
    SessionEvent event;
    event.code = EventChatReceived;
    event.a = 0;
    event.b = recipient;
    std::strncpy(event.text, text ? text : "", kChatTextBytes);
    event.text[kChatTextBytes] = 0;
    listener->OnEvent(event);
    return Success;
}

RollbackResult LocalBackend::SetPrefsOf(const uint8_t* bytes, uint32_t size, int32_t player) {
    if (!usePrefs || running) return NotAllowed;
    if (size > kRollbackPrefsBytes) return PrefsTooLarge;
    SessionEvent event;
    event.code = EventPrefsSet;
    event.a = player;
    event.b = static_cast<int32_t>(size);
    if (size) std::memcpy(event.data, bytes, size);
    listener->OnEvent(event);
    prefsSet = true;
    return Success;
}

RollbackResult LocalBackend::SetLocalPrefs(const uint8_t* bytes, uint32_t size) { return SetPrefsOf(bytes, size, 0); }

// ---- single player -----------------------------------------------------------------------------

RollbackResult SinglePlayerBackend::AddPlayer(const RollbackPlayerDesc& player, int32_t* handle) {
    if (player.number != 1) return BadPlayerNumber;
    if (handle) *handle = 0;
    return Success;
}

RollbackResult SinglePlayerBackend::AddLocalInput(int32_t, const uint8_t* bytes, int32_t size) {
    if (!running) return NotRunning;
    int32_t n = size < GAMEINPUT_MAX_BYTES ? size : GAMEINPUT_MAX_BYTES;
    for (int32_t k = 0; k < n; ++k) input.bits[k] |= bytes[k];
    return Success;
}

RollbackResult SinglePlayerBackend::GetFrameInputs(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) {
    int32_t n = size < GAMEINPUT_MAX_BYTES ? size : GAMEINPUT_MAX_BYTES;
    if (n > 0) std::memcpy(bytes, input.bits, static_cast<size_t>(n));
    if (disconnectFlags) *disconnectFlags = 0;
    return Success;
}

RollbackResult SinglePlayerBackend::AdvanceFrame() {
    ++frame;
    std::memset(input.bits, 0, sizeof input.bits);
    return Success;
}

// ---- the sync test -----------------------------------------------------------------------------

SyncTestBackend::SyncTestBackend(SessionListener* listener, int32_t numPlayers, int32_t inputSize, bool manualStart,
                                 bool usePrefs)
    : LocalBackend(listener, manualStart, usePrefs), numPlayers(numPlayers),
      // A player's input never exceeds its record (the creation refuses larger definitions).
      inputSize(inputSize < 0 ? 0 : (inputSize > GAMEINPUT_MAX_BYTES ? GAMEINPUT_MAX_BYTES : inputSize)),
      currentInputs(static_cast<size_t>(numPlayers > 0 ? numPlayers : 0)),
      lastInputs(static_cast<size_t>(numPlayers > 0 ? numPlayers : 0)) {
    SyncSettings settings;
    settings.listener = listener;
    settings.predictionFrames = 8;
    settings.numPlayers = 0;
    settings.inputSize = 0;
    sync.Configure(settings);
}

SyncTestBackend::~SyncTestBackend() = default;

int32_t SyncTestBackend::NextRandom() {
    randomSeed = randomSeed * 214013u + 2531011u;
    return static_cast<int32_t>((randomSeed >> 16) & 0x7FFF);
}

RollbackResult SyncTestBackend::AddPlayer(const RollbackPlayerDesc& player, int32_t* handle) {
    if (player.number < 1 || player.number > numPlayers) return BadPlayerNumber;
    if (handle) *handle = player.number - 1;
    return Success;
}

RollbackResult SyncTestBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
    if (!running) return NotRunning;
    if (handle < 0 || handle >= numPlayers) return BadPlayerNumber;
    int32_t n = size < GAMEINPUT_MAX_BYTES ? size : GAMEINPUT_MAX_BYTES;
    for (int32_t k = 0; k < n; ++k) currentInputs[static_cast<size_t>(handle)].bits[k] |= bytes[k];
    return Success;
}

RollbackResult SyncTestBackend::SetRandomInput(bool on) {
    randomInput = on;
    return Success;
}

RollbackResult SyncTestBackend::SetSyncFrame(bool) {
    syncFrame = sync.FrameCount();
    return Success;
}

RollbackResult SyncTestBackend::SetPlayerPrefs(const uint8_t* bytes, uint32_t size, int32_t player) {
    return SetPrefsOf(bytes, size, player);
}

int32_t SyncTestBackend::GetConfirmedFrame() {
    int32_t frame = sync.FrameCount() - (rollingBack ? 0 : 1);
    return frame > 0 ? frame : 0;
}

RollbackResult SyncTestBackend::GetFrameInputs(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) {
    if (rollingBack) {
        lastInputs = savedInputs;
    } else {
        if (sync.FrameCount() == 0) sync.SaveFrame();
        if (randomInput && numPlayers >= 2)
            for (int32_t p = 1; p < numPlayers; ++p)
                for (int32_t k = 0; k < inputSize; ++k)
                    currentInputs[static_cast<size_t>(p)].bits[k] = static_cast<uint8_t>(NextRandom() & 0xFF);
        lastInputs = currentInputs;
    }
    // Never past the caller's block, whatever its size.
    for (int32_t p = 0; p < numPlayers && inputSize > 0 && (p + 1) * inputSize <= size; ++p)
        std::memcpy(bytes + static_cast<size_t>(p) * static_cast<size_t>(inputSize),
                    lastInputs[static_cast<size_t>(p)].bits, static_cast<size_t>(inputSize));
    if (disconnectFlags) *disconnectFlags = 0;
    return Success;
}

RollbackResult SyncTestBackend::AdvanceFrame() {
    int32_t f = sync.FrameCount();
    sync.NextFrame();
    int32_t g = sync.FrameCount();
    for (GameInput& input : currentInputs) std::memset(input.bits, 0, sizeof input.bits);
    if (rollingBack) return Success;

    SavedFrameSlot* latest = sync.LatestSavedFrame();
    savedFrame = g;
    savedInputs = lastInputs;
    savedState.assign(latest->state, latest->state + (latest->state ? latest->stateSize : 0));
    savedChecksum = latest->checksum;

    if (f == syncFrame || f == syncFrame + 1) {
        lastVerified = g;
        return Success;
    }
    if (lastVerified >= g) return Success;

    sync.RestoreFrame(lastVerified);
    rollingBack = true;
    listener->AdvanceFrame();

    if (savedFrame != sync.FrameCount()) {
        std::cerr << "Frame number " << sync.FrameCount() << " does not match saved frame number " << savedFrame
                  << std::endl;
        BreakIntoDebugger();
    }
    latest = sync.LatestSavedFrame();
    int32_t checksum = latest->checksum;
    if (checksum != savedChecksum) {
        auto savedSize = static_cast<int32_t>(savedState.size());
        listener->LogState("state-original.log", savedState.data(), savedSize);
        listener->LogState("state-rollback.log", latest->state, latest->stateSize);
        listener->CompareStates(savedState.data(), savedSize, latest->state, latest->stateSize);
        std::cerr << "Checksum for frame " << g << " does not match saved (" << checksum << " != " << savedChecksum
                  << ")" << std::endl;
        BreakIntoDebugger();
    }
    lastVerified = g;
    rollingBack = false;
    return Success;
}

// ---- the handle --------------------------------------------------------------------------------

void RollbackSession::StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePrefs) {
    backend = std::make_unique<SinglePlayerBackend>(listener, manualStart, usePrefs);
}

void RollbackSession::StartSyncTest(SessionListener* listener, int32_t numPlayers, int32_t inputSize,
                                    bool manualStart, bool usePrefs) {
    backend.reset();
    backend = std::make_unique<SyncTestBackend>(listener, numPlayers, inputSize, manualStart, usePrefs);
}

RollbackResult RollbackSession::Poll() {
    if (!backend) return NoSession;
    RollbackResult result = backend->Poll();
    if (backend) backend->GetStats(&stats);
    return result;
}

RollbackResult RollbackSession::AddPlayer(const RollbackPlayerDesc& player, int32_t* handle) {
    return backend ? backend->AddPlayer(player, handle) : NoSession;
}
RollbackResult RollbackSession::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
    return backend ? backend->AddLocalInput(handle, bytes, size) : NoSession;
}
RollbackResult RollbackSession::GetFrameInputs(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) {
    return backend ? backend->GetFrameInputs(bytes, size, disconnectFlags) : NoSession;
}
RollbackResult RollbackSession::AdvanceFrame() { return backend ? backend->AdvanceFrame() : NoSession; }
RollbackResult RollbackSession::SetInputDelay(int32_t frames) {
    return backend ? backend->SetInputDelay(frames) : NoSession;
}
RollbackResult RollbackSession::SetRandomInput(bool on) { return backend ? backend->SetRandomInput(on) : NoSession; }
RollbackResult RollbackSession::SetSyncFrame(bool roomChange) {
    return backend ? backend->SetSyncFrame(roomChange) : NoSession;
}
RollbackResult RollbackSession::SetPlayerPrefs(const uint8_t* bytes, uint32_t size, int32_t player) {
    return backend ? backend->SetPlayerPrefs(bytes, size, player) : NoSession;
}
RollbackResult RollbackSession::SetLocalPrefs(const uint8_t* bytes, uint32_t size) {
    return backend ? backend->SetLocalPrefs(bytes, size) : NoSession;
}
RollbackResult RollbackSession::SetExtraLatency(int32_t value) {
    return backend ? backend->SetExtraLatency(value) : NoSession;
}
int32_t RollbackSession::GetConfirmedFrame() { return backend ? backend->GetConfirmedFrame() : -1; }
