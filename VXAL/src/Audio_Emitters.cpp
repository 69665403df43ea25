#include "VXAL/src/Audio_Emitters.h"

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
uint32_t g_GlobalListenerMask = 1;
int32_t g_FalloffModel = 0;
} // namespace

std::vector<std::unique_ptr<AudioEmitter>>& Audio_Emitters() {
    static std::vector<std::unique_ptr<AudioEmitter>> emitters;
    return emitters;
}

AudioEmitter* Audio_GetEmitter(int32_t index) {
    auto& emitters = Audio_Emitters();
    if (index < 0 || static_cast<size_t>(index) >= emitters.size()) return nullptr;
    AudioEmitter* emitter = emitters[static_cast<size_t>(index)].get();
    return emitter && emitter->active ? emitter : nullptr;
}

uint32_t Audio_GetGlobalListenerMask() { return g_GlobalListenerMask; }
void Audio_SetGlobalListenerMask(uint32_t mask) { g_GlobalListenerMask = mask; }

int32_t Audio_GetFalloffModel() { return g_FalloffModel; }

int32_t FalloffModelToAL() {
    if (g_FalloffModel == 0) return 0;
    if (g_FalloffModel >= 1 && g_FalloffModel <= 8) return AL_INVERSE_DISTANCE - 1 + g_FalloffModel;
    VXALLog_Printf(2, "Audio falloff is an unknown model\n");
    return -1;
}
