#include "VXAL/src/Effects/Reverb1Effect.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "VXAL/src/VXAL_Callbacks.h"

namespace {

constexpr int32_t kCombLengths[2][8] = {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
                                        {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}};
constexpr int32_t kAllpassLengths[2][4] = {{556, 441, 341, 225}, {579, 464, 364, 248}};

// Zero and subnormal values become 0, judged by the exponent bits so that the result does
// not depend on the processor's flush modes.
inline float Flush(float value) { return (std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0 ? 0.0f : value; }

int32_t ScaledSize(int32_t length, int32_t rate) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(static_cast<double>(length) * rate / 44100.0)));
}

float* NewLine(int32_t size) { return static_cast<float*>(VXAL_Alloc(sizeof(float) * static_cast<size_t>(size))); }

template <typename Filter>
void Rebuild(Filter& filter, int32_t length, int32_t rate) {
    VXAL_Free(filter.buffer);
    filter.size = ScaledSize(length, rate);
    filter.buffer = NewLine(filter.size);
    if (!filter.buffer) filter.size = 0;
    filter.index = 0;
}

double ClampUnit(double value) { return AudioEffect_Clamp(value, 0.0, 1.0); }

} // namespace

Reverb1Effect::Reverb1Effect(const double* parameters, const AudioOutputFormat& format) {
    SetBypass(parameters[0]);
    SetParam(1, parameters[1]);
    SetParam(2, parameters[2]);
    mix_.Reset(static_cast<float>(ClampUnit(parameters[3])));
    SetFormat(format);
}

Reverb1Effect::~Reverb1Effect() {
    for (int32_t c = 0; c < kMaxChannels; ++c) FreeChannel(c);
}

void Reverb1Effect::BuildChannel(int32_t channel) {
    const int odd = channel & 1;
    for (int k = 0; k < kCombs; ++k) {
        CombFilter& comb = combs_[channel * kCombs + k];
        Rebuild(comb, kCombLengths[odd][k], sampleRate_);
        comb.filterStore = 0.0f;
    }
    for (int k = 0; k < kAllpasses; ++k) Rebuild(allpasses_[channel * kAllpasses + k], kAllpassLengths[odd][k], sampleRate_);
}

void Reverb1Effect::FreeChannel(int32_t channel) {
    for (int k = 0; k < kCombs; ++k) {
        CombFilter& comb = combs_[channel * kCombs + k];
        VXAL_Free(comb.buffer);
        comb.buffer = nullptr;
        comb.size = comb.index = 0;
        comb.filterStore = 0.0f;
    }
    for (int k = 0; k < kAllpasses; ++k) {
        AllpassFilter& allpass = allpasses_[channel * kAllpasses + k];
        VXAL_Free(allpass.buffer);
        allpass = AllpassFilter{};
    }
}

void Reverb1Effect::ApplyRoomSize(int32_t from, int32_t to) {
    const float feedback = std::clamp(roomSize_.load(std::memory_order_relaxed), 0.0f, 1.0f);
    for (int32_t i = from * kCombs; i < to * kCombs; ++i) combs_[i].feedback.store(feedback, std::memory_order_relaxed);
}

void Reverb1Effect::ApplyDamping(int32_t from, int32_t to) {
    const float damp1 = std::clamp(damping_.load(std::memory_order_relaxed), 0.0f, 1.0f);
    for (int32_t i = from * kCombs; i < to * kCombs; ++i) {
        combs_[i].damp1.store(damp1, std::memory_order_relaxed);
        combs_[i].damp2.store(1.0f - damp1, std::memory_order_relaxed);
    }
}

void Reverb1Effect::SetFormat(const AudioOutputFormat& format) {
    const int32_t n = std::clamp(format.channels, 0, kMaxChannels);
    const int32_t p = channels_;
    const bool rateChanged = format.sampleRate != sampleRate_;
    sampleRate_ = format.sampleRate;
    const int32_t kept = std::min(n, p);
    if (rateChanged) {
        for (int32_t c = 0; c < p; ++c) BuildChannel(c);
    }
    for (int32_t c = p; c < n; ++c) BuildChannel(c);
    const int32_t from = rateChanged ? 0 : kept;
    ApplyRoomSize(from, std::max(n, p));
    ApplyDamping(from, std::max(n, p));
    for (int32_t i = from * kAllpasses; i < std::max(n, p) * kAllpasses; ++i) allpasses_[i].feedback = 0.5f;
    for (int32_t c = n; c < p; ++c) FreeChannel(c);
    channels_ = n;
}

void Reverb1Effect::SetParam(int32_t index, double value) {
    switch (index) {
    case 0: SetBypass(value); break;
    case 1:
        roomSize_.store(static_cast<float>(ClampUnit(value) * 0.2800000011920929 + 0.699999988079071),
                        std::memory_order_relaxed);
        ApplyRoomSize(0, channels_);
        break;
    case 2:
        damping_.store(static_cast<float>(ClampUnit(value) * 0.4000000059604645), std::memory_order_relaxed);
        ApplyDamping(0, channels_);
        break;
    case 3: mix_.Set(static_cast<float>(ClampUnit(value))); break;
    default: break;
    }
}

void Reverb1Effect::Process(float* data, int32_t channels, int32_t frames) {
    // The filters exist for the device's channels; a buffer with fewer is treated only as far
    // as it reaches.
    const int32_t count = std::min(channels_, channels);
    const bool bypass = IsBypassed();
    struct CombParams {
        float damp1, damp2, feedback;
    } params[kMaxChannels * kCombs];
    for (int32_t i = 0; i < count * kCombs; ++i) {
        params[i] = {combs_[i].damp1.load(std::memory_order_relaxed), combs_[i].damp2.load(std::memory_order_relaxed),
                     combs_[i].feedback.load(std::memory_order_relaxed)};
    }
    for (int32_t f = 0; f < frames; ++f) {
        float m = mix_.Next();
        if (bypass) m = 0.0f;
        float* frame = data + static_cast<size_t>(f) * channels;
        for (int32_t c = 0; c < count; ++c) {
            const float x = frame[c];
            const float input = x * 0.015f;
            float sum = 0.0f;
            for (int k = 0; k < kCombs; ++k) {
                CombFilter& comb = combs_[c * kCombs + k];
                if (comb.size == 0) continue;
                const CombParams& p = params[c * kCombs + k];
                const float out = Flush(comb.buffer[comb.index]);
                comb.filterStore = Flush(out * p.damp2 + comb.filterStore * p.damp1);
                comb.buffer[comb.index] = comb.filterStore * p.feedback + input;
                if (++comb.index >= comb.size) comb.index = 0;
                sum += out;
            }
            float v = sum;
            for (int k = 0; k < kAllpasses; ++k) {
                AllpassFilter& allpass = allpasses_[c * kAllpasses + k];
                if (allpass.size == 0) continue;
                const float o = Flush(allpass.buffer[allpass.index]);
                allpass.buffer[allpass.index] = o * allpass.feedback + v;
                v = o - v;
                if (++allpass.index >= allpass.size) allpass.index = 0;
            }
            frame[c] = (1.0f - m) * x + v * m;
        }
    }
}
