#include "VXAL/src/AudioEffect.h"

#include <cmath>

#include "VXAL/src/Effects/BitcrusherEffect.h"
#include "VXAL/src/Effects/CompressorEffect.h"
#include "VXAL/src/Effects/DelayEffect.h"
#include "VXAL/src/Effects/FilterEffects.h"
#include "VXAL/src/Effects/GainEffect.h"
#include "VXAL/src/Effects/Reverb1Effect.h"
#include "VXAL/src/Effects/TremoloEffect.h"

namespace {
// Ids of every effect of the process, the buses' gain stages included; never reused.
std::atomic<uint32_t> g_NextEffectId{0};
} // namespace

AudioEffect::AudioEffect() : id_(g_NextEffectId.fetch_add(1, std::memory_order_relaxed)) {}

AudioEffect::~AudioEffect() = default;

void AudioEffect::SetFormat(const AudioOutputFormat&) {}

void AudioEffect::SetBypass(double value) {
    bypass_.store(AudioEffect_Clamp(value, 0.0, 1.0) != 0.0, std::memory_order_relaxed);
}

double AudioEffect_Clamp(double value, double low, double high) {
    if (std::isnan(value)) return low;
    return value < low ? low : value > high ? high : value;
}

std::shared_ptr<AudioEffect> CreateAudioEffect(int32_t type, const double* parameters, const AudioOutputFormat& format) {
    switch (type) {
    case AudioEffect_Bitcrusher: return std::make_shared<BitcrusherEffect>(parameters);
    case AudioEffect_Delay: return std::make_shared<DelayEffect>(parameters, format);
    case AudioEffect_Gain: return std::make_shared<GainEffect>(parameters);
    case AudioEffect_HPF2: return std::make_shared<HPF2Effect>(parameters, format);
    case AudioEffect_LPF2: return std::make_shared<LPF2Effect>(parameters, format);
    case AudioEffect_Reverb1: return std::make_shared<Reverb1Effect>(parameters, format);
    case AudioEffect_Tremolo: return std::make_shared<TremoloEffect>(parameters, format);
    case AudioEffect_PeakEQ: return std::make_shared<PeakEQEffect>(parameters, format);
    case AudioEffect_HiShelf: return std::make_shared<HiShelfEffect>(parameters, format);
    case AudioEffect_LoShelf: return std::make_shared<LoShelfEffect>(parameters, format);
    case AudioEffect_EQ: return std::make_shared<EQEffect>(parameters);
    case AudioEffect_Compressor: return std::make_shared<CompressorEffect>(parameters, format);
    default: return nullptr;
    }
}
