#pragma once
// One voice slot of the engine: the fields a starting stream reads. The engine core keeps the
// pool of voices and sets these when a sound starts on one.
#include <cstdint>

#include "VXAL/src/AudioGain.h"

class AudioEmitter;

class AudioVoice {
public:
    bool active = false;
    bool stopping = false;
    bool streamed = false;
    int32_t sourceIndex = -1; // slot in the table of device source ids
    uint32_t soundId = 0;     // sound instance of the current play
    uint32_t assetId = 0;
    float priority = 1.0f;
    bool loop = false;
    AudioGain gain;
    float startOffset = 0.0f; // seconds; -1: the asset's default position
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;
    double loopStart = 0.0;
    double loopEnd = 0.0; // 0: the end of the sound
};
