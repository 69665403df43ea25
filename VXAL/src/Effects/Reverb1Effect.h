#pragma once
// A diffuse reverberation tail: per channel eight damped feedback combs in parallel, then
// four allpasses in series, with lengths given at 44100 Hz and scaled to the device's rate.
// Odd channels use lengths 23 frames longer so that the sides decorrelate.
#include <atomic>

#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/Effects/Smoothers.h"

struct CombFilter {
    float* buffer = nullptr;
    int32_t size = 0;
    int32_t index = 0;
    std::atomic<float> damp1{0.0f};
    std::atomic<float> damp2{0.0f};
    std::atomic<float> feedback{0.0f};
    float filterStore = 0.0f;
};

struct AllpassFilter {
    float* buffer = nullptr;
    int32_t size = 0;
    int32_t index = 0;
    float feedback = 0.0f;
};

class Reverb1Effect : public AudioEffect {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;

    // bypass, size [0, 1], damp [0, 1], mix [0, 1]
    Reverb1Effect(const double* parameters, const AudioOutputFormat& format);
    ~Reverb1Effect() override;

    void SetFormat(const AudioOutputFormat& format) override;
    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

    const CombFilter& Comb(int channel, int k) const { return combs_[channel * kCombs + k]; }
    const AllpassFilter& Allpass(int channel, int k) const { return allpasses_[channel * kAllpasses + k]; }
    int32_t GetChannels() const { return channels_; }

private:
    void ApplyRoomSize(int32_t from, int32_t to);
    void ApplyDamping(int32_t from, int32_t to);
    void BuildChannel(int32_t channel);
    void FreeChannel(int32_t channel);

    CombFilter combs_[kMaxChannels * kCombs];
    AllpassFilter allpasses_[kMaxChannels * kAllpasses];
    LinearRamp mix_;
    std::atomic<float> roomSize_{0.0f};
    std::atomic<float> damping_{0.0f};
    int32_t sampleRate_ = 0;
    int32_t channels_ = 0;
};
