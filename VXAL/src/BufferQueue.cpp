#include "VXAL/src/BufferQueue.h"

#include <algorithm>
#include <cstring>

#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr char kUnit[] = "VXAL/src/BufferQueue";

// Rows: 1, 2, 4, 6, 7, 8 channels; columns: 1, 2, 4, 8 bytes per sample.
constexpr int32_t kFormats[6][4] = {
    {AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_MONO_FLOAT32, AL_FORMAT_MONO_DOUBLE},
    {AL_FORMAT_STEREO8, AL_FORMAT_STEREO16, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_STEREO_DOUBLE},
    {AL_FORMAT_QUAD8, AL_FORMAT_QUAD16, AL_FORMAT_QUAD32, -1},
    {AL_FORMAT_51CHN8, AL_FORMAT_51CHN16, AL_FORMAT_51CHN32, -1},
    {AL_FORMAT_61CHN8, AL_FORMAT_61CHN16, AL_FORMAT_61CHN32, -1},
    {AL_FORMAT_71CHN8, AL_FORMAT_71CHN16, AL_FORMAT_71CHN32, -1},
};

int FormatRow(int channels) {
    switch (channels) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    default: return -1;
    }
}

int FormatColumn(int bytesPerSample) {
    switch (bytesPerSample) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

} // namespace

// ---- StreamBuffer ----

void StreamBuffer::Reset() {
    markers_.clear();
    fill_ = 0;
}

void StreamBuffer::SetFormat(int32_t frequency, int channels, int bytesPerSample) {
    frequency_ = frequency;
    const int row = FormatRow(channels);
    const int column = FormatColumn(bytesPerSample);
    format_ = row >= 0 && column >= 0 ? kFormats[row][column] : -1;
    if (format_ == -1) VXALLog_Printf(2, "Error: Failed to set buffer format\n");
}

void StreamBuffer_Release(StreamBuffer* buffer) { delete buffer; }

// ---- BufferQueue ----

void BufferQueue::Fifo::Push(StreamBuffer* buffer) {
    if (count < 2) items[count++] = buffer;
}

StreamBuffer* BufferQueue::Fifo::Pop() {
    if (count == 0) return nullptr;
    StreamBuffer* front = items[0];
    items[0] = items[1];
    items[1] = nullptr;
    --count;
    return front;
}

BufferQueue::BufferQueue(BufferQueuePool* owner)
    : owner_(owner), block_(static_cast<uint8_t*>(VXAL_Alloc(2 * kBufferBytes))) {
    VXALMutex_Create(lock_);
    int32_t ids[2] = {0, 0};
    VXOpenAL_GenBuffers(2, ids);
    VXAL_CheckALError("Generating buffers", kUnit, "BufferQueue", __LINE__);
    buffers_.reserve(2);
    buffers_.emplace_back(block_, kBufferBytes, ids[0]);
    buffers_.emplace_back(block_ + kBufferBytes, kBufferBytes, ids[1]);
    free_.Push(&buffers_[0]);
    free_.Push(&buffers_[1]);
}

BufferQueue::~BufferQueue() {
    const int32_t ids[2] = {buffers_[0].GetBufferId(), buffers_[1].GetBufferId()};
    VXOpenAL_DeleteBuffers(2, ids);
    VXAL_CheckALError("Deleting buffers", kUnit, "~BufferQueue", __LINE__);
    VXAL_Free(block_);
}

StreamBuffer* BufferQueue::PopFree() {
    VXALLockScope lock(lock_);
    if (flags_ & (kDecoderDone | kSourceDetached)) return nullptr;
    return free_.Pop();
}

void BufferQueue::PushFilled(StreamBuffer* buffer) {
    VXALLockScope lock(lock_);
    if (flags_ & (kDecoderDone | kSourceDetached)) {
        buffer->Reset();
        free_.Push(buffer);
    } else {
        filled_.Push(buffer);
    }
}

void BufferQueue::PushFree(StreamBuffer* buffer) {
    buffer->Reset();
    VXALLockScope lock(lock_);
    free_.Push(buffer);
}

StreamBuffer* BufferQueue::PopFilled() {
    VXALLockScope lock(lock_);
    return filled_.Pop();
}

void BufferQueue::ReturnBuffer(int32_t bufferId) {
    VXALLockScope lock(lock_);
    for (StreamBuffer& buffer : buffers_) {
        if (buffer.GetBufferId() == bufferId) {
            buffer.Reset();
            free_.Push(&buffer);
            return;
        }
    }
}

void BufferQueue::RecycleFilled() {
    VXALLockScope lock(lock_);
    while (StreamBuffer* buffer = filled_.Pop()) {
        buffer->Reset();
        free_.Push(buffer);
    }
}

