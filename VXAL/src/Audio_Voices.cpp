#include "VXAL/src/Audio_Voices.h"

#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
constexpr uint32_t kFirstInstanceId = 400001;
uint32_t g_NextInstanceId = kFirstInstanceId;
} // namespace

std::vector<std::unique_ptr<AudioVoice>>& Audio_Voices() {
    static std::vector<std::unique_ptr<AudioVoice>> voices;
    return voices;
}

uint32_t Audio_NextInstanceId() {
    return g_NextInstanceId++;
}

void Audio_ResetInstanceIds() {
    g_NextInstanceId = kFirstInstanceId;
}

AudioVoice* Audio_FindVoiceByInstance(int32_t instanceId) {
    for (const auto& voice : Audio_Voices()) {
        if (voice && voice->active && !voice->stopping && voice->soundId == static_cast<uint32_t>(instanceId)) {
            return voice.get();
        }
    }
    return nullptr;
}

bool Audio_NoiseIsPlaying(const AudioVoice* voice) {
    int32_t state = 0;
    VXOpenAL_SourceGetInt(Audio_SourceIdOfSlot(voice->sourceIndex), AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
