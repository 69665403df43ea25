#include "VXAL/src/Effects/DelayEffect.h"

#include <algorithm>
#include <cstring>

#include "VXAL/src/VXAL_Callbacks.h"

namespace {
float ClampTime(double value) { return static_cast<float>(AudioEffect_Clamp(value, 0.0, 5.0)); }
float ClampUnit(double value) { return static_cast<float>(AudioEffect_Clamp(value, 0.0, 1.0)); }
} // namespace

DelayLine::~DelayLine() { VXAL_Free(positions_); }

bool DelayLine::Resize(int32_t channels, int32_t frames) {
    const int32_t c = std::max(channels, 1);
    if (c > positionCount_) {
        auto* grown = static_cast<int32_t*>(VXAL_Alloc(sizeof(int32_t) * static_cast<size_t>(c)));
        // Without memory the line keeps what it had (never more channels than positions).
        if (!grown) return false;
        if (positions_) memcpy(grown, positions_, sizeof(int32_t) * static_cast<size_t>(positionCount_));
        VXAL_Free(positions_);
        positions_ = grown;
        positionCount_ = c;
    }
    return AudioBuffer::Resize(c, std::max(frames, 1));
}

DelayEffect::DelayEffect(const double* parameters, const AudioOutputFormat& format)
    : time_(ClampTime(parameters[1])), feedback_(ClampUnit(parameters[2])), mix_(ClampUnit(parameters[3])) {
    SetBypass(parameters[0]);
    SetFormat(format);
}

void DelayEffect::SetFormat(const AudioOutputFormat& format) {
    // Five seconds and one frame at the device rate.
    line_.Resize(format.channels, 1 + static_cast<int32_t>(static_cast<float>(format.sampleRate) * 5.0f));
    sampleRate_ = format.sampleRate;
}

void DelayEffect::Process(float* data, int32_t channels, int32_t frames) {
    const bool bypass = IsBypassed();
    const int32_t lineChannels = std::min(channels, line_.GetChannels());
    const int32_t length = line_.GetFrames();
    float* line = line_.GetData();
    const int32_t stride = line_.GetChannels();
    for (int32_t f = 0; f < frames; ++f) {
        const float t = time_.Next();
        const float feedback = feedback_.Next();
        const float m = mix_.Next();
        const float w = bypass ? 0.0f : m;
        const double d = static_cast<double>(sampleRate_) * t;
        const int32_t k = static_cast<int32_t>(d);
        const double fraction = d - k;
        float* frame = data + static_cast<size_t>(f) * channels;
        for (int32_t c = 0; c < lineChannels; ++c) {
            int32_t& p = line_.Position(c);
            int32_t r0 = p - k;
            int32_t r1 = p - k - 1;
            while (r0 < 0) r0 += length;
            while (r1 < 0) r1 += length;
            const float a = line[c + static_cast<size_t>(r0) * stride];
            const float b = line[c + static_cast<size_t>(r1) * stride];
            const float delayed = static_cast<float>(a + (b - a) * fraction);
            p = (p + 1) % length;
            const float x = frame[c];
            line[c + static_cast<size_t>(p) * stride] = delayed * feedback + x;
            frame[c] = x * (1.0f - w) + delayed * w;
        }
    }
}

void DelayEffect::SetParam(int32_t index, double value) {
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: time_.Set(ClampTime(value)); break;
    case 2: feedback_.Set(ClampUnit(value)); break;
    case 3: mix_.Set(ClampUnit(value)); break;
    default: break;
    }
}
