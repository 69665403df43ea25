#include "VXAL/src/AudioMixer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/Effects/GainEffect.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

// Handles of the buses other than the main ones; process-wide, never reused.
std::atomic<uint32_t> g_NextBusId{1};
std::atomic<AudioMixer*> g_Mixer{nullptr};

// Sums frames x channels samples of `from` into `to`, one addition per sample.
void AddInto(float* to, const float* from, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] += from[i];
}

} // namespace

AudioBus::AudioBus(AudioMixer* mixer, uint32_t id) : mixer_(mixer), id_(id), gain_(GainEffect::InitDefault()) {}

AudioBus::~AudioBus() = default;

void AudioBus::SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect) {
    if (slot < 0 || slot >= kSlots) return;
    std::shared_ptr<AudioEffect> old;
    {
        VXALLockScope lock(mixer_->GetLock());
        old = std::exchange(slots_[slot], std::move(effect));
    }
    // The old effect may die here, outside the period's lock.
}

std::shared_ptr<AudioEffect> AudioBus::GetEffect(int32_t slot) const {
    if (slot < 0 || slot >= kSlots) return nullptr;
    VXALLockScope lock(mixer_->GetLock());
    return slots_[slot];
}

void AudioBus::SetGain(double value) { gain_->SetGainNow(std::isnan(value) ? 0.0 : value); }

double AudioBus::GetGain() const { return gain_->GetTargetGain(); }

void AudioBus::RunEffects(int32_t channels, int32_t frames) {
    if (GetBypass() == 1) return;
    float* data = buffer_.GetData();
    for (const auto& effect : slots_) {
        if (effect) effect->Process(data, channels, frames);
    }
    gain_->Process(data, channels, frames);
}

AudioMixer::AudioMixer() {
    VXALMutex_Create(lock_);
    mainBus_ = std::make_unique<AudioBus>(this, AudioBus::kMainBusId);
}

AudioMixer::~AudioMixer() {
    effects_.clear();
    buses_.clear();
    mainBus_.reset();
    VXALMutex_Destroy(lock_);
}

uint32_t AudioMixer::CreateBus() {
    auto bus = std::make_unique<AudioBus>(this, g_NextBusId.fetch_add(1));
    const uint32_t id = bus->GetId();
    VXALLockScope lock(lock_);
    buses_.push_back(std::move(bus));
    return id;
}

void AudioMixer::DestroyBus(AudioBus* bus) {
    std::unique_ptr<AudioBus> doomed;
    {
        VXALLockScope lock(lock_);
        auto it = std::find_if(buses_.begin(), buses_.end(), [bus](const auto& entry) { return entry.get() == bus; });
        if (it == buses_.end()) return;
        // Copied: each move edits the bus's emitter list.
        const std::vector<AudioEmitter*> emitters = bus->emitters_;
        for (AudioEmitter* emitter : emitters) AttachEmitter(emitter, mainBus_.get());
        doomed = std::move(*it);
        buses_.erase(it);
    }
}

AudioBus* AudioMixer::FindBus(uint32_t id) const {
    if (mainBus_->GetId() == id) return mainBus_.get();
    for (const auto& bus : buses_) {
        if (bus->GetId() == id) return bus.get();
    }
    return nullptr;
}

uint32_t AudioMixer::CreateEffect(int32_t type, const double* parameters) {
    std::shared_ptr<AudioEffect> effect = CreateAudioEffect(type, parameters, Audio_GetOutputFormat());
    if (!effect) return 0xFFFFFFFFu;
    const uint32_t id = effect->GetId();
    effects_[id] = std::move(effect);
    return id;
}

std::shared_ptr<AudioEffect> AudioMixer::FindEffect(uint32_t id) const {
    auto it = effects_.find(id);
    return it == effects_.end() ? nullptr : it->second;
}

void AudioMixer::EraseEffect(uint32_t id) { effects_.erase(id); }

void AudioMixer::SetEffectsFormat(const AudioOutputFormat& format) {
    VXALLockScope lock(lock_);
    for (auto& [id, effect] : effects_) effect->SetFormat(format);
}

void AudioMixer::AttachEmitter(AudioEmitter* emitter, AudioBus* bus) {
    if (!emitter || emitter->GetBus() == bus) return;
    VXALLockScope lock(lock_);
    if (AudioBus* old = emitter->GetBus()) std::erase(old->emitters_, emitter);
    if (bus && std::find(bus->emitters_.begin(), bus->emitters_.end(), emitter) == bus->emitters_.end()) {
        bus->emitters_.push_back(emitter);
    }
    emitter->SetBus(bus);
}

bool AudioMixer::PrepareBuffers(int32_t sourceChannels, int32_t outputChannels, int32_t frames) {
    bool ready = scratch_.Resize(sourceChannels, frames);
    ready = mix_.Resize(outputChannels, frames) && ready;
    ready = mainBus_->buffer_.Resize(outputChannels, frames) && ready;
    for (auto& bus : buses_) ready = bus->buffer_.Resize(outputChannels, frames) && ready;
    return ready;
}

void AudioMixer::ProcessBuses(float* output, int32_t channels, int32_t frames) {
    const size_t count = static_cast<size_t>(channels) * static_cast<size_t>(frames);
    float* main = mainBus_->buffer_.GetData();
    for (auto& bus : buses_) {
        // A bus without emitters carries silence: its effects do not run.
        if (!bus->emitters_.empty()) bus->RunEffects(channels, frames);
        AddInto(main, bus->buffer_.GetData(), count);
    }
    mainBus_->RunEffects(channels, frames);
    AddInto(output, main, count);
}

AudioMixer* Audio_GetMixer() { return g_Mixer.load(std::memory_order_acquire); }

void Audio_SetMixer(AudioMixer* mixer) { g_Mixer.store(mixer, std::memory_order_release); }

AudioOutputFormat Audio_GetOutputFormat() {
    ALdeviceContext* context = GetCurrentALContext();
    const ALCdevice_struct* device = context ? context->GetDevice() : nullptr;
    if (!device) return {48000, 2};
    return {static_cast<int32_t>(device->frequency), device->NumChan};
}
