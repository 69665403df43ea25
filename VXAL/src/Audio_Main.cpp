#include "VXAL/src/Audio_Main.h"

#include <string>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Inputs.h"
#include "VXAL/src/Audio_Listener.h"
#include "VXAL/src/Audio_Queues.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/StreamDecoder.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VorbisStream.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr char kUnit[] = "VXAL/src/Audio_Main";
constexpr int32_t kDefaultVoices = 128;

uint32_t Uninitialised() {
    return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
}

int32_t SourceOf(const AudioVoice* voice) { return Audio_SourceIdOfSlot(voice->sourceIndex); }

// A decoding task failed: its sound ends as stopped.
void HandleFailedDecodingTask(const DecodingTask& task) {
    // Say which sound failed, by the index scripts use and its name, after the decoder's text.
    std::string subject;
    for (const auto& voice : Audio_Voices()) {
        if (!voice->active || voice->soundId != task.GetVoiceId()) continue;
        const SoundAssetTable& table = Audio_Assets();
        subject = "sound " + std::to_string(voice->assetId);
        if (voice->assetId < table.size() && table[voice->assetId]) subject += " \"" + table[voice->assetId]->name + "\"";
        break;
    }
    VXALLog_Printf(2, "Error: %s", StreamMessageAbout(task.GetError(), subject.c_str()).c_str());
    for (const auto& voice : Audio_Voices()) {
        if (!voice->active || voice->stopping || voice->soundId != task.GetVoiceId()) continue;
        if (SourceCommandQueues* tracker = Audio_GetSourceCommandQueues()) tracker->Clear(voice->sourceIndex);
        VXOpenAL_SourceStop(SourceOf(voice.get()));
        VXAL_CheckALError("Stopping source", kUnit, "HandleFailedDecodingTask", __LINE__);
        voice->DetachEmitter();
        return;
    }
}

} // namespace

uint32_t VXAL_Init() {
    ALCdevice_struct* device = VXOpenAL_OpenOutputDevice(nullptr);
    ALdeviceContext* context = ALdeviceContext::Create(device);
    VXOpenAL_MakeContextCurrent(context);

    CreateAudioEngineState();
    AudioEngineState* state = *GetAudioEngineState();
    state->Start();

    if (!Audio_GetMixer()) Audio_SetMixer(new AudioMixer());
    if (!Audio_GetListener()) Audio_SetListener(new AudioListener());
    Audio_CreateSources(kDefaultVoices);

    VXOpenAL_DistanceModel(AL_INVERSE_DISTANCE);
    VXAL_CheckALError("Setting distance model", kUnit, "VXAL_Init", __LINE__);
    if (AudioListener* listener = Audio_GetListener()) {
        listener->SetPosition(0.0f, 0.0f, 0.0f);
        listener->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    } else {
        VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio listener has not been initialised\n");
        VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio listener has not been initialised\n");
    }
    // Group 0, the default group, counts as loaded from the start.
    if (AudioGroup* group = Audio_GetGroupManager().Find(0)) {
        for (SoundAsset* asset : group->assets) Prepare(asset);
        group->SetState(AudioGroup::kLoaded);
    }
    if (!Audio_GetSourceCommandQueues()) Audio_SetSourceCommandQueues(new SourceCommandQueues());
    return VXAL_OK;
}

uint32_t VXAL_Tick() {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return Uninitialised();
    if (state->IsSuspended()) return VXAL_OK;

    if (DeviceChange_TakePending()) VXOpenAL_ReopenOutputDevice();

    SourceCommandQueues* tracker = Audio_GetSourceCommandQueues();
    if (tracker) tracker->Process();

    for (const auto& voice : Audio_Voices()) {
        if (!voice->active) continue;
        int32_t sourceState = 0;
        VXOpenAL_SourceGetInt(SourceOf(voice.get()), AL_SOURCE_STATE, &sourceState);
        if (sourceState == AL_STOPPED) voice->DetachEmitter();
    }

    state->TickSyncGroups();

    const int64_t now = VXALClock_Nanoseconds();
    MixClock_InitLastMixTime(now);
    VXAL_SetTickTime(now);

    Audio_GetGroupManager().Tick();
    if (AudioListener* listener = Audio_GetListener()) listener->Update();

    if (StreamDecoder* decoder = state->GetDecoderHost()->get()) {
        for (const DecodingTask& task : decoder->TakeFinishedTasks()) {
            if (task.GetStatus() == DecodingTask::kFailed) HandleFailedDecodingTask(task);
        }
    }

    FadingGainList_Update();

    for (const auto& voice : Audio_Voices()) {
        if (!voice->active || voice->stopping) continue;
        VXOpenAL_SourceSetParam(SourceOf(voice.get()), AL_GAIN, voice->GetEffectiveGain());
        VXAL_CheckALError("Setting source gain", kUnit, "VXAL_Tick", __LINE__);
    }

    for (const auto& emitter : Audio_Emitters()) {
        if (!emitter->active) continue;
        for (const AudioVoice* voice : emitter->voices) {
            if (!voice) continue;
            const int32_t source = SourceOf(voice);
            VXOpenAL_SourceSet3f(source, AL_POSITION, emitter->position[0], emitter->position[1], emitter->position[2]);
            VXAL_CheckALError("Setting source position", kUnit, "VXAL_Tick", __LINE__);
            VXOpenAL_SourceSet3f(source, AL_VELOCITY, emitter->velocity[0], emitter->velocity[1], emitter->velocity[2]);
            VXAL_CheckALError("Setting source velocity", kUnit, "VXAL_Tick", __LINE__);
        }
    }

    const SoundAssetTable& queues = Audio_Queues();
    for (size_t i = 0; i < queues.size(); ++i) {
        if (!queues[i]) continue;
        const int32_t handle = kAudioQueueBase + static_cast<int32_t>(i);
        Audio_ProcessQueueBuffers(Audio_FindVoiceByAsset(handle), handle, false);
    }
    return VXAL_OK;
}

uint32_t VXAL_SubTick() {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return Uninitialised();
    if (!state->IsSuspended()) {
        if (StreamDecoder* decoder = state->GetDecoderHost()->get()) decoder->Step();
    }
    return VXAL_OK;
}

uint32_t VXAL_Quit() {
    VXAL_SoundStopAll(true);
    Audio_Inputs().Shutdown();
    // A loader still preparing its group would use the device layer torn down below.
    for (auto& entry : Audio_GetGroupManager().groups) entry.second->JoinLoader();
    ALdeviceContext* context = GetCurrentALContext();
    // The device goes first: its mixing thread reads the engine state, which goes next.
    if (context && context->GetDevice()) {
        ALCdevice_Close(context->GetDevice());
        context->SetDevice(nullptr);
    }
    if (AudioEngineState* state = *GetAudioEngineState()) {
        Audio_DeleteSources("Audio_DeleteSources");
        state->StopDecoder();
        DestroyAudioEngineState();
    }
    if (context) {
        VXOpenAL_MakeContextCurrent(nullptr);
        ALdeviceContext::Destroy(context);
    }
    delete Audio_GetListener();
    Audio_SetListener(nullptr);
    Audio_GetGroupManager().Clear();
    Audio_Emitters().clear();
    Audio_ClearAssetTables();
    Audio_ClearQueueEvents();
    Audio_DeleteVoices();
    AudioMixer* mixer = Audio_GetMixer();
    Audio_SetMixer(nullptr);
    delete mixer;
    SourceCommandQueues* tracker = Audio_GetSourceCommandQueues();
    Audio_SetSourceCommandQueues(nullptr);
    delete tracker;
    FadingGainList_Clear();
    return VXAL_OK;
}
