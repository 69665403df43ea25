#pragma once
// Decoded stream audio travels from the decoder's workers to the mixing thread in fixed
// blocks: a queue owns two 16 KiB stream buffers and hands them back and forth between the
// decoding task (free -> filled) and the playing source (filled -> played -> free).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"

// One block of PCM bytes with its device-buffer id, format and stream positions.
class StreamBuffer {
public:
    StreamBuffer(uint8_t* data, int64_t capacity, int32_t bufferId)
        : data_(data), capacity_(capacity), bufferId_(bufferId) {}

    uint8_t* GetData() const { return data_; }
    int64_t GetSize() const { return fill_; }
    int64_t GetSpace() const { return capacity_ - fill_; }
    uint8_t* GetWritePointer() const { return data_ + fill_; }
    int32_t GetBufferId() const { return bufferId_; }
    int32_t GetFrequency() const { return frequency_; }
    int32_t GetFormat() const { return format_; }
    const std::vector<StreamMarker>& GetMarkers() const { return markers_; }

    void Advance(int64_t bytes) { fill_ += bytes; }
    void AddMarker(int64_t bufferFrame, int64_t streamFrame) { markers_.push_back({bufferFrame, streamFrame}); }
    // Empties the block; frequency, format and id stay.
    void Reset();
    // Format code for the channel count and bytes per sample; -1 and an error log when none.
    void SetFormat(int32_t frequency, int channels, int bytesPerSample);

private:
    uint8_t* data_;
    int64_t capacity_;
    int64_t fill_ = 0;
    std::vector<StreamMarker> markers_;
    int32_t bufferId_;
    int32_t frequency_ = 0;
    int32_t format_ = -1;
};

// Frees a stream buffer held alone (not its block).
void StreamBuffer_Release(StreamBuffer* buffer);

class BufferQueuePool;

class BufferQueue {
public:
    enum Flags : int32_t {
        kStreamEnded = 1,   // the stream reached its end
        kDecoderDone = 2,   // the decoding task closed or failed its stream
        kSourceDetached = 4 // the source let go (the voice stopped)
    };
    static constexpr int64_t kBufferBytes = 16384;

    explicit BufferQueue(BufferQueuePool* owner);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    StreamBuffer* PopFree();
    void PushFilled(StreamBuffer* buffer);
    void PushFree(StreamBuffer* buffer);
    StreamBuffer* PopFilled();
    void ReturnBuffer(int32_t bufferId);
    // Throws away decoded audio not yet loaded (after a seek).
    void RecycleFilled();
    // Once both sides are done (2 and 4), the queue is reset and goes back to its pool.
    void RaiseFlags(int32_t bits);
    void ResetAll();
    void ClearEndFlag();
    int32_t GetFlags();
    // Names the device buffers after the sound they play, for the buffer listing.
    void LabelBuffers(const char* soundName);
    int32_t GetBufferId(int index) const { return buffers_[index].GetBufferId(); }

private:
    // A first-in first-out list of at most the queue's two buffers; never allocates.
    struct Fifo {
        StreamBuffer* items[2] = {};
        int count = 0;
        void Push(StreamBuffer* buffer);
        StreamBuffer* Pop();
    };
    void ResetAllLocked();

    BufferQueuePool* owner_;
    uint8_t* block_;
    Fifo free_;
    Fifo filled_;
    std::vector<StreamBuffer> buffers_;
    VXALMutex lock_;
    int32_t flags_ = 0;
};

class BufferQueuePool {
public:
    static constexpr int kInitialQueues = 64;

    BufferQueuePool();
    ~BufferQueuePool();
    BufferQueuePool(const BufferQueuePool&) = delete;
    BufferQueuePool& operator=(const BufferQueuePool&) = delete;

    // An available queue, or a new one when none is left.
    BufferQueue* Acquire();
    // Owns exactly n queues afterwards, every one of them reset and available. Only while no
    // voice streams and the decoder is down.
    void Resize(int n);
    int OwnedCount();
    int AvailableCount();

private:
    friend class BufferQueue;
    void MakeAvailable(BufferQueue* queue);

    std::deque<BufferQueue*> available_;
    std::vector<std::unique_ptr<BufferQueue>> owned_;
    VXALMutex lock_;
};

// The last mixed period, handed from the mixing thread to one reader at a time: the writer
// never writes the side a reader holds.
class AudioSnapshotBuffer {
public:
    AudioSnapshotBuffer();
    void Write(const AudioBuffer& source);
    AudioBuffer& AcquireRead();
    void ReleaseRead();

private:
    AudioBuffer sides_[2];
    VXALMutex lock_;
    int32_t readIndex_ = -1;
    int32_t writeIndex_ = 0;
};
