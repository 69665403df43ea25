#pragma once
// Level modulation by one wavetable oscillator per channel; the odd channels can run at an
// offset so that a stereo tremolo swings between the sides.
#include <atomic>

#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/Effects/Smoothers.h"

// Five shapes of 512 entries each, shared by every oscillator of the process and built the
// first time an oscillator is made (again later if an allocation failed).
struct LFOShapeTables {
    static constexpr int kShapes = 5;
    static constexpr int kEntries = 512;
    // Builds what is missing; true when every table exists.
    static bool Build();
    // Null for a shape whose table could not be made.
    static const double* Get(int32_t shape);
};

class LFO {
public:
    LFO();
    void SetFrequency(double hz);
    void SetSampleRate(int32_t rate);
    void SetPhase(double phase, bool withOffset);
    void SetOffset(double offset);
    void SetShape(int32_t shape);
    double GetPhase() const { return phase_.load(std::memory_order_relaxed); }
    // The current value in [0, 1], then one frame on.
    double Next();

private:
    std::atomic<int32_t> sampleRate_{48000};
    std::atomic<int32_t> shape_{0};
    std::atomic<double> frequency_{1.0};
    std::atomic<double> phase_{0.0};
    std::atomic<double> increment_{0.0};
    std::atomic<double> offset_{0.0};
};

class TremoloEffect : public AudioEffect {
public:
    // bypass, rate [0, 20] Hz, intensity [0, 1], offset [0, 1] cycles, shape [0, 4] integer
    TremoloEffect(const double* parameters, const AudioOutputFormat& format);

    void SetFormat(const AudioOutputFormat& format) override;
    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

    const LFO& Oscillator(int channel) const { return lfos_[channel]; }

private:
    void Resynchronise();

    OnePoleSmoother intensity_;
    LFO lfos_[8];
};