void BufferQueue::RaiseFlags(int32_t bits) {
    VXALLockScope lock(lock_);
    flags_ |= bits;
    if ((flags_ & (kDecoderDone | kSourceDetached)) == (kDecoderDone | kSourceDetached)) {
        ResetAllLocked();
        owner_->MakeAvailable(this); // queue lock before pool lock
    }
}

void BufferQueue::ResetAll() {
    VXALLockScope lock(lock_);
    ResetAllLocked();
}

void BufferQueue::ResetAllLocked() {
    free_ = Fifo{};
    filled_ = Fifo{};
    for (StreamBuffer& buffer : buffers_) {
        buffer.Reset();
        free_.Push(&buffer);
    }
    flags_ = 0;
}

void BufferQueue::ClearEndFlag() {
    VXALLockScope lock(lock_);
    flags_ &= ~kStreamEnded;
}

int32_t BufferQueue::GetFlags() {
    VXALLockScope lock(lock_);
    return flags_;
}

// Without the queue lock: the ids never change, and the mix takes the queue lock while it
// holds the context lock that naming takes.
void BufferQueue::LabelBuffers(const char* soundName) {
    for (const StreamBuffer& buffer : buffers_) VXOpenAL_BufferSetName(buffer.GetBufferId(), soundName);
}

// ---- BufferQueuePool ----

BufferQueuePool::BufferQueuePool() {
    VXALMutex_Create(lock_);
    for (int i = 0; i < kInitialQueues; ++i) {
        owned_.push_back(std::make_unique<BufferQueue>(this));
        available_.push_back(owned_.back().get());
    }
}

BufferQueuePool::~BufferQueuePool() = default;

BufferQueue* BufferQueuePool::Acquire() {
    {
        VXALLockScope lock(lock_);
        if (!available_.empty()) {
            BufferQueue* queue = available_.front();
            available_.pop_front();
            return queue;
        }
    }
    // Made outside the pool lock: a queue makes device buffers under the source lock.
    auto queue = std::make_unique<BufferQueue>(this);
    BufferQueue* result = queue.get();
    VXALLockScope lock(lock_);
    owned_.push_back(std::move(queue));
    return result;
}

void BufferQueuePool::Resize(int n) {
    n = std::max(n, 0);
    // Queues are made, reset and destroyed outside the pool lock, which is only ever taken
    // inside a queue's lock or the source lock.
    std::vector<std::unique_ptr<BufferQueue>> added;
    std::vector<std::unique_ptr<BufferQueue>> removed;
    const int owned = OwnedCount();
    for (int i = owned; i < n; ++i) added.push_back(std::make_unique<BufferQueue>(this));
    std::vector<BufferQueue*> listed;
    {
        VXALLockScope lock(lock_);
        available_.clear();
        for (auto& queue : added) owned_.push_back(std::move(queue));
        while (static_cast<int>(owned_.size()) > n) {
            removed.push_back(std::move(owned_.back()));
            owned_.pop_back();
        }
        for (auto& queue : owned_) listed.push_back(queue.get());
    }
    // Tasks that ended with a voice-limit change never raised flag 2: without a reset such a
    // queue would come back marked detached and never deliver again.
    for (BufferQueue* queue : listed) queue->ResetAll();
    {
        VXALLockScope lock(lock_);
        available_.assign(listed.begin(), listed.end());
    }
    removed.clear();
}

int BufferQueuePool::OwnedCount() {
    VXALLockScope lock(lock_);
    return static_cast<int>(owned_.size());
}

int BufferQueuePool::AvailableCount() {
    VXALLockScope lock(lock_);
    return static_cast<int>(available_.size());
}

void BufferQueuePool::MakeAvailable(BufferQueue* queue) {
    VXALLockScope lock(lock_);
    available_.push_back(queue);
}

// ---- AudioSnapshotBuffer ----

AudioSnapshotBuffer::AudioSnapshotBuffer() { VXALMutex_Create(lock_); }

void AudioSnapshotBuffer::Write(const AudioBuffer& source) {
    AudioBuffer& side = sides_[writeIndex_]; // only the writer changes the write index
    if (!side.Resize(source.GetChannels(), source.GetFrames())) return; // no memory: no snapshot
    const size_t samples = static_cast<size_t>(source.GetChannels()) * static_cast<size_t>(source.GetFrames());
    if (samples > 0) memcpy(side.GetData(), source.GetData(), sizeof(float) * samples);
    VXALLockScope lock(lock_);
    if (readIndex_ == -1) writeIndex_ ^= 1;
}

AudioBuffer& AudioSnapshotBuffer::AcquireRead() {
    VXALLockScope lock(lock_);
    readIndex_ = writeIndex_ ^ 1;
    return sides_[readIndex_];
}

void AudioSnapshotBuffer::ReleaseRead() {
    VXALLockScope lock(lock_);
    readIndex_ = -1;
}
