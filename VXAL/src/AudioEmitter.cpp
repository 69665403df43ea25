#include "VXAL/src/AudioEmitter.h"

#include <atomic>

#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
std::atomic<AudioVoiceSourceLookup> g_VoiceSource{nullptr};
} // namespace

void AudioEmitter_SetVoiceSourceLookup(AudioVoiceSourceLookup lookup) { g_VoiceSource.store(lookup); }

void AudioEmitter::SetBus(AudioBus* bus) {
    bus_ = bus;
    const AudioVoiceSourceLookup lookup = g_VoiceSource.load();
    if (!lookup) return;
    for (const AudioVoice* voice : voices) {
        if (!voice) continue;
        const int32_t source = lookup(voice);
        if (source != 0) VXOpenAL_SourceSetPointer(source, AL_SOURCE_BUS, bus);
    }
}

void AudioEmitter::AddVoice(AudioVoice* voice) {
    for (AudioVoice*& slot : voices) {
        if (!slot || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

void AudioEmitter::RemoveVoice(AudioVoice* voice) {
    for (AudioVoice*& slot : voices) {
        if (slot == voice) slot = nullptr;
    }
    voice->emitter = nullptr;
}
