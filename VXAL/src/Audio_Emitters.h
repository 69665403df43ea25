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
