#pragma once
// An echo: one circular line per channel read `time` seconds back (interpolated between
// frames), fed back into itself and blended with the dry signal.
#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/Effects/Smoothers.h"

// The buffer's channels x frames floats used as one circular line per channel, with a write
// position per channel.
class DelayLine : public AudioBuffer {
public:
    DelayLine() = default;
    ~DelayLine() override;
    // Clears the whole line; positions of channels new to the line start at 0.
    bool Resize(int32_t channels, int32_t frames) override;
    int32_t& Position(int32_t channel) { return positions_[channel]; }

private:
    int32_t* positions_ = nullptr;
    int32_t positionCount_ = 0;
};

class DelayEffect : public AudioEffect {
public:
    // bypass, time [0, 5] s, feedback [0, 1], mix [0, 1]
    DelayEffect(const double* parameters, const AudioOutputFormat& format);

    void SetFormat(const AudioOutputFormat& format) override;
    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

private:
    LinearRamp time_;
    LinearRamp feedback_;
    LinearRamp mix_;
    DelayLine line_;
    int32_t sampleRate_ = 0;
};
