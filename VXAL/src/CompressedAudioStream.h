#pragma once
// The streams that the decoder's workers decode into stream buffers: an abstract stream with
// a state, a decode position in frames, a loop range and an error text. Failures are
// recorded (state 4 with a text), never thrown. A stream is used by one thread at a time.
#include <cstdint>
#include <string>

class StreamBuffer;

struct StreamInfo {
    double duration = -1.0; // seconds; -1 until known
    int32_t rate = 0;       // frames per second
    int32_t channels = 0;
};

class CompressedAudioStream {
public:
    enum State : int32_t { kClosed = 0, kOpening = 1, kDecoding = 2, kEnded = 3, kError = 4 };

    CompressedAudioStream() = default;
    CompressedAudioStream(const CompressedAudioStream&) = delete;
    CompressedAudioStream& operator=(const CompressedAudioStream&) = delete;
    // Frees only the texts: the owner closes an active stream first.
    virtual ~CompressedAudioStream() = default;

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void SetError(const std::string& text) = 0;
    // Fills the buffer's free space from the decode position.
    virtual void Decode(StreamBuffer& buffer) = 0;
    virtual void Seek(double seconds) = 0;

    int32_t GetState() const { return state_; }
    const std::string& GetError() const { return error_; }
    bool IsActive() const { return state_ == kDecoding || state_ == kEnded; }
    bool InLoopRange() const { return loopStart_ <= position_ && position_ < loopEnd_; }

    // Loop points in seconds, clipped to the stream; each re-arms a stream that had ended.
    void SetLoop(bool loop);
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    // Back to decoding when a seek or a loop change left something to decode.
    void Rearm();

    const StreamInfo& GetInfo() const { return info_; }
    int64_t GetTotal() const { return total_; }
    int64_t GetPosition() const { return position_; }
    int64_t GetLoopStart() const { return loopStart_; }
    int64_t GetLoopEnd() const { return loopEnd_; }
    bool GetLoop() const { return loop_; }

protected:
    int64_t SecondsToFrames(double seconds) const;

    void* source_ = nullptr; // the image (memory) or the open file record (file)
    int64_t size_ = 0;
    int64_t total_ = 0;  // frames
    int64_t cursor_ = 0; // bytes into a memory image
    int64_t position_ = 0;
    int64_t loopStart_ = 0;
    int64_t loopEnd_ = 0;
    bool loop_ = false;
    StreamInfo info_;
    int32_t state_ = kClosed;
    std::string error_;
};
