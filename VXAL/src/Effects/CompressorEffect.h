#pragma once
// A feed-forward compressor: the frame's peak above the threshold (in decibels) drives an
// attack/release envelope, which sets a gain reduction by the ratio.
#include <atomic>

#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/Effects/Smoothers.h"

class EnvelopeFollower {
public:
    EnvelopeFollower(int32_t sampleRate, double attackTime, double releaseTime);
    // Recompute only when the time differs from the stored one.
    void SetAttack(double time);
    void SetRelease(double time);
    void SetSampleRate(int32_t sampleRate);
    double Follow(double input, double envelope) const {
        return input + (envelope - input) * (input > envelope ? attackCoefficient_ : releaseCoefficient_);
    }

private:
    double attackCoefficient_;
    int32_t attackRate_;
    double releaseCoefficient_;
    int32_t releaseRate_;
    double attackTime_;
    double releaseTime_;
};

class CompressorEffect : public AudioEffect {
public:
    // bypass, ingain [0, largest], threshold [0.001, 1], ratio [1, largest],
    // attack [0.001, 0.1] s, release [0.01, 1] s, outgain [0, largest]
    CompressorEffect(const double* parameters, const AudioOutputFormat& format);

    // Keeps the attack and release times right at the new rate.
    void SetFormat(const AudioOutputFormat& format) override;
    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

private:
    OnePoleSmoother inGain_;
    std::atomic<double> threshold_;
    std::atomic<double> ratio_;
    std::atomic<double> attack_;
    std::atomic<double> release_;
    OnePoleSmoother outGain_;
    double envelope_ = 0.0;
    EnvelopeFollower follower_;
};
