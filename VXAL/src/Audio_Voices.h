#pragma once
// The pool of voices and their device sources: choosing, growing and stealing a voice for a
// new sound, starting it by the kind of its data, stopping (at once or with a fade), pausing,
// the playing queries and the end-of-playback events.
#include <cstdint>
#include <memory>
#include <vector>

class AudioVoice;
struct SoundAsset;
struct SoundPlayParams;

// Taken by the runner after each tick.
struct EndOfPlaybackEvent {
    uint32_t soundId;
    uint32_t assetId;
    uint8_t wasStopped;
};

std::vector<std::unique_ptr<AudioVoice>>& Audio_Voices();
// Makes the source-id array with n new device sources.
void Audio_CreateSources(int32_t n);
// Deletes the device sources and the array (nothing when there is none).
void Audio_DeleteSources(const char* function);
// Deletes every voice, each gain off the fade list first.
void Audio_DeleteVoices();

AudioVoice* Audio_GetSoundSourceToPlay(int32_t assetId, float priority);
bool Audio_StartSoundNoise(SoundAsset* asset, AudioVoice* voice);
void Audio_StopSoundNoise(AudioVoice* voice, bool immediate);
void Audio_PauseSoundNoise(AudioVoice* voice);
void Audio_ResumeSoundNoise(AudioVoice* voice);
// A paused or pending source counts as playing; a fading one does not.
bool Audio_NoiseIsPlaying(const AudioVoice* voice);
bool Audio_NoiseIsPaused(const AudioVoice* voice);
// The voice that plays the instance and is not stopping, or null.
AudioVoice* Audio_FindVoiceByInstance(int32_t instanceId);
// The first voice (pool order) with the handle that is not stopping, or null.
AudioVoice* Audio_FindVoiceByAsset(int32_t assetId);

uint32_t VXAL_SoundPlay(const SoundPlayParams* params, int32_t* instanceId);
uint32_t VXAL_SoundStop(int32_t handle);
uint32_t VXAL_SoundStopAll(bool immediate);
uint32_t VXAL_SoundPause(int32_t handle);
uint32_t VXAL_SoundResume(int32_t handle);
uint32_t VXAL_SoundPauseAll();
uint32_t VXAL_SoundResumeAll();
uint32_t VXAL_SoundIsPlaying(int32_t handle, bool* playing);
uint32_t VXAL_SoundIsPaused(int32_t handle, bool* paused);
uint32_t VXAL_SoundGetIdFromVoice(int32_t instanceId, int32_t* assetId);
uint32_t VXAL_PopEndOfPlaybackEvent(EndOfPlaybackEvent* event);
uint32_t VXAL_EngineSetNumVoices(int32_t count);
