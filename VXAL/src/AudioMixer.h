#pragma once
// The engine's buses: each is a float buffer that the device mix fills with the voices of its
// emitters once per period, runs through up to eight effects and a gain, and sums into the
// main bus; the main bus, after its own effects and gain, becomes the period's output. The
// mixer also keeps the registry of effects by id.
//
// Lock order: the mixer lock, then the device-layer context's source lock. The render thread
// holds the mixer lock for a whole period; bus creation and destruction, slot changes,
// emitter moves and format changes take it on the main thread. The registry and FindBus take
// no lock: only the main thread uses them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/VXAL_Callbacks.h"

class AudioEmitter;
class AudioMixer;
class GainEffect;

class AudioBus {
public:
    static constexpr int kSlots = 8;
    // The main bus of every mixer has this handle, also after the engine restarts.
    static constexpr uint32_t kMainBusId = 0;

    AudioBus(AudioMixer* mixer, uint32_t id);
    ~AudioBus();
    AudioBus(const AudioBus&) = delete;
    AudioBus& operator=(const AudioBus&) = delete;

    uint32_t GetId() const { return id_; }
    // Slots 0 to 7 under the mixer lock; an empty reference clears the slot. Other slots
    // change nothing.
    void SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect);
    std::shared_ptr<AudioEffect> GetEffect(int32_t slot) const;
    void SetBypass(uint8_t value) { bypass_.store(value, std::memory_order_relaxed); }
    uint8_t GetBypass() const { return bypass_.load(std::memory_order_relaxed); }
    // Clamped to [0, largest double] (NaN gives 0); applies at once, without a glide.
    void SetGain(double value);
    double GetGain() const;
    AudioBuffer& GetBuffer() { return buffer_; }
    const std::vector<AudioEmitter*>& GetEmitters() const { return emitters_; }

private:
    friend class AudioMixer;
    // Its slots in order, then its gain, over the bus buffer; nothing while bypassed.
    void RunEffects(int32_t channels, int32_t frames);

    AudioMixer* mixer_;
    uint32_t id_;
    std::atomic<uint8_t> bypass_{0};
    std::unique_ptr<GainEffect> gain_;
    std::shared_ptr<AudioEffect> slots_[kSlots];
    AudioBuffer buffer_;
    std::vector<AudioEmitter*> emitters_;
};

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    VXALMutex& GetLock() { return lock_; }
    AudioBus* GetMainBus() const { return mainBus_.get(); }
    AudioBuffer& GetScratchBuffer() { return scratch_; }
    AudioBuffer& GetMixBuffer() { return mix_; }

    uint32_t CreateBus();
    // Moves the bus's emitters to the main bus and destroys it; a bus not in the list (the
    // main bus included) is left alone.
    void DestroyBus(AudioBus* bus);
    AudioBus* FindBus(uint32_t id) const;
    size_t GetBusCount() const { return buses_.size(); }

    // Built with the current output format and registered under its id; 0xFFFFFFFF (and
    // nothing registered) for a type the factory does not know.
    uint32_t CreateEffect(int32_t type, const double* parameters);
    std::shared_ptr<AudioEffect> FindEffect(uint32_t id) const;
    // Slots that hold the effect keep it.
    void EraseEffect(uint32_t id);
    void SetEffectsFormat(const AudioOutputFormat& format);

    void AttachEmitter(AudioEmitter* emitter, AudioBus* bus);
    void AttachEmitterToMainBus(AudioEmitter* emitter) { AttachEmitter(emitter, mainBus_.get()); }

    // Sizes and zeroes the period's buffers.
    // False when a buffer could not grow: that period is silence.
    bool PrepareBuffers(int32_t sourceChannels, int32_t outputChannels, int32_t frames);
    // Runs every bus and sums it, through the main bus, into `output` (channels x frames).
    void ProcessBuses(float* output, int32_t channels, int32_t frames);

private:
    VXALMutex lock_;
    std::unique_ptr<AudioBus> mainBus_;
    std::vector<std::unique_ptr<AudioBus>> buses_;
    AudioBuffer scratch_;
    AudioBuffer mix_;
    std::unordered_map<uint32_t, std::shared_ptr<AudioEffect>> effects_;
};

// The engine's one mixer (null while there is none); read by the render thread each period.
AudioMixer* Audio_GetMixer();
void Audio_SetMixer(AudioMixer* mixer);

// Rate and channel count of the current context's output device; 48000 Hz stereo while no
// device is open, so that effects made then are usable until the next format change.
AudioOutputFormat Audio_GetOutputFormat();
