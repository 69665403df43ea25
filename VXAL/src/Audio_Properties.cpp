#include "VXAL/src/Audio_Properties.h"

#include <algorithm>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXAL_TestHooks.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr char kUnit[] = "VXAL/src/Audio_Properties";
constexpr float kSmallestPitch = 1.1754944e-38f; // the smallest positive normal 32-bit float

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

uint32_t NoInstance() {
    return VXAL_SetError(VXAL_ERR_NO_SUCH_INSTANCE, "Index did not map to an existing sound instance\n");
}

uint32_t NoLoopingOnQueues() {
    return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Audio queues do not support looping operations\n");
}

bool IsQueueHandle(int32_t handle) { return handle >= kAudioQueueBase && handle < kAudioStreamBase; }

int32_t SourceOf(const AudioVoice* voice) { return Audio_SourceIdOfSlot(voice->sourceIndex); }

bool Live(const AudioVoice* voice) { return voice->active && !voice->stopping && voice->sourceIndex >= 0; }

void WriteGain(const AudioVoice* voice) {
    VXOpenAL_SourceSetParam(SourceOf(voice), AL_GAIN, voice->GetEffectiveGain());
    VXAL_CheckALError("Setting source gain", kUnit, "WriteGain", __LINE__);
}

void WritePitch(const AudioVoice* voice) {
    VXOpenAL_SourceSetParam(SourceOf(voice), AL_PITCH, voice->ComputePitch());
    VXAL_CheckALError("Setting source pitch", kUnit, "WritePitch", __LINE__);
}

// The voice of a playing sound instance with its asset; asset-range handles name none.
uint32_t ResolveInstance(int32_t instanceId, SoundAsset** asset, AudioVoice** voice) {
    if (instanceId < kAudioInstanceBase) return NoInstance();
    return Audio_ResolveHandle(instanceId, asset, voice);
}

} // namespace

uint32_t VXAL_AudioSetGain(int32_t handle, float gain, int32_t milliseconds) {
    VXAL_NoteRequest(VXALRequest::Gain, handle, gain);
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Audio_ResolveHandle(handle, &asset, &voice)) return code;
    gain = std::max(gain, 0.0f);
    if (voice) {
        voice->gain.Set(gain, milliseconds);
        if (milliseconds == 0 && Live(voice)) WriteGain(voice);
        return VXAL_OK;
    }
    // With a fade the voices follow the asset's gain through the tick.
    asset->gain.Set(gain, milliseconds);
    if (milliseconds != 0) return VXAL_OK;
    for (const auto& v : Audio_Voices()) {
        if (v->assetId == static_cast<uint32_t>(handle) && Live(v.get())) WriteGain(v.get());
    }
    return VXAL_OK;
}

uint32_t VXAL_AudioSetPitch(int32_t handle, float pitch) {
    VXAL_NoteRequest(VXALRequest::Pitch, handle, pitch);
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Audio_ResolveHandle(handle, &asset, &voice)) return code;
    pitch = std::max(pitch, kSmallestPitch);
    if (voice) {
        voice->pitch = pitch;
        WritePitch(voice);
        return VXAL_OK;
    }
    asset->pitch = pitch;
    for (const auto& v : Audio_Voices()) {
        if (v->assetId == static_cast<uint32_t>(handle) && v->active && !v->stopping) WritePitch(v.get());
    }
    return VXAL_OK;
}

uint32_t VXAL_AudioSetListenerMask(int32_t instanceId, uint32_t mask) {
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = ResolveInstance(instanceId, &asset, &voice)) return code;
    voice->listenerMask = mask;
    VXOpenAL_SourceSetListenerMask(SourceOf(voice), mask);
    VXAL_CheckALError("Setting source listener mask", kUnit, "VXAL_AudioSetListenerMask", __LINE__);
    return VXAL_OK;
}

uint32_t VXAL_AudioGetListenerMask(int32_t handle, uint32_t* mask) {
    if (!mask) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Audio_ResolveHandle(handle, &asset, &voice)) return code;
    // An asset has no mask of its own: the out-parameter is left as it was.
    if (voice) *mask = voice->GetListenerMask();
    return VXAL_OK;
}

