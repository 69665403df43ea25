#include "VXAL/src/Audio_SyncGroups.h"

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SyncGroup.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

uint32_t NotInitialised() {
    return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
}

// The group an id names, or null with the failure's code set.
SyncGroup* Find(int32_t id, uint32_t* code) {
    if (!*GetAudioEngineState()) {
        *code = NotInitialised();
        return nullptr;
    }
    SyncGroup* group = SyncGroupList::Get(id);
    if (!group) *code = VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio sync group\n");
    return group;
}

uint32_t Control(int32_t id, void (SyncGroup::*step)()) {
    uint32_t code = VXAL_OK;
    SyncGroup* group = Find(id, &code);
    if (group) (group->*step)();
    return code;
}

} // namespace

uint32_t VXAL_SyncGroupCreate(bool loop, int32_t* id) {
    if (!id) return NullParameter();
    if (!*GetAudioEngineState()) return NotInitialised();
    *id = SyncGroupList::Create(loop);
    return VXAL_OK;
}

uint32_t VXAL_SyncGroupFree(int32_t id) {
    uint32_t code = VXAL_OK;
    if (Find(id, &code)) SyncGroupList::Free(id);
    return code;
}

uint32_t VXAL_SyncGroupAddSound(int32_t id, int32_t assetHandle, int32_t* trackIndex) {
    if (!trackIndex) return NullParameter();
    if (!*GetAudioEngineState()) return NotInitialised();
    const SoundAsset* asset = assetHandle < kAudioInstanceBase ? Audio_GetSoundAsset(assetHandle) : nullptr;
    if (!asset) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio asset\n");
    if (!AudioGroup_IsLoaded(asset->groupId)) {
        return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Audio group for asset has not been loaded\n");
    }
    uint32_t code = VXAL_OK;
    SyncGroup* group = Find(id, &code);
    if (!group) return code;
    // A playing group refuses in the log only; the caller still gets the last track's index.
    group->AddAsset(static_cast<uint32_t>(assetHandle));
    *trackIndex = static_cast<int32_t>(group->GetTrackCount()) - 1;
    return VXAL_OK;
}

uint32_t VXAL_SyncGroupPlay(int32_t id) { return Control(id, &SyncGroup::Play); }
uint32_t VXAL_SyncGroupPause(int32_t id) { return Control(id, &SyncGroup::Pause); }
uint32_t VXAL_SyncGroupResume(int32_t id) { return Control(id, &SyncGroup::Resume); }
uint32_t VXAL_SyncGroupStop(int32_t id) { return Control(id, &SyncGroup::Stop); }

uint32_t VXAL_SyncGroupGetPlaybackPosition(int32_t id, float* seconds) {
    if (!seconds) return NullParameter();
    uint32_t code = VXAL_OK;
    if (const SyncGroup* group = Find(id, &code)) *seconds = group->GetPlaybackPosition();
    return code;
}

uint32_t VXAL_SyncGroupIsPaused(int32_t id, bool* paused) {
    if (!paused) return NullParameter();
    uint32_t code = VXAL_OK;
    if (const SyncGroup* group = Find(id, &code)) *paused = group->GetState() == SyncGroup::kPaused;
    return code;
}

uint32_t VXAL_SyncGroupIsPlaying(int32_t id, bool* playing) {
    if (!playing) return NullParameter();
    uint32_t code = VXAL_OK;
    if (const SyncGroup* group = Find(id, &code)) {
        *playing = group->GetState() == SyncGroup::kPlaying || group->GetState() == SyncGroup::kPaused;
    }
    return code;
}
