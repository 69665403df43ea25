#include "VXAL/src/SyncGroup.h"

#include <limits>
#include <memory>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
constexpr char kUnit[] = "VXAL/src/SyncGroup";
// Tracks outrank every other sound, so no later sound can steal their voices.
constexpr float kTrackPriority = std::numeric_limits<float>::max();

void ClearRecords(const std::vector<SyncGroupTrack>& tracks) {
    if (SourceCommandQueues* tracker = Audio_GetSourceCommandQueues()) {
        for (const SyncGroupTrack& track : tracks) {
            if (track.voice) tracker->Clear(track.voice->sourceIndex);
        }
    }
}
} // namespace

SyncGroup::SyncGroup(bool loopTracks) : loop(loopTracks) {}

SyncGroup::~SyncGroup() {
    if (state != kStopped) ForceStop();
}

void SyncGroup::AddAsset(uint32_t assetId) {
    if (state == kPlaying || state == kPaused) {
        VXALLog_Printf(2, "Error: Cannot add assets to a sync group that isn't stopped\n");
        return;
    }
    tracks.push_back({assetId, nullptr, -1});
    stoppedAtOnce.push_back(0);
}

void SyncGroup::Play() {
    if (state == kStopping) {
        ForceStop();
    } else if (state != kStopped) {
        VXALLog_Printf(2, "Error: Cannot play a sync group that isn't stopped\n");
        return;
    }
    if (tracks.empty()) {
        VXALLog_Printf(2, "Error: Cannot play a sync group that contains no tracks\n");
        return;
    }
    for (SyncGroupTrack& track : tracks) {
        const int32_t assetId = static_cast<int32_t>(track.assetId);
        const VoicePlayRequest request(assetId, kTrackPriority, loop);
        if (AudioVoice::CheckCanPlay(request)) {
            VXALLog_Printf(2, "Error: Failed to play sync group - playback configuration was invalid\n");
            UndoPartialPlay();
            return;
        }
        AudioVoice* voice = Audio_GetSoundSourceToPlay(assetId, kTrackPriority);
        if (!voice) {
            VXALLog_Printf(2, "Error: Failed to play sync group - could not acquire voice for channel\n");
            UndoPartialPlay();
            return;
        }
        sourceIds.push_back(Audio_SourceIdOfSlot(voice->sourceIndex));
        // The first source names itself, which leaves it without a leader; the rest follow it.
        VXOpenAL_SourceSetInt(sourceIds.back(), AL_SYNC_LEADER, sourceIds.front());
        voice->streamed = request.asset->IsStreamed();
        voice->Reset(request);
        voice->active = true;
        track.voice = voice;
        track.soundId = static_cast<int32_t>(voice->soundId);
        if (voice->streamed) {
            if (AudioEngineState* engine = *GetAudioEngineState()) {
                engine->SubmitDecodingTask(DecodingTask(*request.asset, *voice));
            }
        } else {
            VXOpenAL_BufferSetName(request.asset->deviceBuffer, request.asset->name.c_str());
            VXAL_CheckALError("Setting source buffer name", kUnit, "SyncGroup::Play", __LINE__);
        }
        if (SourceCommandQueues* tracker = Audio_GetSourceCommandQueues()) {
            tracker->Post(voice->sourceIndex, voice->soundId, track.assetId);
        }
    }
    VXOpenAL_SourcePlayv(static_cast<int>(sourceIds.size()), sourceIds.data());
    VXAL_CheckALError("Playing sources", kUnit, "SyncGroup::Play", __LINE__);
    state = kPlaying;
}

void SyncGroup::UndoPartialPlay() {
    if (sourceIds.empty()) return;
    ClearRecords(tracks);
    VXOpenAL_SourceForceStopv(static_cast<int>(sourceIds.size()), sourceIds.data());
    VXAL_CheckALError("Stopping sources", kUnit, "SyncGroup::Play", __LINE__);
    for (const SyncGroupTrack& track : tracks) {
        if (track.voice) track.voice->DetachEmitter();
    }
    Reset();
}

void SyncGroup::Pause() {
    if (state != kPlaying) {
        VXALLog_Printf(2, "Error: Cannot pause a sync group that isn't playing\n");
        return;
    }
    VXOpenAL_SourcePausev(static_cast<int>(sourceIds.size()), sourceIds.data());
    VXAL_CheckALError("Pausing sources", kUnit, "SyncGroup::Pause", __LINE__);
    state = kPaused;
}

