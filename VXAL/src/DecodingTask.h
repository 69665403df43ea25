#pragma once
// The work behind one streamed voice: the task owns the voice's stream, fills the buffer
// queue that the voice's source plays from, and follows the loop, seek and close commands
// posted for the voice's sound. Built and submitted on the engine's thread; from then on only
// its decoder worker touches it.
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

#include "VXAL/src/CompressedAudioStream.h"

class AudioVoice;
class BufferQueue;
struct SoundAsset;

// 16 bytes as it travels: a kind and an 8-byte value, a flag in its low byte (kind 0) or
// seconds as a double (kinds 1 to 3).
struct StreamCommand {
    enum Kind : int32_t { kLoop = 0, kLoopStart = 1, kLoopEnd = 2, kSeek = 3, kClose = 4 };
    int32_t kind = kClose;
    uint64_t value = 0;

    static StreamCommand Flag(int32_t kind, bool flag) { return {kind, flag ? 1u : 0u}; }
    static StreamCommand Seconds(int32_t kind, double seconds) {
        StreamCommand command{kind, 0};
        memcpy(&command.value, &seconds, sizeof seconds);
        return command;
    }
    bool GetFlag() const { return (value & 0xFF) != 0; }
    double GetSeconds() const {
        double seconds;
        memcpy(&seconds, &value, sizeof seconds);
        return seconds;
    }
};
static_assert(sizeof(StreamCommand) == 16);

class DecodingTask {
public:
    enum Status : int32_t { kCreated = 0, kOpening = 1, kDecoding = 2, kFinished = 3, kFailed = 4 };

    // The stream for the asset's storage, a queue from the engine's pool given to the voice's
    // source, the voice's loop settings and start position as the first commands. Failed at
    // once without an engine state.
    DecodingTask(const SoundAsset& asset, const AudioVoice& voice);
    // A task over a stream and queue made elsewhere (benchmarks, tools).
    DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, uint32_t soundId);
    DecodingTask(DecodingTask&& other) noexcept;
    DecodingTask& operator=(DecodingTask&& other) noexcept;
    DecodingTask(const DecodingTask&) = delete;
    DecodingTask& operator=(const DecodingTask&) = delete;
    // Drops the commands and the stream; leaves the queue alone.
    ~DecodingTask();

    void Start();
    void PollOpen();
    // Applies the commands, then fills every free buffer; never blocks.
    void Step();
    bool IsFinished() const { return status_ == kFinished || status_ == kFailed; }
    void PushCommand(const StreamCommand& command) { commands_.push_back(command); }

    int32_t GetStatus() const { return status_; }
    uint32_t GetVoiceId() const { return soundId_; }
    const char* GetError() const;

    CompressedAudioStream* GetStream() const { return stream_.get(); }
    BufferQueue* GetQueue() const { return queue_; }
    const std::deque<StreamCommand>& GetCommands() const { return commands_; }

private:
    void Apply(const StreamCommand& command);
    void DecodeInto();

    std::unique_ptr<CompressedAudioStream> stream_;
    BufferQueue* queue_ = nullptr;
    int32_t status_ = kCreated;
    std::deque<StreamCommand> commands_;
    uint32_t soundId_ = 0;
};
