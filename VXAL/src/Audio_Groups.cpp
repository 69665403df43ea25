#include "VXAL/src/Audio_Groups.h"

#include <algorithm>

#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

const char* StateName(int32_t state) {
    switch (state) {
    case AudioGroup::kUnloaded: return "Unloaded";
    case AudioGroup::kLoading: return "Loading...";
    case AudioGroup::kLoaded: return "Loaded";
    default: return "Unloading...";
    }
}

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }
uint32_t NoGroup() { return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio group\n"); }

bool GroupHasNoPlayingVoices(int32_t id) {
    for (const auto& voice : Audio_Voices()) {
        if (!voice->active) continue;
        const SoundAsset* asset = Audio_GetSoundAsset(static_cast<int32_t>(voice->assetId));
        if (asset && asset->groupId == id) return false;
    }
    return true;
}

void ReleaseImage(AudioGroup& group) {
    // The device buffers borrow the image's bytes: they go before the image is handed back.
    for (SoundAsset* asset : group.assets) FreeALBuffer(asset);
    Audio_GetGroupManager().freedImages.push_back(group.image);
    group.image = nullptr;
}

} // namespace

AudioGroup::AudioGroup(int32_t groupId, std::string groupName, std::string groupFile)
    : id(groupId), name(std::move(groupName)), fileName(std::move(groupFile)) {
    gain.Init(1.0f);
}

AudioGroup::~AudioGroup() {
    VXALThread_Join(loader_);
    if (image) ReleaseImage(*this);
    FadingGainList_Remove(&gain);
}

void AudioGroup::AddAsset(SoundAsset* asset) {
    if (!asset) return;
    if (state == kLoading || state == kLoaded) Prepare(asset);
    assets.push_back(asset);
}

void AudioGroup::SetState(int32_t next) {
    if (state == next) return;
    state = next;
    VXALLog_Printf(5, "Audio group %d -> %s\n", id, StateName(next));
    if (next == kLoaded) {
        VXALThread_Join(loader_);
        Audio_GetGroupManager().loaded.push_back(id);
    }
}

void AudioGroup::StartLoader() {
    loading_.clear();
    for (const auto& asset : Audio_Assets()) {
        if (asset && asset->groupId == id) loading_.push_back(asset.get());
    }
    VXALThread_Create(loader_, LoaderMain, this);
    threaded = true;
}

void AudioGroup::LoaderMain(void* argument) {
    auto* group = static_cast<AudioGroup*>(argument);
    for (SoundAsset* asset : group->loading_) Prepare(asset);
    group->loadDone.store(true);
}

AudioGroup* AudioGroupManager::Find(int32_t id) {
    const auto found = groups.find(id);
    return found == groups.end() ? nullptr : found->second.get();
}

bool AudioGroupManager::IsLoaded(int32_t id) {
    if (id == 0) return true;
    const AudioGroup* group = Find(id);
    return group && group->state == AudioGroup::kLoaded;
}

void AudioGroupManager::Tick() {
    for (auto& [id, group] : groups) {
        group->gain.Update();
        if (id == 0) continue;
        if (group->state == AudioGroup::kUnloading) {
            if (!GroupHasNoPlayingVoices(id)) continue;
            ReleaseImage(*group);
            group->SetState(AudioGroup::kUnloaded);
        } else if (group->state == AudioGroup::kLoading && group->loadDone.load()) {
            group->SetState(AudioGroup::kLoaded);
        }
    }
}

void AudioGroupManager::Clear() {
    groups.clear();
    nextId = 0;
    loaded.clear();
    // The released images stay for the runner to take and free.
}

AudioGroupManager& Audio_GetGroupManager() {
    static AudioGroupManager manager;
    return manager;
}

bool AudioGroup_IsLoaded(int32_t groupId) { return Audio_GetGroupManager().IsLoaded(groupId); }

float Audio_GroupGain(int32_t groupId) {
    const AudioGroup* group = Audio_GetGroupManager().Find(groupId);
    return group ? group->gain.Get() : 1.0f;
}

void Audio_GroupAddAsset(SoundAsset* asset) {
    if (AudioGroup* group = Audio_GetGroupManager().Find(asset->groupId)) group->AddAsset(asset);
}

uint32_t VXAL_GroupCreate(const char* name, const char* fileName, int32_t* id) {
    if (!id) return NullParameter();
    AudioGroupManager& manager = Audio_GetGroupManager();
    const int32_t groupId = manager.nextId;
    auto group = std::make_unique<AudioGroup>(groupId, name ? name : "", fileName ? fileName : "");
    if (!manager.groups.emplace(groupId, std::move(group)).second) {
        return VXAL_SetError(VXAL_ERR_FAILED, "Failed to create audio group\n");
    }
    ++manager.nextId;
    AudioGroup* created = manager.Find(groupId);
    for (const auto& asset : Audio_Assets()) {
        if (asset && asset->groupId == groupId) created->AddAsset(asset.get());
    }
    *id = groupId;
    return VXAL_OK;
}

