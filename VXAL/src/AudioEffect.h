#pragma once
// The bus effects' common interface. Effects are held by shared references (the mixer's
// registry, bus slots) and weakly by an equaliser; the mixing thread runs Process under the
// mixer lock while the main thread writes parameters without it, so every parameter field is
// a relaxed atomic: a change lands between two frames of this period or the next.
#include <atomic>
#include <cstdint>
#include <memory>

// Rate and channel count of the open output device, as effects see them.
struct AudioOutputFormat {
    int32_t sampleRate;
    int32_t channels;
};

enum AudioEffectType : int32_t {
    AudioEffect_Bitcrusher = 0,
    AudioEffect_Delay = 1,
    AudioEffect_Gain = 2,
    AudioEffect_HPF2 = 3,
    AudioEffect_LPF2 = 4,
    AudioEffect_Reverb1 = 5,
    AudioEffect_Tremolo = 6,
    AudioEffect_PeakEQ = 7,
    AudioEffect_HiShelf = 8,
    AudioEffect_LoShelf = 9,
    AudioEffect_EQ = 10,
    AudioEffect_Compressor = 11,
};

class AudioEffect {
public:
    AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The output device was opened again; effects that depend on the rate rebuild their state.
    virtual void SetFormat(const AudioOutputFormat& format);
    virtual ~AudioEffect();
    // `frames` interleaved frames of `channels` floats, in place.
    virtual void Process(float* data, int32_t channels, int32_t frames) = 0;
    // Index 0 is the bypass in every class.
    virtual void SetParam(int32_t index, double value) = 0;

    uint32_t GetId() const { return id_; }
    // Bypassed exactly when the value clamped to [0, 1] is not 0 (NaN counts as 0).
    void SetBypass(double value);
    bool IsBypassed() const { return bypass_.load(std::memory_order_relaxed); }

private:
    uint32_t id_;
    std::atomic<bool> bypass_{false};
};

// The live effect of a type 0 to 11 built from its parameters in index order (element 0 the
// bypass); empty, consuming no id, for any other type.
std::shared_ptr<AudioEffect> CreateAudioEffect(int32_t type, const double* parameters, const AudioOutputFormat& format);

// Clamps to [low, high]; NaN gives low.
double AudioEffect_Clamp(double value, double low, double high);
