#pragma once
// The engine's sound tables: assets of the game data (with their names and a name map),
// buffer sounds, audio queues and streams; the classification of a sound handle; and the
// asset functions of the flat interface.
#include <cstdint>
#include <memory>
#include <vector>

class AudioVoice;
struct SoundAsset;
struct SoundAssetDesc;

// Handle ranges: assets, buffer sounds, audio queues, streams, then sound instances.
constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr int32_t kAudioInstanceBase = 400000;

using SoundAssetTable = std::vector<std::unique_ptr<SoundAsset>>;
SoundAssetTable& Audio_Assets();
SoundAssetTable& Audio_BufferSounds();
SoundAssetTable& Audio_Queues();
SoundAssetTable& Audio_Streams();
// Empties every table (engine shutdown).
void Audio_ClearAssetTables();

// The record an asset, buffer-sound, queue or stream handle names, or null.
SoundAsset* Audio_GetSoundAsset(int32_t handle);
// The asset a handle names, or the asset of the playing instance a sound-instance id names;
// else the failure's code, set as the last error. The voice is set for an instance only.
uint32_t Audio_ResolveHandle(int32_t handle, SoundAsset** asset, AudioVoice** voice);

uint32_t VXAL_SoundAdd(const SoundAssetDesc* desc, int32_t* index);
uint32_t VXAL_AssetSetImage(int32_t groupId, int32_t indexInGroup, const uint8_t* image);
uint32_t VXAL_SoundExists(int32_t handle, bool* exists);
uint32_t VXAL_SoundGetCount(int32_t* count);
uint32_t VXAL_SoundList(int32_t* handles);
uint32_t VXAL_SoundFind(const char* name, int32_t* index);
uint32_t VXAL_SoundGetName(int32_t handle, const char** name);
uint32_t VXAL_SoundGetFileName(int32_t handle, const char** fileName);
uint32_t VXAL_SoundGetType(int32_t handle, int32_t* type);
uint32_t VXAL_SoundGetGroupId(int32_t handle, int32_t* groupId);
uint32_t VXAL_SoundGetDuration(int32_t handle, float* duration);
uint32_t VXAL_AudioGetGain(int32_t handle, float* gain);
uint32_t VXAL_AudioGetPitch(int32_t handle, float* pitch);
