#include "VXAL/src/Audio_Assets.h"

#include <string>
#include <unordered_map>

#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

struct AssetTables {
    SoundAssetTable assets;
    std::vector<std::string> names; // parallel to the assets
    // The first asset registered under a name owns it; later ones are reachable by index.
    std::unordered_map<std::string, int32_t> nameMap;
    SoundAssetTable bufferSounds;
    SoundAssetTable queues;
    SoundAssetTable streams;
};

AssetTables& Tables() {
    static AssetTables tables;
    return tables;
}

SoundAsset* SlotOf(const SoundAssetTable& table, int32_t slot) {
    return static_cast<size_t>(slot) < table.size() ? table[static_cast<size_t>(slot)].get() : nullptr;
}

uint32_t NoAsset() {
    return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio asset\n");
}

uint32_t NullParameter() {
    return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n");
}

// The asset a handle names, or the asset of the instance a sound-instance id names; the
// code of the failure otherwise. The voice is set for an instance.
uint32_t Resolve(int32_t handle, SoundAsset** asset, AudioVoice** voice) {
    *voice = nullptr;
    if (handle < kAudioInstanceBase) {
        *asset = Audio_GetSoundAsset(handle);
        return *asset ? VXAL_OK : NoAsset();
    }
    *voice = Audio_FindVoiceByInstance(handle);
    if (!*voice) return VXAL_SetError(VXAL_ERR_NO_SUCH_INSTANCE, "Index did not map to an existing sound instance\n");
    *asset = Audio_GetSoundAsset(static_cast<int32_t>((*voice)->assetId));
    if (!*asset) return VXAL_SetError(VXAL_ERR_FAILED, "Sound instance did not map to a valid audio asset\n");
    return VXAL_OK;
}

} // namespace

SoundAssetTable& Audio_Assets() { return Tables().assets; }
SoundAssetTable& Audio_BufferSounds() { return Tables().bufferSounds; }
SoundAssetTable& Audio_Queues() { return Tables().queues; }
SoundAssetTable& Audio_Streams() { return Tables().streams; }

void Audio_ClearAssetTables() {
    AssetTables& t = Tables();
    for (SoundAssetTable* table : {&t.assets, &t.bufferSounds, &t.queues, &t.streams}) {
        for (const auto& asset : *table) {
            if (asset) SoundAsset_Release(asset.get());
        }
    }
    t.assets.clear();
    t.names.clear();
    t.nameMap.clear();
    t.bufferSounds.clear();
    t.queues.clear();
    t.streams.clear();
}

SoundAsset* Audio_GetSoundAsset(int32_t handle) {
    if (handle < 0) return nullptr;
    const int32_t slot = handle % 100000;
    switch (handle / 100000) {
    case 1: return SlotOf(Tables().bufferSounds, slot);
    case 2: return SlotOf(Tables().queues, slot);
    case 3: return SlotOf(Tables().streams, slot);
    default: return SlotOf(Tables().assets, slot);
    }
}

uint32_t VXAL_SoundAdd(const SoundAssetDesc* desc, int32_t* index) {
    if (!desc || !index) return NullParameter();
    auto asset = std::make_unique<SoundAsset>();
    asset->InitFromDesc(*desc);
    AssetTables& t = Tables();
    size_t slot = 0;
    while (slot < t.assets.size() && t.assets[slot]) ++slot;
    if (slot < t.assets.size()) {
        if (!t.names[slot].empty()) return VXAL_SetError(VXAL_ERR_FAILED, "Audio index already contains asset data\n");
        t.names[slot] = asset->name;
        t.assets[slot] = std::move(asset);
    } else {
        t.names.push_back(asset->name);
        t.assets.push_back(std::move(asset));
    }
    t.nameMap.emplace(t.names[slot], static_cast<int32_t>(slot));
    Audio_GroupAddAsset(t.assets[slot].get());
    *index = static_cast<int32_t>(slot);
    return VXAL_OK;
}

uint32_t VXAL_AssetSetImage(int32_t groupId, int32_t indexInGroup, const uint8_t* image) {
    for (const auto& asset : Tables().assets) {
        if (asset && asset->groupId == groupId && asset->indexInGroup == indexInGroup) {
            FreeALBuffer(asset.get());
            asset->image = image;
            return VXAL_OK;
        }
    }
    return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT,
                         "An audio asset from the given audio group with the given index could not be found\n");
}

