#include "VXAL/src/Audio_Voices.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/SyncGroup.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXAL_TestHooks.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr char kUnit[] = "VXAL/src/Audio_Voices";
constexpr float kStoppingPriority = std::numeric_limits<float>::lowest();

int32_t SourceOf(const AudioVoice* voice) { return Audio_SourceIdOfSlot(voice->sourceIndex); }

bool IsQueueHandle(uint32_t handle) { return handle / 100000 == 2; }

int32_t SourceInt(const AudioVoice* voice, int32_t property, int32_t initial, const char* step, const char* fn) {
    int32_t value = initial;
    VXOpenAL_SourceGetInt(SourceOf(voice), property, &value);
    VXAL_CheckALError(step, kUnit, fn, __LINE__);
    return value;
}

uint32_t NoInstance() {
    return VXAL_SetError(VXAL_ERR_NO_SUCH_INSTANCE, "Index did not map to an existing sound instance\n");
}

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

// Every voice of an asset handle that is not stopping.
template <typename Fn>
void ForEachVoiceOf(int32_t handle, Fn&& fn) {
    for (const auto& voice : Audio_Voices()) {
        if (voice->assetId == static_cast<uint32_t>(handle) && !voice->stopping && fn(voice.get())) return;
    }
}

} // namespace

std::vector<std::unique_ptr<AudioVoice>>& Audio_Voices() {
    static std::vector<std::unique_ptr<AudioVoice>> voices;
    return voices;
}

void Audio_CreateSources(int32_t n) {
    AudioSourceIds& ids = Audio_GetSourceIds();
    ids.count = std::max(n, 0);
    ids.ids = static_cast<int32_t*>(VXAL_Alloc(sizeof(int32_t) * static_cast<size_t>(std::max(ids.count, 1))));
    std::fill(ids.ids, ids.ids + ids.count, 0);
    VXOpenAL_GenSources(ids.count, ids.ids);
    VXAL_CheckALError("Generating sources", kUnit, "Audio_CreateSources", __LINE__);
}

void Audio_DeleteSources(const char* function) {
    AudioSourceIds& ids = Audio_GetSourceIds();
    if (!ids.ids) return;
    VXOpenAL_DeleteSources(ids.count, ids.ids);
    VXAL_CheckALError("Deleting sources", kUnit, function, __LINE__);
    VXAL_Free(ids.ids);
    ids.ids = nullptr;
    ids.count = 0;
}

void Audio_DeleteVoices() {
    for (const auto& voice : Audio_Voices()) FadingGainList_Remove(&voice->gain);
    Audio_Voices().clear();
}

AudioVoice* Audio_FindVoiceByInstance(int32_t instanceId) {
    for (const auto& voice : Audio_Voices()) {
        if (voice->active && !voice->stopping && voice->soundId == static_cast<uint32_t>(instanceId)) {
            return voice.get();
        }
    }
    return nullptr;
}

AudioVoice* Audio_FindVoiceByAsset(int32_t assetId) {
    for (const auto& voice : Audio_Voices()) {
        if (voice->assetId == static_cast<uint32_t>(assetId) && !voice->stopping) return voice.get();
    }
    return nullptr;
}

bool Audio_NoiseIsPlaying(const AudioVoice* voice) {
    if (!voice->active) return false;
    const int32_t state = SourceInt(voice, AL_SOURCE_STATE, 0, "Getting source state", "Audio_NoiseIsPlaying");
    return state == AL_PLAYING || state == AL_PAUSED || state == AL_PENDING;
}

bool Audio_NoiseIsPaused(const AudioVoice* voice) {
    if (!voice->active) return false;
    // The mix starts a waiting source on its own thread, and the saved state goes with the
    // start: both reads are made under one hold of the (re-entrant) source lock, or a pause
    // asked for before the start can be missed by both.
    std::optional<VXALLockScope> hold;
    if (ALdeviceContext* context = GetCurrentALContext()) hold.emplace(context->sourceLock);
    const int32_t state = SourceInt(voice, AL_SOURCE_STATE, 0, "Getting source state", "Audio_NoiseIsPaused");
    if (state == AL_PAUSED) return true;
    return state == AL_PENDING &&
           SourceInt(voice, AL_SAVED_STATE, 0, "Getting source pending state", "Audio_NoiseIsPaused") == AL_PAUSED;
}

