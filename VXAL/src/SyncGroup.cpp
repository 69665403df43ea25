#include "VXAL/src/SyncGroup.h"

#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
constexpr char kUnit[] = "VXAL/src/SyncGroup";
} // namespace

SyncGroup::SyncGroup(bool loopTracks) : loop(loopTracks) {}

SyncGroup::~SyncGroup() {
    if (state != kStopped) ForceStop();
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

void SyncGroup::ForceStop() {
    if (state == kStopped) {
        VXALLog_Printf(2, "Error: Cannot force stop a sync group that is already stopped\n");
        return;
    }
    // A stopping group marked its records when its fades began.
    if (state != kStopping) {
        if (SourceCommandQueues* tracker = Audio_GetSourceCommandQueues()) {
            for (const SyncGroupTrack& track : tracks) {
                if (track.voice) tracker->Clear(track.voice->sourceIndex);
            }
        }
    }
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

void SyncGroup::Reset() {
    for (SyncGroupTrack& track : tracks) {
        track.voice = nullptr;
        track.soundId = -1;
    }
    for (uint8_t& flag : stoppedAtOnce) flag = 0;
    sourceIds.clear();
    state = kStopped;
}
