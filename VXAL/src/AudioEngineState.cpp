#include "VXAL/src/AudioEngineState.h"

namespace {
AudioEngineState* g_AudioEngineState = nullptr;
}

AudioEngineState** GetAudioEngineState() { return &g_AudioEngineState; }
