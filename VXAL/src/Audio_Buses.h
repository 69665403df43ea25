#pragma once
// The bus and effect functions of the flat interface: thin checks in front of the mixer,
// which owns the buses and effects and names them by handle (the main bus is 0).
#include <cstdint>

uint32_t VXAL_BusCreate(uint32_t* handle);
uint32_t VXAL_BusDestroy(uint32_t handle);
uint32_t VXAL_BusClearEmitters(uint32_t handle);
uint32_t VXAL_BusGetEmitterCount(uint32_t handle, int32_t* count);
// The caller sizes the array with VXAL_BusGetEmitterCount.
uint32_t VXAL_BusGetEmitterIds(uint32_t handle, int32_t* ids);
// Parameter 0: the bypass (0 or 1); 1: the bus gain.
uint32_t VXAL_BusGetParameter(uint32_t handle, int32_t parameter, double* value);
uint32_t VXAL_BusSetParameter(uint32_t handle, int32_t parameter, double value);
uint32_t VXAL_BusGetEffect(uint32_t handle, int32_t slot, int32_t* effect);
uint32_t VXAL_BusSetEffect(uint32_t handle, int32_t slot, uint32_t effect);
uint32_t VXAL_BusClearEffect(uint32_t handle, int32_t slot);
uint32_t VXAL_EffectCreate(int32_t type, const double* parameters, uint32_t* handle);
uint32_t VXAL_EffectDestroy(uint32_t handle);
uint32_t VXAL_EffectSetParameter(uint32_t handle, int32_t parameter, double value);
uint32_t VXAL_EffectSetSubEffect(uint32_t handle, int32_t slot, uint32_t subEffect);
