#include "VXAL/src/Effects/CompressorEffect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
double ClampGain(double value) { return AudioEffect_Clamp(value, 0.0, DBL_MAX); }
double ClampThreshold(double value) { return AudioEffect_Clamp(value, 0.001, 1.0); }
double ClampRatio(double value) { return AudioEffect_Clamp(value, 1.0, DBL_MAX); }
double ClampAttack(double value) { return AudioEffect_Clamp(value, 0.001, 0.1); }
double ClampRelease(double value) { return AudioEffect_Clamp(value, 0.01, 1.0); }
double Coefficient(int32_t rate, double time) { return std::exp(-1.0 / (rate * time)); }
} // namespace

EnvelopeFollower::EnvelopeFollower(int32_t sampleRate, double attackTime, double releaseTime)
    : attackCoefficient_(Coefficient(sampleRate, attackTime)), attackRate_(sampleRate),
      releaseCoefficient_(Coefficient(sampleRate, releaseTime)), releaseRate_(sampleRate), attackTime_(attackTime),
      releaseTime_(releaseTime) {}

void EnvelopeFollower::SetAttack(double time) {
    if (time == attackTime_) return;
    attackTime_ = time;
    attackCoefficient_ = Coefficient(attackRate_, time);
}

void EnvelopeFollower::SetRelease(double time) {
    if (time == releaseTime_) return;
    releaseTime_ = time;
    releaseCoefficient_ = Coefficient(releaseRate_, time);
}

void EnvelopeFollower::SetSampleRate(int32_t sampleRate) {
    attackRate_ = releaseRate_ = sampleRate;
    attackCoefficient_ = Coefficient(sampleRate, attackTime_);
    releaseCoefficient_ = Coefficient(sampleRate, releaseTime_);
}

CompressorEffect::CompressorEffect(const double* parameters, const AudioOutputFormat& format)
    : inGain_(ClampGain(parameters[1])), threshold_(ClampThreshold(parameters[2])), ratio_(ClampRatio(parameters[3])),
      attack_(ClampAttack(parameters[4])), release_(ClampRelease(parameters[5])), outGain_(ClampGain(parameters[6])),
      follower_(format.sampleRate, 0.05, 0.25) {
    SetBypass(parameters[0]);
}

void CompressorEffect::SetFormat(const AudioOutputFormat& format) { follower_.SetSampleRate(format.sampleRate); }

void CompressorEffect::Process(float* data, int32_t channels, int32_t frames) {
    const int32_t n = std::min(channels, 8);
    const bool bypass = IsBypassed();
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = data + static_cast<size_t>(f) * channels;
        const double gi = inGain_.Next();
        double s[8] = {};
        double peak = 0.0;
        for (int32_t c = 0; c < n; ++c) {
            s[c] = frame[c] * gi;
            peak = std::max(peak, std::fabs(s[c]));
        }
        const double over = 20.0 * std::log10(peak) - 20.0 * std::log10(threshold_.load());
        const double target = over > 0.0 ? over : 0.0;
        follower_.SetAttack(attack_.load());
        follower_.SetRelease(release_.load());
        envelope_ = follower_.Follow(target, envelope_);
        if (bypass) continue;
        const double gain = std::pow(10.0, (envelope_ / ratio_.load() - envelope_) / 20.0);
        const double go = outGain_.Next();
        for (int32_t c = 0; c < n; ++c) frame[c] = static_cast<float>(s[c] * gain * go);
    }
}

void CompressorEffect::SetParam(int32_t index, double value) {
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: inGain_.SetTarget(ClampGain(value)); break;
    case 2: threshold_.store(ClampThreshold(value)); break;
    case 3: ratio_.store(ClampRatio(value)); break;
    case 4: attack_.store(ClampAttack(value)); break;
    case 5: release_.store(ClampRelease(value)); break;
    case 6: outGain_.SetTarget(ClampGain(value)); break;
    default: break;
    }
}
