#include "VXAL/src/AudioEmitter.h"

#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

void AudioEmitter::SetBus(AudioBus* bus) {
    bus_ = bus;
    for (const AudioVoice* voice : voices) {
        if (!voice) continue;
        const int32_t source = Audio_SourceIdOfSlot(voice->sourceIndex);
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
