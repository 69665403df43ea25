#pragma once
// The gain, pitch, listener mask, playback position and loop points of a sound asset (for all
// its instances) or of one sound instance, told apart by the handle's range.
#include <cstdint>

uint32_t VXAL_AudioSetGain(int32_t handle, float gain, int32_t milliseconds);
uint32_t VXAL_AudioSetPitch(int32_t handle, float pitch);
uint32_t VXAL_AudioSetListenerMask(int32_t instanceId, uint32_t mask);
uint32_t VXAL_AudioGetListenerMask(int32_t handle, uint32_t* mask);
uint32_t VXAL_AudioGetPlaybackPosition(int32_t handle, float* seconds);
uint32_t VXAL_AudioSetPlaybackPosition(int32_t handle, float seconds);
uint32_t VXAL_LoopGetStart(int32_t handle, double* seconds);
uint32_t VXAL_LoopGetEnd(int32_t handle, double* seconds);
uint32_t VXAL_LoopGetState(int32_t instanceId, bool* loop);
uint32_t VXAL_LoopSetStart(int32_t handle, double seconds);
uint32_t VXAL_LoopSetEnd(int32_t handle, double seconds);
uint32_t VXAL_LoopSetState(int32_t instanceId, bool loop);