uint32_t VXAL_GroupLoad(int32_t id, const uint8_t* image) {
    AudioGroup* group = Audio_GetGroupManager().Find(id);
    if (!group || group->assets.empty() || group->state != AudioGroup::kUnloaded) {
        return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Failed to load audio group\n");
    }
    group->SetState(AudioGroup::kLoading);
    group->image = image;
    group->loadProgress.store(0);
    group->loadDone.store(false);
    group->StartLoader();
    return VXAL_OK;
}

uint32_t VXAL_GroupUnload(int32_t id) {
    AudioGroup* group = Audio_GetGroupManager().Find(id);
    if (id == 0 || !group || group->state != AudioGroup::kLoaded) {
        return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Failed to unload audio group\n");
    }
    group->SetState(AudioGroup::kUnloading);
    VXAL_GroupStopAll(id);
    return VXAL_OK;
}

uint32_t VXAL_GroupGetState(int32_t id, int32_t* state) {
    if (!state) return NullParameter();
    const AudioGroup* group = Audio_GetGroupManager().Find(id);
    if (!group) return NoGroup();
    *state = group->state;
    return VXAL_OK;
}

uint32_t VXAL_GroupGetLoadProgress(int32_t id, double* progress) {
    if (!progress) return NullParameter();
    const AudioGroup* group = Audio_GetGroupManager().Find(id);
    if (id == 0 || (group && group->state == AudioGroup::kLoaded)) {
        *progress = 100.0;
    } else if (group && group->state == AudioGroup::kLoading) {
        *progress = group->loadProgress.load();
    } else {
        *progress = 0.0;
    }
    return VXAL_OK;
}

uint32_t VXAL_GroupGetName(int32_t id, const char** name) {
    if (!name) return NullParameter();
    const AudioGroup* group = Audio_GetGroupManager().Find(id);
    *name = group ? group->name.c_str() : "<undefined>";
    return VXAL_OK;
}

uint32_t VXAL_GroupGetFileName(int32_t id, const char** fileName) {
    if (!fileName) return NullParameter();
    const AudioGroup* group = Audio_GetGroupManager().Find(id);
    *fileName = group ? group->fileName.c_str() : "<undefined>";
    return VXAL_OK;
}

uint32_t VXAL_GroupGetCount(int32_t* count) {
    if (!count) return NullParameter();
    *count = static_cast<int32_t>(Audio_GetGroupManager().groups.size());
    return VXAL_OK;
}

uint32_t VXAL_GroupGetAssetCount(int32_t id, int32_t* count) {
    if (!count) return NullParameter();
    const AudioGroup* group = Audio_GetGroupManager().Find(id);
    if (!group) return NoGroup();
    *count = static_cast<int32_t>(group->assets.size());
    return VXAL_OK;
}

uint32_t VXAL_GroupGetAssetIds(int32_t id, int32_t* ids) {
    if (!ids) return NullParameter();
    const SoundAssetTable& assets = Audio_Assets();
    int32_t n = 0;
    for (size_t i = 0; i < assets.size(); ++i) {
        if (assets[i] && assets[i]->groupId == id) ids[n++] = static_cast<int32_t>(i);
    }
    return VXAL_OK;
}

uint32_t VXAL_GroupSetGain(int32_t id, double gain, int64_t milliseconds) {
    AudioGroup* group = Audio_GetGroupManager().Find(id);
    if (!group) return NoGroup();
    group->gain.Set(static_cast<float>(std::max(gain, 0.0)), std::max<int64_t>(milliseconds, 0));
    return VXAL_OK;
}

uint32_t VXAL_GroupGetGain(int32_t id, float* gain) {
    if (!gain) return NullParameter();
    const AudioGroup* group = Audio_GetGroupManager().Find(id);
    if (!group) return NoGroup();
    *gain = group->gain.Get();
    return VXAL_OK;
}

uint32_t VXAL_GroupStopAll(int32_t id) {
    for (const auto& voice : Audio_Voices()) {
        if (!voice->active) continue;
        const SoundAsset* asset = Audio_GetSoundAsset(static_cast<int32_t>(voice->assetId));
        if (asset && asset->groupId == id) Audio_StopSoundNoise(voice.get(), false);
    }
    return VXAL_OK;
}

uint32_t VXAL_GroupPopLoaded(int32_t* id) {
    if (!id) return NullParameter();
    auto& loaded = Audio_GetGroupManager().loaded;
    if (loaded.empty()) return VXAL_NOTHING_LEFT;
    *id = loaded.front();
    loaded.pop_front();
    return VXAL_OK;
}

uint32_t VXAL_GroupPopFreedImage(const uint8_t** image) {
    if (!image) return NullParameter();
    auto& images = Audio_GetGroupManager().freedImages;
    if (images.empty()) return VXAL_NOTHING_LEFT;
    *image = images.front();
    images.pop_front();
    return VXAL_OK;
}
