#pragma once
// Interleaved float samples of one period (channel c of frame f at c + f * channels). The
// storage only grows and comes from the host's allocator.
#include <cstdint>

class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    // At least 1 x 1; the used area is zeroed on every call. False when the storage could not
    // grow (the mixer thread gets null from the host's allocator): the buffer is then empty,
    // 0 x 0, and its users make silence of that period.
    virtual bool Resize(int32_t channels, int32_t frames);
    virtual ~AudioBuffer();

    float* GetData() { return data_; }
    const float* GetData() const { return data_; }
    int32_t GetChannels() const { return channels_; }
    int32_t GetFrames() const { return frames_; }
    float GetSample(int32_t channel, int32_t frame) const;
    void SetSample(int32_t channel, int32_t frame, float value);

private:
    float* data_ = nullptr;
    int32_t capacityChannels_ = 0;
    int32_t capacityFrames_ = 0;
    int32_t channels_ = 0;
    int32_t frames_ = 0;
};