AudioVoice* Audio_GetSoundSourceToPlay(int32_t assetId, float priority) {
    AudioEngineState* state = *GetAudioEngineState();
    const SoundAsset* asset = Audio_GetSoundAsset(assetId);
    if (!state || !asset) return nullptr;
    const bool streamedSound = asset->IsStreamed();
    auto& voices = Audio_Voices();
    if (asset->isQueue) {
        if (AudioVoice* holder = Audio_FindVoiceByAsset(assetId)) {
            if (Audio_NoiseIsPlaying(holder)) {
                VXALLog_Printf(2, "Error: Can only play one instance of each audio queue\n");
                return nullptr;
            }
            return holder;
        }
    }
    for (const auto& voice : voices) {
        if (IsQueueHandle(voice->assetId) &&
            SourceInt(voice.get(), AL_BUFFERS_QUEUED, -1, "Getting buffers queued", "Audio_GetSoundSourceToPlay") > 0) {
            continue;
        }
        if (!voice->active && !voice->stopping) return voice.get();
    }
    if (voices.size() < state->GetVoiceLimit()) {
        auto voice = std::make_unique<AudioVoice>();
        voice->sourceIndex = static_cast<int32_t>(voices.size());
        voices.push_back(std::move(voice));
        return voices.back().get();
    }
    AudioVoice* candidate = nullptr;
    float threshold = priority;
    for (const auto& voice : voices) {
        if (voice->priority < threshold && (!voice->streamed || streamedSound)) {
            candidate = voice.get();
            threshold = voice->priority;
        }
    }
    if (candidate) Audio_StopSoundNoise(candidate, true);
    return candidate;
}

bool Audio_StartSoundNoise(SoundAsset* asset, AudioVoice* voice) {
    const int32_t source = SourceOf(voice);
    bool started = false;
    if (asset->isQueue) {
        int32_t queued = 0, processed = 0;
        VXOpenAL_SourceGetInt(source, AL_BUFFERS_QUEUED, &queued);
        VXOpenAL_SourceGetInt(source, AL_BUFFERS_PROCESSED, &processed);
        if (queued - processed > 0) {
            VXOpenAL_SetCurrentListenerMask(voice->listenerMask);
            VXOpenAL_SourcePlay(source);
            VXAL_CheckALError("Playing source", kUnit, "Audio_StartSoundNoise", __LINE__);
            started = true;
        } else {
            VXALLog_Printf(2, "Error: Audio queue has no queued buffers\n");
        }
    } else if (asset->IsStreamed()) {
        if (AudioEngineState* state = *GetAudioEngineState()) state->SubmitDecodingTask(DecodingTask(*asset, *voice));
        VXOpenAL_SourcePlay(source);
        VXAL_CheckALError("Playing source", kUnit, "Audio_StartSoundNoise", __LINE__);
        started = true;
    } else if (asset->deviceBuffer > 0) {
        VXOpenAL_SourceSetInt(source, AL_BUFFER, asset->deviceBuffer);
        VXAL_CheckALError("Setting source buffer name", kUnit, "Audio_StartSoundNoise", __LINE__);
        VXOpenAL_SourcePlay(source);
        VXAL_CheckALError("Playing source", kUnit, "Audio_StartSoundNoise", __LINE__);
        started = true;
    }
    if (started) {
        voice->active = true;
        voice->streamed = asset->IsStreamed();
    } else if (voice->emitter) {
        voice->emitter->RemoveVoice(voice);
    }
    return started;
}