uint32_t VXAL_AudioGetPlaybackPosition(int32_t handle, float* seconds) {
    if (!seconds) return NullParameter();
    AudioVoice* voice = nullptr;
    if (handle >= kAudioInstanceBase) {
        voice = Audio_FindVoiceByInstance(handle);
    } else if (IsQueueHandle(handle)) {
        voice = Audio_FindVoiceByAsset(handle);
    } else {
        const SoundAsset* asset = Audio_GetSoundAsset(handle);
        if (!asset) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio asset\n");
        *seconds = asset->defaultPosition;
        return VXAL_OK;
    }
    if (!voice) return NoInstance();
    const SoundAsset* asset = Audio_GetSoundAsset(static_cast<int32_t>(voice->assetId));
    if (!asset) return VXAL_SetError(VXAL_ERR_FAILED, "Sound instance did not map to a valid audio asset\n");
    int32_t state = 0;
    VXOpenAL_SourceGetInt(SourceOf(voice), AL_SOURCE_STATE, &state);
    VXAL_CheckALError("Getting source state", kUnit, "VXAL_AudioGetPlaybackPosition", __LINE__);
    if (state != AL_PENDING) {
        float offset = 0.0f;
        VXOpenAL_SourceGetFloat(SourceOf(voice), AL_SEC_OFFSET, &offset);
        VXAL_CheckALError("Getting source offset", kUnit, "VXAL_AudioGetPlaybackPosition", __LINE__);
        *seconds = offset;
        return VXAL_OK;
    }
    // Not begun yet: where it is going to start.
    *seconds = voice->startOffset != -1.0f ? voice->startOffset : asset->defaultPosition;
    return VXAL_OK;
}

uint32_t VXAL_AudioSetPlaybackPosition(int32_t handle, float seconds) {
    AudioEngineState* engine = *GetAudioEngineState();
    if (!engine) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
    seconds = std::max(seconds, 0.0f);
    if (IsQueueHandle(handle)) {
        return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Audio queues do not support seek operations\n");
    }
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Audio_ResolveHandle(handle, &asset, &voice)) return code;
    if (!voice) {
        float duration = -1.0f;
        VXAL_SoundGetDuration(handle, &duration);
        if (!(duration > seconds)) {
            return VXAL_SetError(VXAL_ERR_BAD_VALUE, "Audio playback position cannot be greater than its duration\n");
        }
        asset->defaultPosition = seconds;
        return VXAL_OK;
    }
    voice->startOffset = seconds;
    const int32_t source = SourceOf(voice);
    if (asset->IsStreamed()) {
        // The decoder seeks its stream and refills the source from the new place.
        VXOpenAL_SourceResetStream(source);
        VXAL_CheckALError("Invalidating source buffers", kUnit, "VXAL_AudioSetPlaybackPosition", __LINE__);
        engine->PostSourceCommand(voice->soundId, StreamCommand::Seconds(StreamCommand::kSeek, seconds));
    } else {
        VXOpenAL_SourceSetParam(source, AL_SEC_OFFSET, seconds);
        VXAL_CheckALError("Setting source offset", kUnit, "VXAL_AudioSetPlaybackPosition", __LINE__);
    }
    return VXAL_OK;
}

namespace {

uint32_t GetLoopPoint(int32_t handle, double* seconds, bool end) {
    if (!seconds) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Audio_ResolveHandle(handle, &asset, &voice)) return code;
    if (voice) {
        *seconds = end ? voice->GetLoopEnd() : voice->GetLoopStart();
    } else {
        *seconds = end ? asset->loopEnd : asset->loopStart;
    }
    return VXAL_OK;
}

uint32_t SetLoopPoint(int32_t handle, double seconds, bool end) {
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Audio_ResolveHandle(handle, &asset, &voice)) return code;
    if (asset->isQueue) return NoLoopingOnQueues();
    if (voice) {
        if (end) {
            voice->SetLoopEnd(seconds);
        } else {
            voice->SetLoopStart(seconds);
        }
        return VXAL_OK;
    }
    if (!(asset->format.duration > 0.0)) {
        return VXAL_SetError(VXAL_ERR_FAILED, "Audio asset did not have a valid duration\n");
    }
    if (end) {
        asset->SetLoopEnd(seconds);
    } else {
        asset->SetLoopStart(seconds);
    }
    const double stored = end ? asset->loopEnd : asset->loopStart;
    for (const auto& v : Audio_Voices()) {
        if (v->assetId != static_cast<uint32_t>(handle)) continue;
        if (end) {
            v->SetLoopEnd(stored);
        } else {
            v->SetLoopStart(stored);
        }
    }
    return VXAL_OK;
}

} // namespace

uint32_t VXAL_LoopGetStart(int32_t handle, double* seconds) { return GetLoopPoint(handle, seconds, false); }
uint32_t VXAL_LoopGetEnd(int32_t handle, double* seconds) { return GetLoopPoint(handle, seconds, true); }
uint32_t VXAL_LoopSetStart(int32_t handle, double seconds) { return SetLoopPoint(handle, seconds, false); }
uint32_t VXAL_LoopSetEnd(int32_t handle, double seconds) { return SetLoopPoint(handle, seconds, true); }

uint32_t VXAL_LoopGetState(int32_t instanceId, bool* loop) {
    if (!loop) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = ResolveInstance(instanceId, &asset, &voice)) return code;
    *loop = voice->GetLoopState();
    return VXAL_OK;
}

uint32_t VXAL_LoopSetState(int32_t instanceId, bool loop) {
    VXAL_NoteRequest(VXALRequest::Loop, instanceId, loop ? 1 : 0);
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = ResolveInstance(instanceId, &asset, &voice)) return code;
    if (asset->isQueue) return NoLoopingOnQueues();
    voice->SetLoopState(loop);
    return VXAL_OK;
}
