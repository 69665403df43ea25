#include "VXAL/src/AudioEngineState.h"

#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/StreamDecoder.h"
#include "VXAL/src/VXAL_TestHooks.h"
#include "VXAL/src/StreamService.h"
#include "VXAL/src/SyncGroup.h"

namespace {
AudioEngineState* g_AudioEngineState = nullptr;
// The engine's decoder always runs its workers on their own threads.
constexpr int kThreadedDecoding = 1;
constexpr int kSteppedDecoding = 0;
} // namespace

AudioEngineState** GetAudioEngineState() { return &g_AudioEngineState; }

bool CreateAudioEngineState() {
    if (g_AudioEngineState) return false;
    g_AudioEngineState = new AudioEngineState;
    return true;
}

void DestroyAudioEngineState() {
    AudioEngineState* state = g_AudioEngineState;
    g_AudioEngineState = nullptr;
    delete state;
}

AudioEngineState::AudioEngineState() = default;

// The sync groups go first (a playing one stops its tracks), then the members in reverse
// order: the debug capture, the service, the decoder (joining its workers), the pool.
AudioEngineState::~AudioEngineState() {
    for (SyncGroup*& group : syncGroups_) {
        delete group;
        group = nullptr;
    }
}

void AudioEngineState::TickSyncGroups() {
    for (SyncGroup* group : syncGroups_) {
        if (group) group->Tick();
    }
}

bool AudioEngineState::Start() {
    pool_ = std::make_unique<BufferQueuePool>();
    service_ = std::make_unique<StreamService>();
    decoder_ = std::make_unique<StreamDecoder>(VXAL_ThreadedStreamDecoding() ? &kThreadedDecoding : &kSteppedDecoding);
    runState_.exchange(kRunning);
    return true;
}

void AudioEngineState::StopDecoder() {
    decoder_.reset();
    service_.reset();
    pool_.reset();
    runState_.exchange(kStopped);
}

void AudioEngineState::SetVoiceLimit(uint64_t n) {
    if (decoder_) decoder_->StopWorkers();
    if (pool_) pool_->Resize(static_cast<int>(n >= 64 ? n / 2 : n > 32 ? 32 : n));
    if (decoder_) decoder_->StartWorkers();
    voiceLimit_ = n;
}

BufferQueue* AudioEngineState::AcquireBufferQueue() { return pool_->Acquire(); }

void AudioEngineState::SubmitDecodingTask(DecodingTask&& task) { decoder_->Submit(std::move(task)); }

void AudioEngineState::PostSourceCommand(uint32_t soundId, const StreamCommand& command) {
    decoder_->PostCommand(soundId, command);
}
