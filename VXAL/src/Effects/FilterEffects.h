#pragma once
// Second-order (biquad) filters, one per channel, and the eight-band equaliser built from
// them. The five filters differ only in their coefficient formulas and parameter lists.
#include <atomic>
#include <memory>

#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/AudioEffect.h"

class BiquadEffect : public AudioEffect {
public:
    enum class Kind { LowPass, HighPass, Peak, LowShelf, HighShelf };

    void SetFormat(const AudioOutputFormat& format) override;
    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

    double GetFrequency() const { return frequency_.load(std::memory_order_relaxed); }

protected:
    // parameters: bypass, frequency, q and, for the peak and shelves, gain.
    BiquadEffect(Kind kind, const double* parameters, const AudioOutputFormat& format);

private:
    void ComputeCoefficients();
    double ClampFrequency(double value) const;

    Kind kind_;
    std::atomic<int32_t> sampleRate_;
    std::atomic<double> frequency_;
    std::atomic<double> q_;
    std::atomic<double> gain_{1.0};
    std::atomic<double> b0_{0}, b1_{0}, b2_{0}, a1_{0}, a2_{0}; // divided by a0
    float x1_[8] = {}, x2_[8] = {}, y1_[8] = {}, y2_[8] = {};
};

// bypass, cutoff [10, 0.45 x rate], q [1, 100]
class HPF2Effect : public BiquadEffect {
public:
    HPF2Effect(const double* parameters, const AudioOutputFormat& format) : BiquadEffect(Kind::HighPass, parameters, format) {}
};
class LPF2Effect : public BiquadEffect {
public:
    LPF2Effect(const double* parameters, const AudioOutputFormat& format) : BiquadEffect(Kind::LowPass, parameters, format) {}
};
// bypass, freq [10, 0.45 x rate], q [1, 100], gain [0.000001, largest] (linear amplitude)
class PeakEQEffect : public BiquadEffect {
public:
    PeakEQEffect(const double* parameters, const AudioOutputFormat& format) : BiquadEffect(Kind::Peak, parameters, format) {}
};
class LoShelfEffect : public BiquadEffect {
public:
    LoShelfEffect(const double* parameters, const AudioOutputFormat& format)
        : BiquadEffect(Kind::LowShelf, parameters, format) {}
};
class HiShelfEffect : public BiquadEffect {
public:
    HiShelfEffect(const double* parameters, const AudioOutputFormat& format)
        : BiquadEffect(Kind::HighShelf, parameters, format) {}
};

// Runs up to eight band effects in place; owns none of them (a band the mixer drops is
// skipped). The bands run even while the equaliser is bypassed, which then restores the dry
// signal, so that switching the bypass off gives no start-up click.
class EQEffect : public AudioEffect {
public:
    // bypass only
    explicit EQEffect(const double* parameters);

    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;
    // Bands 0 to 7; any other index is ignored.
    void SetBand(int32_t band, const std::shared_ptr<AudioEffect>& effect);

private:
    std::atomic<std::weak_ptr<AudioEffect>> bands_[8];
    AudioBuffer dry_;
};
