#include "VXAL/src/Effects/GainEffect.h"

#include <cfloat>

namespace {
double ClampGain(double value) { return AudioEffect_Clamp(value, 0.0, DBL_MAX); }
} // namespace

GainEffect::GainEffect(const double* parameters) : gain_(ClampGain(parameters[1])) { SetBypass(parameters[0]); }

std::unique_ptr<GainEffect> GainEffect::InitDefault() {
    const double parameters[2] = {0.0, 1.0};
    return std::make_unique<GainEffect>(parameters);
}

void GainEffect::Process(float* data, int32_t channels, int32_t frames) {
    const bool bypass = IsBypassed();
    for (int32_t f = 0; f < frames; ++f) {
        const double gain = gain_.Next();
        if (bypass) continue;
        float* frame = data + static_cast<size_t>(f) * channels;
        for (int32_t c = 0; c < channels; ++c) frame[c] = static_cast<float>(frame[c] * gain);
    }
}

void GainEffect::SetParam(int32_t index, double value) {
    if (index == 0) {
        SetBypass(value);
    } else if (index == 1) {
        gain_.SetTarget(ClampGain(value));
    }
}

void GainEffect::SetGainNow(double gain) { gain_.Reset(ClampGain(gain)); }
