#include <cmath>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr char kUnit[] = "VXAL/src/Audio_Noise";
constexpr uint32_t kFirstSoundId = 400001;
uint32_t g_NextSoundId = kFirstSoundId;

#define CHECK_AL(step, function) VXAL_CheckALError(step, kUnit, function, __LINE__)

} // namespace

uint32_t AudioVoice_NextSoundId() { return g_NextSoundId++; }
void AudioVoice_ResetSoundIds() { g_NextSoundId = kFirstSoundId; }

double Audio_GetAssetDuration(int32_t handle) {
    const SoundAsset* asset = Audio_GetSoundAsset(handle);
    return asset && asset->format.duration > 0.0 ? asset->format.duration : 0.0;
}

// ---- VoicePlayRequest ----

VoicePlayRequest::VoicePlayRequest(int32_t id, double priorityValue, bool loopFlag) {
    SetAsset(id, -1, priorityValue, loopFlag);
}

VoicePlayRequest::VoicePlayRequest(const SoundPlayParams& params) {
    kind = params.mode;
    SetAsset(params.sound, params.emitter, params.priority, params.loop);
    gain = static_cast<float>(params.gain);
    startOffset = static_cast<float>(params.offset);
    pitch = static_cast<float>(params.pitch);
    listenerMask = static_cast<uint32_t>(params.listenerMask);
    x = params.x;
    y = params.y;
    z = params.z;
    falloffReference = params.falloffRef;
    falloffMaximum = params.falloffMax;
    falloffFactor = params.falloffFactor;
}

void VoicePlayRequest::SetAsset(int32_t id, int32_t index, double priorityValue, bool loopFlag) {
    assetId = id;
    asset = Audio_GetSoundAsset(id);
    emitterIndex = index;
    emitter = Audio_GetEmitter(index);
    loop = loopFlag;
    gain = 1.0f;
    startOffset = -1.0f;
    pitch = 1.0f;
    priority = static_cast<float>(priorityValue);
    listenerMask = emitter ? emitter->listenerMask : 1;
}

// ---- AudioVoice ----

AudioVoice::AudioVoice() : listenerMask(Audio_GetGlobalListenerMask()) { gain.Init(1.0f); }

int32_t AudioVoice::SourceId() const { return Audio_SourceIdOfSlot(sourceIndex); }

bool AudioVoice::CheckCanPlay(const VoicePlayRequest& request) {
    if (!request.asset) return true;
    if (!AudioGroup_IsLoaded(request.asset->groupId)) {
        const char* name = nullptr;
        VXAL_SoundGetName(request.assetId, &name);
        VXALLog_Printf(2, "Error: Audio group for %s (%d) is not loaded\n", name ? name : "", request.asset->groupId);
        return true;
    }
    if (request.kind == 2) {
        // SetAsset keeps only active emitters; tell a missing one from an inactive one.
        const auto& emitters = Audio_Emitters();
        const bool known = request.emitterIndex >= 0 && static_cast<size_t>(request.emitterIndex) < emitters.size() &&
                           emitters[static_cast<size_t>(request.emitterIndex)];
        if (!known) {
            VXALLog_Printf(2, "Error: No emitter found for index %d\n", request.emitterIndex);
            return true;
        }
        if (!request.emitter || !request.emitter->active) {
            VXALLog_Printf(2, "Error: Emitter %d is inactive\n", request.emitterIndex);
            return true;
        }
    }
    return false;
}

void AudioVoice::Reset(const VoicePlayRequest& request) {
    stopping = false;
    soundId = AudioVoice_NextSoundId();
    assetId = static_cast<uint32_t>(request.assetId);
    priority = request.priority;
    loop = request.loop && !request.asset->isQueue;
    gain.Set(request.gain, 0);
    startOffset = request.startOffset;
    pitch = request.pitch;
    listenerMask = request.listenerMask;
    emitter = request.emitter;
    loopStart = request.asset->loopStart;
    loopEnd = request.asset->loopEnd;
    if (request.kind == 2 && emitter) emitter->AddVoice(this);
    ConfigureSource(request);
}

