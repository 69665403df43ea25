#include "VXAL/src/Effects/BitcrusherEffect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
double ClampGain(double value) { return AudioEffect_Clamp(value, 0.0, DBL_MAX); }
int32_t ClampFactor(double value) { return static_cast<int32_t>(AudioEffect_Clamp(value, 1.0, 100.0)); }
int32_t ClampResolution(double value) { return static_cast<int32_t>(AudioEffect_Clamp(value, 2.0, 16.0)); }
float ClampMix(double value) { return static_cast<float>(AudioEffect_Clamp(value, 0.0, 1.0)); }
} // namespace

BitcrusherEffect::BitcrusherEffect(const double* parameters)
    : gain_(ClampGain(parameters[1])), factor_(ClampFactor(parameters[2])), resolution_(ClampResolution(parameters[3])),
      mix_(ClampMix(parameters[4])) {
    SetBypass(parameters[0]);
}

void BitcrusherEffect::Process(float* data, int32_t channels, int32_t frames) {
    const int32_t n = std::min(channels, 8);
    const bool bypass = IsBypassed();
    for (int32_t f = 0; f < frames; ++f) {
        const double g = gain_.Next();
        const float m = mix_.Next();
        const double q = std::pow(2.0, resolution_.load(std::memory_order_relaxed) - 1);
        float* frame = data + static_cast<size_t>(f) * channels;
        for (int32_t c = 0; c < n; ++c) {
            const float x = frame[c];
            if (holdCounter_ == 0) held_[c] = std::clamp(x * g, -1.0, 1.0);
            if (bypass) continue;
            const double h = held_[c];
            const double s = h > 0.0 ? q - 1.0 : q;
            held_[c] = std::round(h * s) / s;
            frame[c] = static_cast<float>(m * held_[c]) + (1.0f - m) * x;
        }
        holdCounter_ = (holdCounter_ + 1) % factor_.load(std::memory_order_relaxed);
    }
}

void BitcrusherEffect::SetParam(int32_t index, double value) {
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: gain_.SetTarget(ClampGain(value)); break;
    case 2: factor_.store(ClampFactor(value), std::memory_order_relaxed); break;
    case 3: resolution_.store(ClampResolution(value), std::memory_order_relaxed); break;
    case 4: mix_.Set(ClampMix(value)); break;
    default: break;
    }
}
