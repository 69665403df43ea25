#pragma once
// The sync-group functions of the flat interface: groups named by their slot in the engine
// state, filled with assets and played, paused, resumed and stopped as one.
#include <cstdint>

uint32_t VXAL_SyncGroupCreate(bool loop, int32_t* id);
uint32_t VXAL_SyncGroupFree(int32_t id);
uint32_t VXAL_SyncGroupAddSound(int32_t id, int32_t assetHandle, int32_t* trackIndex);
uint32_t VXAL_SyncGroupPlay(int32_t id);
uint32_t VXAL_SyncGroupPause(int32_t id);
uint32_t VXAL_SyncGroupResume(int32_t id);
uint32_t VXAL_SyncGroupStop(int32_t id);
uint32_t VXAL_SyncGroupGetPlaybackPosition(int32_t id, float* seconds);
uint32_t VXAL_SyncGroupIsPaused(int32_t id, bool* paused);
uint32_t VXAL_SyncGroupIsPlaying(int32_t id, bool* playing);