uint32_t VXAL_SoundExists(int32_t handle, bool* exists) {
    if (!exists) return NullParameter();
    if (handle < kAudioInstanceBase) {
        *exists = Audio_GetSoundAsset(handle) != nullptr;
    } else {
        const AudioVoice* voice = Audio_FindVoiceByInstance(handle);
        *exists = voice && Audio_NoiseIsPlaying(voice);
    }
    return VXAL_OK;
}

uint32_t VXAL_SoundGetCount(int32_t* count) {
    if (!count) return NullParameter();
    const AssetTables& t = Tables();
    int32_t n = 0;
    for (const auto& asset : t.assets) n += asset && !asset->placeholder;
    for (const SoundAssetTable* table : {&t.bufferSounds, &t.queues, &t.streams}) {
        for (const auto& asset : *table) n += asset != nullptr;
    }
    *count = n;
    return VXAL_OK;
}

uint32_t VXAL_SoundList(int32_t* handles) {
    if (!handles) return NullParameter();
    const AssetTables& t = Tables();
    int32_t n = 0;
    for (size_t i = 0; i < t.assets.size(); ++i) {
        if (t.assets[i] && !t.assets[i]->placeholder) handles[n++] = static_cast<int32_t>(i);
    }
    const std::pair<const SoundAssetTable*, int32_t> live[] = {
        {&t.bufferSounds, kAudioBufferSoundBase}, {&t.queues, kAudioQueueBase}, {&t.streams, kAudioStreamBase}};
    for (const auto& [table, base] : live) {
        for (size_t i = 0; i < table->size(); ++i) {
            if ((*table)[i]) handles[n++] = base + static_cast<int32_t>(i);
        }
    }
    return VXAL_OK;
}

uint32_t VXAL_SoundFind(const char* name, int32_t* index) {
    if (!name || !index) return NullParameter();
    const auto found = Tables().nameMap.find(name);
    if (found == Tables().nameMap.end()) {
        return VXAL_SetError(VXAL_ERR_BAD_VALUE, "Name did not map to an existing audio asset\n");
    }
    *index = found->second;
    return VXAL_OK;
}

uint32_t VXAL_SoundGetName(int32_t handle, const char** name) {
    if (!name) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Resolve(handle, &asset, &voice)) return code;
    // The name table holds asset slots only: buffer sounds, queues and streams have none here.
    const int32_t id = voice ? static_cast<int32_t>(voice->assetId) : handle;
    const std::vector<std::string>& names = Tables().names;
    const bool isAsset = id / 100000 == 0 || id / 100000 >= 4;
    const size_t slot = static_cast<size_t>(id % 100000);
    *name = isAsset && slot < names.size() && !names[slot].empty() ? names[slot].c_str() : nullptr;
    return VXAL_OK;
}

uint32_t VXAL_SoundGetFileName(int32_t handle, const char** fileName) {
    if (!fileName) return NullParameter();
    const SoundAsset* asset = Audio_GetSoundAsset(handle);
    if (!asset) return NoAsset();
    *fileName = asset->fileName.empty() ? nullptr : asset->fileName.c_str();
    return VXAL_OK;
}

uint32_t VXAL_SoundGetType(int32_t handle, int32_t* type) {
    if (!type) return NullParameter();
    const SoundAsset* asset = Audio_GetSoundAsset(handle);
    if (!asset) return NoAsset();
    *type = asset->streamed ? 1 : 0;
    return VXAL_OK;
}

uint32_t VXAL_SoundGetGroupId(int32_t handle, int32_t* groupId) {
    if (!groupId) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Resolve(handle, &asset, &voice)) return code;
    *groupId = asset->groupId;
    return VXAL_OK;
}

uint32_t VXAL_SoundGetDuration(int32_t handle, float* duration) {
    if (!duration) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Resolve(handle, &asset, &voice)) return code;
    *duration = static_cast<float>(asset->format.duration);
    return VXAL_OK;
}

uint32_t VXAL_AudioGetGain(int32_t handle, float* gain) {
    if (!gain) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Resolve(handle, &asset, &voice)) return code;
    *gain = voice ? voice->gain.Get() : asset->gain.Get();
    return VXAL_OK;
}

uint32_t VXAL_AudioGetPitch(int32_t handle, float* pitch) {
    if (!pitch) return NullParameter();
    SoundAsset* asset = nullptr;
    AudioVoice* voice = nullptr;
    if (const uint32_t code = Resolve(handle, &asset, &voice)) return code;
    *pitch = voice ? voice->pitch : asset->pitch;
    return VXAL_OK;
}