void AudioVoice::ConfigureSource(const VoicePlayRequest& request) {
    static constexpr char kFn[] = "ConfigureSource";
    const int32_t id = SourceId();
    const SoundAsset* asset = request.asset;
    int32_t notifications = 0;
    if (asset->IsStreamed()) {
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STREAMING);
        CHECK_AL("Setting source type", kFn);
        VXOpenAL_SourceSetInt(id, AL_LOOPING, 0);
        CHECK_AL("Setting source loop state", kFn);
        VXOpenAL_SourceSetInt(id, AL_BUFFER, 0);
        CHECK_AL("Setting source buffer", kFn);
    } else if (asset->isQueue) {
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STREAMING);
        CHECK_AL("Setting source type", kFn);
        notifications = 1;
    } else {
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STATIC);
        CHECK_AL("Setting source type", kFn);
        VXOpenAL_SourceSetInt(id, AL_BUFFER, asset->deviceBuffer);
        CHECK_AL("Setting source buffer", kFn);
        VXOpenAL_SourceSetParam(id, AL_SEC_OFFSET, GetStartOffset());
        CHECK_AL("Setting source offset", kFn);
        VXOpenAL_SourceSetInt(id, AL_LOOPING, request.loop ? 1 : 0);
        CHECK_AL("Setting source loop state", kFn);
        VXOpenAL_SourceSetFloat(id, AL_LOOP_START, static_cast<float>(loopStart));
        CHECK_AL("Setting source loop start", kFn);
        VXOpenAL_SourceSetFloat(id, AL_LOOP_END, static_cast<float>(loopEnd));
        CHECK_AL("Setting source loop end", kFn);
    }
    VXOpenAL_SourceSetInt(id, AL_REPORT_PROCESSED, notifications);
    CHECK_AL("Setting buffer notifications", kFn);
    VXOpenAL_SourceSetParam(id, AL_GAIN, GetEffectiveGain());
    CHECK_AL("Setting source gain", kFn);
    VXOpenAL_SourceSetParam(id, AL_PITCH, ComputePitch());
    CHECK_AL("Setting source pitch", kFn);
    VXOpenAL_SourceSetPointer(id, AL_SOURCE_BUS, GetBus());
    CHECK_AL("Setting source bus", kFn);
    VXOpenAL_SetCurrentListenerMask(listenerMask);

    float maximum, reference, factor;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    if (request.kind == 0) {
        VXOpenAL_SourceSetParam(id, AL_MAX_DISTANCE, 100000.0f);
        CHECK_AL("Setting source max distance", kFn);
        VXOpenAL_SourceSetInt(id, AL_SOURCE_RELATIVE, 1);
        CHECK_AL("Setting source relativity", kFn);
        VXOpenAL_SourceSet3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
        CHECK_AL("Setting source position", kFn);
        VXOpenAL_SourceSet3f(id, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        CHECK_AL("Setting source velocity", kFn);
        return;
    }
    if (request.kind == 1) {
        maximum = request.falloffMaximum;
        reference = request.falloffReference;
        factor = request.falloffFactor;
        position[0] = request.x;
        position[1] = request.y;
        position[2] = request.z;
    } else if (request.kind == 2 && request.emitter) {
        const AudioEmitter& e = *request.emitter;
        maximum = e.falloffMaximum;
        reference = e.falloffReference;
        factor = e.falloffFactor;
        for (int i = 0; i < 3; ++i) {
            position[i] = e.position[i];
            velocity[i] = e.velocity[i];
        }
    } else {
        return;
    }
    VXOpenAL_SourceSetParam(id, AL_MAX_DISTANCE, maximum);
    CHECK_AL("Setting source max distance", kFn);
    VXOpenAL_SourceSetInt(id, AL_SOURCE_RELATIVE, 0);
    CHECK_AL("Setting source relativity", kFn);
    VXOpenAL_SourceSet3f(id, AL_POSITION, position[0], position[1], position[2]);
    CHECK_AL("Setting source position", kFn);
    VXOpenAL_SourceSet3f(id, AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    CHECK_AL("Setting source velocity", kFn);
    VXOpenAL_SourceSetParam(id, AL_REFERENCE_DISTANCE, reference);
    CHECK_AL("Setting source reference distance", kFn);
    VXOpenAL_SourceSetParam(id, AL_ROLLOFF_FACTOR, factor);
    CHECK_AL("Setting source rolloff factor", kFn);
    VXOpenAL_SourceSetInt(id, AL_DISTANCE_MODEL, FalloffModelToAL());
    CHECK_AL("Setting source distance model", kFn);
}

void AudioVoice::DetachEmitter() {
    active = false;
    stopping = false;
    if (emitter) emitter->RemoveVoice(this);
}

float AudioVoice::GetStartOffset() const {
    if (startOffset != -1.0f) return startOffset;
    const SoundAsset* asset = Audio_GetSoundAsset(static_cast<int32_t>(assetId));
    return asset ? asset->defaultPosition : 0.0f;
}

AudioBus* AudioVoice::GetBus() const {
    if (emitter) return emitter->GetBus();
    const AudioMixer* mixer = Audio_GetMixer();
    return mixer ? mixer->GetMainBus() : nullptr;
}

float AudioVoice::GetEffectiveGain() const {
    const SoundAsset* asset = Audio_GetSoundAsset(static_cast<int32_t>(assetId));
    float value = gain.Get();
    value *= asset ? asset->gain.Get() : 1.0f;
    value *= emitter ? emitter->gain.Get() : 1.0f;
    value *= asset ? Audio_GroupGain(asset->groupId) : 1.0f;
    return value;
}

float AudioVoice::ComputePitch() const {
    const SoundAsset* asset = Audio_GetSoundAsset(static_cast<int32_t>(assetId));
    const float p = (asset ? asset->pitch : 1.0f) * pitch * (emitter ? emitter->pitch : 1.0f);
    const float upper = streamed ? 4.0f : 256.0f;
    const float lower = 1.0f / 256.0f;
    float r;
    if (!(p > lower)) {
        r = lower; // also for a value that is not a number
    } else {
        r = p > upper ? upper : p;
    }
    if (r != p) {
        VXALLog_Printf(3, "Warning: Source pitch was clipped to %f\n", static_cast<double>(r));
        if (streamed && r == 4.0f) {
            VXALLog_Printf(4, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
        }
    }
    return r;
}

double AudioVoice::GetLoopStart() const { return Live() ? loopStart : 0.0; }
double AudioVoice::GetLoopEnd() const { return Live() ? loopEnd : 0.0; }
bool AudioVoice::GetLoopState() const { return Live() && loop; }

double AudioVoice::GetEffectiveLoopEnd() const {
    if (!Live()) return 0.0;
    return loopEnd > 0.0 ? loopEnd : Audio_GetAssetDuration(static_cast<int32_t>(assetId));
}

namespace {

void PostCommand(uint32_t soundId, const StreamCommand& command) {
    if (AudioEngineState* state = *GetAudioEngineState()) state->PostSourceCommand(soundId, command);
}

} // namespace

void AudioVoice::SetLoopEnd(double x) {
    if (!Live()) return;
    const double lower = x > 0.0 ? loopStart : 0.0;
    double v = x > lower ? x : lower;
    if (v != x) {
        VXALLog_Printf(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", x,
                       v, lower);
    } else {
        const double duration = Audio_GetAssetDuration(static_cast<int32_t>(assetId));
        v = x < duration ? x : duration;
        if (v != x) {
            VXALLog_Printf(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", x,
                           v);
        }
    }
    loopEnd = v;
    if (streamed) {
        PostCommand(soundId, StreamCommand::Seconds(StreamCommand::kLoopEnd, v));
    } else {
        VXOpenAL_SourceSetFloat(SourceId(), AL_LOOP_END, static_cast<float>(v));
        CHECK_AL("Setting source loop end", "SetLoopEnd");
    }
}

void AudioVoice::SetLoopStart(double x) {
    if (!Live()) return;
    const double a = x > 0.0 ? x : 0.0;
    double v = a;
    if (a != x) {
        VXALLog_Printf(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, x);
    } else {
        const double e = GetEffectiveLoopEnd();
        v = e < a ? e : a;
        if (v != x) {
            VXALLog_Printf(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n",
                           x, v, e);
        }
    }
    loopStart = v;
    if (streamed) {
        PostCommand(soundId, StreamCommand::Seconds(StreamCommand::kLoopStart, v));
    } else {
        VXOpenAL_SourceSetFloat(SourceId(), AL_LOOP_START, static_cast<float>(v));
        CHECK_AL("Setting source loop start", "SetLoopStart");
    }
}

void AudioVoice::SetLoopState(bool flag) {
    if (!Live()) return;
    loop = flag;
    if (streamed) {
        PostCommand(soundId, StreamCommand::Flag(StreamCommand::kLoop, flag));
    } else {
        VXOpenAL_SourceSetInt(SourceId(), AL_LOOPING, flag ? 1 : 0);
        CHECK_AL("Setting source loop state", "SetLoopState");
    }
}