void Audio_StopSoundNoise(AudioVoice* voice, bool immediate) {
    if (!voice) return;
    const bool queue = IsQueueHandle(voice->assetId);
    if (!voice->active && !queue) return;
    if (!immediate && voice->stopping) return;
    if (!voice->stopping) {
        if (!queue) {
            if (SourceCommandQueues* tracker = Audio_GetSourceCommandQueues()) tracker->Clear(voice->sourceIndex);
        }
        AudioEngineState* state = *GetAudioEngineState();
        if (voice->streamed && state) {
            state->PostSourceCommand(voice->soundId, StreamCommand::Flag(StreamCommand::kClose, true));
        }
    }
    const int32_t source = SourceOf(voice);
    if (immediate) {
        VXOpenAL_SourceStop(source);
        VXAL_CheckALError("Stopping source", kUnit, "Audio_StopSoundNoise", __LINE__);
        voice->DetachEmitter();
        return;
    }
    bool stopped = false;
    VXOpenAL_SourceFadeOut(source, &stopped);
    VXAL_CheckALError("Fading source", kUnit, "Audio_StopSoundNoise", __LINE__);
    if (stopped) {
        voice->DetachEmitter();
    } else {
        voice->stopping = true;
        voice->priority = kStoppingPriority;
    }
}

void Audio_PauseSoundNoise(AudioVoice* voice) {
    if (!voice->active || voice->stopping) return;
    VXOpenAL_SourcePause(SourceOf(voice));
    VXAL_CheckALError("Pausing source", kUnit, "Audio_PauseSoundNoise", __LINE__);
}

void Audio_ResumeSoundNoise(AudioVoice* voice) {
    if (!voice->active || voice->stopping) return;
    VXOpenAL_SetCurrentListenerMask(voice->listenerMask);
    VXOpenAL_SourcePlay(SourceOf(voice));
    VXAL_CheckALError("Playing source", kUnit, "Audio_ResumeSoundNoise", __LINE__);
}

uint32_t VXAL_SoundPlay(const SoundPlayParams* params, int32_t* instanceId) {
    if (!params || !instanceId) return NullParameter();
    *instanceId = -1;
    const VoicePlayRequest request(*params);
    if (AudioVoice::CheckCanPlay(request)) return VXAL_OK;
    AudioVoice* voice = Audio_GetSoundSourceToPlay(request.assetId, request.priority);
    if (!voice) return VXAL_OK;
    // The voice leaves the queue it played last; the queue must not keep pointing at it.
    if (IsQueueHandle(voice->assetId) && voice->assetId != static_cast<uint32_t>(request.assetId)) {
        SoundAsset* queue = Audio_GetSoundAsset(static_cast<int32_t>(voice->assetId));
        if (queue && queue->queueVoice == voice) queue->queueVoice = nullptr;
    }
    voice->Reset(request);
    if (!Audio_StartSoundNoise(request.asset, voice)) return VXAL_OK;
    if (!request.asset->isQueue) {
        if (SourceCommandQueues* tracker = Audio_GetSourceCommandQueues()) {
            tracker->Post(voice->sourceIndex, voice->soundId, voice->assetId);
        }
    }
    *instanceId = static_cast<int32_t>(voice->soundId);
    VXAL_NoteRequest(VXALRequest::Play, request.assetId, request.loop ? 1 : 0);
    return VXAL_OK;
}

uint32_t VXAL_SoundStop(int32_t handle) {
    VXAL_NoteRequest(VXALRequest::Stop, handle, 0);
    if (handle >= kAudioInstanceBase) {
        Audio_StopSoundNoise(Audio_FindVoiceByInstance(handle), false);
        return VXAL_OK;
    }
    ForEachVoiceOf(handle, [](AudioVoice* voice) {
        Audio_StopSoundNoise(voice, false);
        return false;
    });
    return VXAL_OK;
}

uint32_t VXAL_SoundStopAll(bool immediate) {
    for (const auto& voice : Audio_Voices()) Audio_StopSoundNoise(voice.get(), immediate);
    return VXAL_OK;
}

namespace {

uint32_t ForHandle(int32_t handle, void (*action)(AudioVoice*)) {
    if (handle >= kAudioInstanceBase) {
        AudioVoice* voice = Audio_FindVoiceByInstance(handle);
        if (!voice) return NoInstance();
        action(voice);
        return VXAL_OK;
    }
    for (const auto& voice : Audio_Voices()) {
        if (voice->assetId == static_cast<uint32_t>(handle)) action(voice.get());
    }
    return VXAL_OK;
}

} // namespace

