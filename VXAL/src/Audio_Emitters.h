#pragma once
// The emitter table (it only grows; an emitter's index is its id), the global listener mask
// and the engine's falloff model.
#include <cstdint>
#include <memory>
#include <vector>

class AudioEmitter;

std::vector<std::unique_ptr<AudioEmitter>>& Audio_Emitters();
// The active emitter of the index, else null (also for -1 and past the end).
AudioEmitter* Audio_GetEmitter(int32_t index);

uint32_t Audio_GetGlobalListenerMask();
void Audio_SetGlobalListenerMask(uint32_t mask);

int32_t Audio_GetFalloffModel();
// The device-layer distance model of the stored falloff model.
int32_t FalloffModelToAL();

uint32_t VXAL_EmitterCreate(int32_t* index);
uint32_t VXAL_EmitterExists(int32_t index, bool* exists);
uint32_t VXAL_EmitterFree(int32_t index);
uint32_t VXAL_EmitterSetPosition(int32_t index, double x, double y, double z);
uint32_t VXAL_EmitterSetVelocity(int32_t index, double x, double y, double z);
uint32_t VXAL_EmitterGetPosition(int32_t index, float* xyz);
uint32_t VXAL_EmitterGetVelocity(int32_t index, float* xyz);
uint32_t VXAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor);
uint32_t VXAL_EmitterSetGain(int32_t index, double gain, int64_t milliseconds);
uint32_t VXAL_EmitterGetGain(int32_t index, float* gain);
uint32_t VXAL_EmitterSetPitch(int32_t index, double pitch);
uint32_t VXAL_EmitterGetPitch(int32_t index, float* pitch);
uint32_t VXAL_EmitterSetListenerMask(int32_t index, uint32_t mask);
uint32_t VXAL_EmitterGetListenerMask(int32_t index, uint32_t* mask);
uint32_t VXAL_EmitterSetBus(int32_t index, uint32_t bus);
uint32_t VXAL_EmitterGetBus(int32_t index, uint32_t* bus);
uint32_t VXAL_EngineGetNumEmitters(int32_t* highest, int32_t* slots, int32_t* active);

struct VXALListenerInfo {
    const char* name;
    uint32_t mask;
    int32_t index;
};
uint32_t VXAL_ListenerGetCount(int32_t* count);
uint32_t VXAL_ListenerGetInfo(int32_t index, VXALListenerInfo* info);
uint32_t VXAL_ListenerGetData(int32_t index, float* data); // twelve floats
uint32_t VXAL_ListenerGetGain(int32_t index, float* gain);
uint32_t VXAL_ListenerSetGain(int32_t index, double gain);
uint32_t VXAL_ListenerSetPosition(int32_t index, double x, double y, double z);
uint32_t VXAL_ListenerSetVelocity(int32_t index, double x, double y, double z);
uint32_t VXAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                     double upZ);
uint32_t VXAL_ListenerGetGlobalMask(uint32_t* mask);
uint32_t VXAL_ListenerSetGlobalMask(uint32_t mask);
uint32_t VXAL_EngineSetFalloffModel(int32_t model);
