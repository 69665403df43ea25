#pragma once
// What the engine's voices, streams and sync groups share: the voice limit, the pool of
// buffer queues, the stream decoder, the stream service, the sync groups and the capture of
// the final mix for debugging. At most one exists; the engine counts as initialised exactly
// while it does. Everything but the debug capture runs on the thread that drives the engine.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "VXAL/src/BufferQueue.h"

class AudioBuffer;
class DecodingTask;
class StreamDecoder;
class StreamService;
class SyncGroup;
struct StreamCommand;

class AudioEngineState {
public:
    enum RunState : int32_t { kStopped = 0, kSuspended = 1, kRunning = 2 };

    AudioEngineState();
    ~AudioEngineState();
    AudioEngineState(const AudioEngineState&) = delete;
    AudioEngineState& operator=(const AudioEngineState&) = delete;

    // Builds a fresh pool, service and decoder (replacing any), then runs.
    bool Start();
    // Joins the workers and destroys their tasks, then the service and the pool.
    void StopDecoder();

    bool IsSuspended() const { return runState_.load() == kSuspended; }
    int32_t GetRunState() const { return runState_.load(); }
    uint64_t GetVoiceLimit() const { return voiceLimit_; }
    // Only while no streamed voice holds a queue: the pool's resize frees every queue.
    void SetVoiceLimit(uint64_t n);

    BufferQueue* AcquireBufferQueue();
    void SubmitDecodingTask(DecodingTask&& task);
    void PostSourceCommand(uint32_t soundId, const StreamCommand& command);

    std::unique_ptr<StreamDecoder>* GetDecoderHost() { return &decoder_; }
    std::unique_ptr<StreamService>* GetStreamService() { return &service_; }
    std::unique_ptr<BufferQueuePool>* GetBufferQueuePool() { return &pool_; }
    std::vector<SyncGroup*>* GetSyncGroups() { return &syncGroups_; }
    // Once per engine tick, in index order.
    void TickSyncGroups();

    void SetDebugMode(int32_t mode) { debugMode_.store(static_cast<uint8_t>(mode)); }
    int32_t GetDebugFlags() const { return debugMode_.load(); }
    // On the mixing thread after each period while the debug mode is set.
    void CaptureDebugBuffer(const AudioBuffer& mix) { debugCapture_.Write(mix); }
    AudioBuffer& GetDebugInfo() { return debugCapture_.AcquireRead(); }
    void ClearDebugInfo() { debugCapture_.ReleaseRead(); }

private:
    uint64_t voiceLimit_ = 128;
    std::unique_ptr<BufferQueuePool> pool_;
    std::unique_ptr<StreamDecoder> decoder_;
    std::unique_ptr<StreamService> service_;
    // Slots of the sync groups, owned; a released group leaves a null slot for the next one.
    std::vector<SyncGroup*> syncGroups_;
    std::atomic<int32_t> runState_{kStopped};
    AudioSnapshotBuffer debugCapture_;
    std::atomic<uint8_t> debugMode_{0};
};

// False when one exists already (it stays).
bool CreateAudioEngineState();
void DestroyAudioEngineState();
// The address of the global that holds the engine state (null inside while there is none).
AudioEngineState** GetAudioEngineState();
