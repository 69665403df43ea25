#pragma once
// Sample-and-hold over `factor` frames with asymmetric quantisation to `resolution` bits,
// blended with the dry signal.
#include <atomic>

#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/Effects/Smoothers.h"

class BitcrusherEffect : public AudioEffect {
public:
    // bypass, gain [0, largest], factor [1, 100] integer, resolution [2, 16] integer, mix [0, 1]
    explicit BitcrusherEffect(const double* parameters);

    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

private:
    OnePoleSmoother gain_;
    std::atomic<int32_t> factor_;
    std::atomic<int32_t> resolution_;
    LinearRamp mix_;
    double held_[8] = {};
    int32_t holdCounter_ = 0;
};
