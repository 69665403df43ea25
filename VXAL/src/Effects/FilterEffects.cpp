#include "VXAL/src/Effects/FilterEffects.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {
// 2 pi as a float, widened.
constexpr double kTwoPi = 6.2831854820251465;
} // namespace

BiquadEffect::BiquadEffect(Kind kind, const double* parameters, const AudioOutputFormat& format)
    : kind_(kind), sampleRate_(format.sampleRate) {
    SetBypass(parameters[0]);
    frequency_ = ClampFrequency(parameters[1]);
    q_ = AudioEffect_Clamp(parameters[2], 1.0, 100.0);
    if (kind_ == Kind::Peak || kind_ == Kind::LowShelf || kind_ == Kind::HighShelf) {
        gain_ = AudioEffect_Clamp(parameters[3], 0.000001, DBL_MAX);
    }
    ComputeCoefficients();
}

double BiquadEffect::ClampFrequency(double value) const {
    const double high = 0.45 * sampleRate_.load(std::memory_order_relaxed);
    return AudioEffect_Clamp(value, 10.0, std::max(high, 10.0));
}

void BiquadEffect::ComputeCoefficients() {
    const double rate = sampleRate_.load(std::memory_order_relaxed);
    const double w0 = kTwoPi * frequency_.load(std::memory_order_relaxed) / rate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q_.load(std::memory_order_relaxed));
    const double A = std::sqrt(gain_.load(std::memory_order_relaxed));
    const double beta = 2.0 * std::sqrt(A) * alpha;
    double a0 = 1, b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    switch (kind_) {
    case Kind::LowPass:
        a0 = 1 + alpha, b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case Kind::HighPass:
        a0 = 1 + alpha, b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case Kind::Peak:
        a0 = 1 + alpha / A, b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A, a1 = -2 * c, a2 = 1 - alpha / A;
        break;
    case Kind::LowShelf:
        a0 = (A + 1) + (A - 1) * c + beta;
        b0 = A * ((A + 1) - (A - 1) * c + beta);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - beta);
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - beta;
        break;
    case Kind::HighShelf:
        a0 = (A + 1) - (A - 1) * c + beta;
        b0 = A * ((A + 1) + (A - 1) * c + beta);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - beta);
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - beta;
        break;
    }
    b0_.store(b0 / a0, std::memory_order_relaxed);
    b1_.store(b1 / a0, std::memory_order_relaxed);
    b2_.store(b2 / a0, std::memory_order_relaxed);
    a1_.store(a1 / a0, std::memory_order_relaxed);
    a2_.store(a2 / a0, std::memory_order_relaxed);
}

void BiquadEffect::SetFormat(const AudioOutputFormat& format) {
    sampleRate_.store(format.sampleRate, std::memory_order_relaxed);
    ComputeCoefficients();
}

void BiquadEffect::SetParam(int32_t index, double value) {
    switch (index) {
    case 0: SetBypass(value); return;
    case 1: frequency_.store(ClampFrequency(value), std::memory_order_relaxed); break;
    case 2: q_.store(AudioEffect_Clamp(value, 1.0, 100.0), std::memory_order_relaxed); break;
    case 3:
        if (kind_ != Kind::Peak && kind_ != Kind::LowShelf && kind_ != Kind::HighShelf) return;
        gain_.store(AudioEffect_Clamp(value, 0.000001, DBL_MAX), std::memory_order_relaxed);
        break;
    default: return;
    }
    ComputeCoefficients();
}

void BiquadEffect::Process(float* data, int32_t channels, int32_t frames) {
    const int32_t n = std::min(channels, 8);
    const bool bypass = IsBypassed();
    // One set of coefficients for the period: a change made meanwhile applies from the next.
    const double b0 = b0_.load(std::memory_order_relaxed), b1 = b1_.load(std::memory_order_relaxed),
                 b2 = b2_.load(std::memory_order_relaxed), a1 = a1_.load(std::memory_order_relaxed),
                 a2 = a2_.load(std::memory_order_relaxed);
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = data + static_cast<size_t>(f) * channels;
        for (int32_t c = 0; c < n; ++c) {
            const float x = frame[c];
            const double y = b0 * x + b1 * x1_[c] + b2 * x2_[c] - a1 * y1_[c] - a2 * y2_[c];
            x2_[c] = x1_[c];
            x1_[c] = x;
            y2_[c] = y1_[c];
            y1_[c] = static_cast<float>(y);
            if (!bypass) frame[c] = static_cast<float>(y);
        }
    }
}

EQEffect::EQEffect(const double* parameters) { SetBypass(parameters[0]); }

void EQEffect::SetParam(int32_t index, double value) {
    if (index == 0) SetBypass(value);
}

void EQEffect::SetBand(int32_t band, const std::shared_ptr<AudioEffect>& effect) {
    if (band < 0 || band >= 8) return;
    bands_[band].store(effect);
}

void EQEffect::Process(float* data, int32_t channels, int32_t frames) {
    const int32_t n = std::min(channels, 8);
    // Without room for the dry copy the bands still run; only the bypass cannot restore it.
    const bool kept = dry_.Resize(n, frames);
    float* dry = dry_.GetData();
    if (!kept) {
        for (auto& slot : bands_) {
            if (std::shared_ptr<AudioEffect> band = slot.load().lock()) band->Process(data, channels, frames);
        }
        return;
    }
    for (int32_t f = 0; f < frames; ++f) memcpy(dry + static_cast<size_t>(f) * n, data + static_cast<size_t>(f) * channels, sizeof(float) * n);
    for (auto& slot : bands_) {
        if (std::shared_ptr<AudioEffect> band = slot.load().lock()) band->Process(data, channels, frames);
    }
    if (!IsBypassed()) return;
    for (int32_t f = 0; f < frames; ++f) memcpy(data + static_cast<size_t>(f) * channels, dry + static_cast<size_t>(f) * n, sizeof(float) * n);
}
