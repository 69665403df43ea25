#include "VXAL/src/DecodingTask.h"

#include <utility>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VorbisStream.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VXAL/src/WavFileStream.h"

DecodingTask::DecodingTask(const SoundAsset& asset, const AudioVoice& voice) : soundId_(voice.soundId) {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) {
        status_ = kFailed;
        return;
    }
    queue_ = state->AcquireBufferQueue();
    queue_->LabelBuffers(asset.name.c_str());
    if (!asset.streamed) {
        stream_ = std::make_unique<VorbisMemoryStream>(asset.imageData, int64_t{asset.imageLength});
    } else if (asset.compressed) {
        stream_ = std::make_unique<VorbisFileStream>(asset.fileName);
    } else {
        stream_ = std::make_unique<WavFileStream>(asset.fileName);
    }
    VXOpenAL_SourceSetPointer(Audio_SourceIdOfSlot(voice.sourceIndex), AL_SOURCE_BUFFER_QUEUE, queue_);

    PushCommand(StreamCommand::Flag(StreamCommand::kLoop, voice.loop));
    PushCommand(StreamCommand::Seconds(StreamCommand::kLoopStart, voice.loopStart));
    PushCommand(StreamCommand::Seconds(StreamCommand::kLoopEnd, voice.loopEnd));
    if (voice.startOffset == -1.0f && asset.defaultPosition > 0.0f) {
        PushCommand(StreamCommand::Seconds(StreamCommand::kSeek, asset.defaultPosition));
    } else if (voice.startOffset > 0.0f) {
        PushCommand(StreamCommand::Seconds(StreamCommand::kSeek, voice.startOffset));
    }
}

DecodingTask::DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, uint32_t soundId)
    : stream_(std::move(stream)), queue_(queue), soundId_(soundId) {}

DecodingTask::DecodingTask(DecodingTask&& other) noexcept
    : stream_(std::move(other.stream_)),
      queue_(std::exchange(other.queue_, nullptr)),
      status_(other.status_),
      commands_(std::move(other.commands_)),
      soundId_(other.soundId_) {
    other.commands_.clear();
}

DecodingTask& DecodingTask::operator=(DecodingTask&& other) noexcept {
    if (this != &other) {
        stream_ = std::move(other.stream_);
        queue_ = std::exchange(other.queue_, nullptr);
        status_ = other.status_;
        commands_ = std::move(other.commands_);
        other.commands_.clear();
        soundId_ = other.soundId_;
    }
    return *this;
}

DecodingTask::~DecodingTask() = default;

const char* DecodingTask::GetError() const {
    return stream_ ? stream_->GetError().c_str() : "Stream was not created\n";
}

void DecodingTask::Start() {
    status_ = kOpening;
    if (stream_) stream_->Open();
}

void DecodingTask::PollOpen() {
    if (!stream_) return;
    switch (stream_->GetState()) {
    case CompressedAudioStream::kDecoding: status_ = kDecoding; break;
    case CompressedAudioStream::kError:
        if (queue_) queue_->RaiseFlags(BufferQueue::kDecoderDone);
        status_ = kFailed;
        break;
    default: break; // still opening
    }
}

void DecodingTask::Apply(const StreamCommand& command) {
    switch (command.kind) {
    case StreamCommand::kLoop: stream_->SetLoop(command.GetFlag()); break;
    case StreamCommand::kLoopStart: stream_->SetLoopStart(command.GetSeconds()); break;
    case StreamCommand::kLoopEnd: stream_->SetLoopEnd(command.GetSeconds()); break;
    case StreamCommand::kSeek: stream_->Seek(command.GetSeconds()); break;
    case StreamCommand::kClose: stream_->Close(); break;
    default: break;
    }
}

void DecodingTask::Step() {
    if (!stream_ || !queue_) return;
    while (!commands_.empty() && stream_->IsActive()) {
        const StreamCommand command = commands_.front();
        commands_.pop_front();
        Apply(command);
    }
    if (stream_->IsActive() && (queue_->GetFlags() & BufferQueue::kSourceDetached)) stream_->Close();

    switch (stream_->GetState()) {
    case CompressedAudioStream::kClosed:
        queue_->RaiseFlags(BufferQueue::kDecoderDone);
        status_ = kFinished;
        break;
    case CompressedAudioStream::kDecoding: DecodeInto(); break;
    case CompressedAudioStream::kEnded:
        // Stays decoding: a later seek or loop change can make the stream decode again.
        queue_->RaiseFlags(BufferQueue::kStreamEnded);
        break;
    case CompressedAudioStream::kError:
        queue_->RaiseFlags(BufferQueue::kDecoderDone);
        status_ = kFailed;
        break;
    default: break;
    }
}

void DecodingTask::DecodeInto() {
    queue_->ClearEndFlag();
    while (StreamBuffer* buffer = queue_->PopFree()) {
        stream_->Decode(*buffer);
        switch (stream_->GetState()) {
        case CompressedAudioStream::kDecoding:
            queue_->ClearEndFlag();
            queue_->PushFilled(buffer);
            break;
        case CompressedAudioStream::kEnded:
            if (buffer->GetSize() > 0) {
                queue_->PushFilled(buffer);
            } else {
                queue_->PushFree(buffer);
            }
            queue_->RaiseFlags(BufferQueue::kStreamEnded);
            return;
        default: // error
            queue_->PushFree(buffer);
            queue_->RaiseFlags(BufferQueue::kDecoderDone);
            status_ = kFailed;
            return;
        }
    }
}
