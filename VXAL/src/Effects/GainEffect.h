#pragma once
// Multiplies every sample by a smoothed gain; also every bus's gain stage.
#include <memory>

#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/Effects/Smoothers.h"

class GainEffect : public AudioEffect {
public:
    // bypass, gain [0, largest double]
    explicit GainEffect(const double* parameters);
    // Gain 1, not bypassed: the stage every bus owns.
    static std::unique_ptr<GainEffect> InitDefault();

    void Process(float* data, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

    // The bus gain applies at once: target and current together.
    void SetGainNow(double gain);
    double GetTargetGain() const { return gain_.GetTarget(); }

private:
    OnePoleSmoother gain_;
};