void SyncGroup::Resume() {
    if (state != kPaused) {
        VXALLog_Printf(2, "Error: Cannot resume a sync group that isn't paused\n");
        return;
    }
    VXOpenAL_SourcePlayv(static_cast<int>(sourceIds.size()), sourceIds.data());
    VXAL_CheckALError("Playing sources", kUnit, "SyncGroup::Resume", __LINE__);
    state = kPlaying;
}

void SyncGroup::Stop() {
    if (state != kPlaying && state != kPaused) {
        VXALLog_Printf(2, "Error: Cannot stop a sync group that isn't playing\n");
        return;
    }
    ClearRecords(tracks);
    const std::size_t n = sourceIds.size();
    const std::unique_ptr<bool[]> atOnce(new bool[n]());
    VXOpenAL_SourceStopv(static_cast<int>(n), sourceIds.data(), atOnce.get());
    VXAL_CheckALError("Fading sources", kUnit, "SyncGroup::Stop", __LINE__);
    bool allAtOnce = true;
    for (std::size_t i = 0; i < n && i < tracks.size(); ++i) {
        stoppedAtOnce[i] = atOnce[i] ? 1 : 0;
        if (atOnce[i]) {
            if (tracks[i].voice) tracks[i].voice->DetachEmitter();
        } else {
            allAtOnce = false;
        }
    }
    if (allAtOnce) {
        Reset();
    } else {
        state = kStopping;
    }
}

void SyncGroup::ForceStop() {
    if (state == kStopped) {
        VXALLog_Printf(2, "Error: Cannot force stop a sync group that is already stopped\n");
        return;
    }
    // A stopping group marked its records when its fades began.
    if (state != kStopping) ClearRecords(tracks);
    VXOpenAL_SourceForceStopv(static_cast<int>(sourceIds.size()), sourceIds.data());
    VXAL_CheckALError("Stopping sources", kUnit, "SyncGroup::ForceStop", __LINE__);
    for (const SyncGroupTrack& track : tracks) {
        if (track.voice) track.voice->DetachEmitter();
    }
    Reset();
}

void SyncGroup::Tick() {
    if (state == kStopped) return;
    for (const SyncGroupTrack& track : tracks) {
        if (track.voice && track.voice->active && static_cast<int32_t>(track.voice->soundId) == track.soundId) return;
    }
    Reset();
}

float SyncGroup::GetPlaybackPosition() const {
    if ((state != kPlaying && state != kPaused) || sourceIds.empty()) return 0.0f;
    float seconds = 0.0f;
    VXOpenAL_SourceGetFloat(sourceIds.front(), AL_SEC_OFFSET, &seconds);
    VXAL_CheckALError("Getting source offset", kUnit, "SyncGroup::GetPlaybackPosition", __LINE__);
    return seconds;
}

void SyncGroup::Reset() {
    for (SyncGroupTrack& track : tracks) {
        track.voice = nullptr;
        track.soundId = -1;
    }
    for (uint8_t& flag : stoppedAtOnce) flag = 0;
    sourceIds.clear();
    state = kStopped;
}

namespace SyncGroupList {

int32_t Create(bool loop) {
    AudioEngineState* engine = *GetAudioEngineState();
    if (!engine) return -1;
    std::vector<SyncGroup*>& groups = *engine->GetSyncGroups();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i]) {
            groups[i] = new SyncGroup(loop);
            return static_cast<int32_t>(i);
        }
    }
    groups.push_back(new SyncGroup(loop));
    return static_cast<int32_t>(groups.size() - 1);
}

bool Free(int32_t index) {
    SyncGroup* group = Get(index);
    if (!group) return false;
    (*(*GetAudioEngineState())->GetSyncGroups())[static_cast<std::size_t>(index)] = nullptr;
    delete group;
    return true;
}

SyncGroup* Get(int32_t index) {
    AudioEngineState* engine = *GetAudioEngineState();
    if (!engine || index < 0) return nullptr;
    const std::vector<SyncGroup*>& groups = *engine->GetSyncGroups();
    return static_cast<std::size_t>(index) < groups.size() ? groups[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace SyncGroupList