uint32_t VXAL_SoundPause(int32_t handle) {
    VXAL_NoteRequest(VXALRequest::Pause, handle, 0);
    return ForHandle(handle, Audio_PauseSoundNoise);
}
uint32_t VXAL_SoundResume(int32_t handle) {
    VXAL_NoteRequest(VXALRequest::Resume, handle, 0);
    return ForHandle(handle, Audio_ResumeSoundNoise);
}

// Sync groups first, so that their tracks pause and resume together.
uint32_t VXAL_SoundPauseAll() {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
    for (SyncGroup* group : *state->GetSyncGroups()) {
        if (group && group->GetState() == SyncGroup::kPlaying) group->Pause();
    }
    for (const auto& voice : Audio_Voices()) Audio_PauseSoundNoise(voice.get());
    return VXAL_OK;
}

uint32_t VXAL_SoundResumeAll() {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
    for (SyncGroup* group : *state->GetSyncGroups()) {
        if (group && group->GetState() == SyncGroup::kPaused) group->Resume();
    }
    for (const auto& voice : Audio_Voices()) Audio_ResumeSoundNoise(voice.get());
    return VXAL_OK;
}

uint32_t VXAL_SoundIsPlaying(int32_t handle, bool* playing) {
    if (!playing) return NullParameter();
    *playing = false;
    if (handle >= kAudioInstanceBase) {
        const AudioVoice* voice = Audio_FindVoiceByInstance(handle);
        *playing = voice && Audio_NoiseIsPlaying(voice);
        return VXAL_OK;
    }
    ForEachVoiceOf(handle, [playing](AudioVoice* voice) { return *playing = Audio_NoiseIsPlaying(voice); });
    return VXAL_OK;
}

uint32_t VXAL_SoundIsPaused(int32_t handle, bool* paused) {
    if (!paused) return NullParameter();
    *paused = false;
    if (handle >= kAudioInstanceBase) {
        const AudioVoice* voice = Audio_FindVoiceByInstance(handle);
        if (!voice) return NoInstance();
        *paused = Audio_NoiseIsPaused(voice);
        return VXAL_OK;
    }
    ForEachVoiceOf(handle, [paused](AudioVoice* voice) { return *paused = Audio_NoiseIsPaused(voice); });
    return VXAL_OK;
}

uint32_t VXAL_SoundGetIdFromVoice(int32_t instanceId, int32_t* assetId) {
    if (!assetId) return NullParameter();
    const AudioVoice* voice = Audio_FindVoiceByInstance(instanceId);
    if (!voice) return NoInstance();
    *assetId = static_cast<int32_t>(voice->assetId);
    return VXAL_OK;
}

uint32_t VXAL_PopEndOfPlaybackEvent(EndOfPlaybackEvent* event) {
    if (!event) return NullParameter();
    SourceCommandQueues* tracker = Audio_GetSourceCommandQueues();
    if (!tracker || tracker->GetQueueEvents().empty()) return VXAL_NOTHING_LEFT;
    const QueueEvent e = tracker->GetQueueEvents().front();
    tracker->GetQueueEvents().pop_front();
    *event = {e.soundId, e.assetId, e.wasStopped};
    return VXAL_OK;
}

uint32_t VXAL_EngineSetNumVoices(int32_t count) {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
    const int32_t n = std::max(count, 0);
    if (static_cast<uint64_t>(n) == state->GetVoiceLimit()) return VXAL_OK;
    VXALLog_Printf(4, "Setting audio channel count to %d\n", n);
    VXAL_SoundStopAll(true);
    // The groups' tracks were just stopped and their voices are about to go.
    for (SyncGroup* group : *state->GetSyncGroups()) {
        if (group) group->Reset();
    }
    state->SetVoiceLimit(static_cast<uint64_t>(n));
    Audio_DeleteSources("VXAL_EngineSetNumVoices");
    Audio_DeleteVoices();
    if (SourceCommandQueues* tracker = Audio_GetSourceCommandQueues()) tracker->CancelAll();
    Audio_CreateSources(n);
    return VXAL_OK;
}
