#include "VXAL/src/AudioBuffer.h"

#include <cstring>

#include "VXAL/src/VXAL_Callbacks.h"

bool AudioBuffer::Resize(int32_t channels, int32_t frames) {
    const int32_t c = channels < 2 ? 1 : channels;
    const int32_t f = frames < 2 ? 1 : frames;
    if (c > capacityChannels_ || f > capacityFrames_) {
        VXAL_Free(data_);
        data_ = static_cast<float*>(VXAL_Alloc(sizeof(float) * static_cast<size_t>(c) * static_cast<size_t>(f)));
        if (!data_) {
            capacityChannels_ = capacityFrames_ = channels_ = frames_ = 0;
            return false;
        }
        capacityChannels_ = c;
        capacityFrames_ = f;
    }
    channels_ = c;
    frames_ = f;
    memset(data_, 0, sizeof(float) * static_cast<size_t>(c) * static_cast<size_t>(f));
    return true;
}

AudioBuffer::~AudioBuffer() { VXAL_Free(data_); }

float AudioBuffer::GetSample(int32_t channel, int32_t frame) const {
    if (channel < 0 || frame < 0 || channel >= channels_ || frame >= frames_) return 0.0f;
    return data_[channel + frame * channels_];
}

void AudioBuffer::SetSample(int32_t channel, int32_t frame, float value) {
    if (channel < 0 || frame < 0 || channel >= channels_ || frame >= frames_) return;
    data_[channel + frame * channels_] = value;
}
