#pragma once
// A positioned sound source in the game world and the voices that play on it. The emitter
// table and its flat functions belong to the engine core; the mixer moves emitters between
// buses.
#include <cstdint>
#include <vector>

#include "VXAL/src/AudioGain.h"

class AudioBus;
class AudioVoice;

class AudioEmitter {
public:
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    AudioGain gain;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    // Slots may be null or hold a finished voice.
    std::vector<AudioVoice*> voices;

    // Takes the first slot that is null or holds a voice that no longer plays.
    void AddVoice(AudioVoice* voice);
    // Nulls the voice's slot and clears the voice's emitter.
    void RemoveVoice(AudioVoice* voice);

    AudioBus* GetBus() const { return bus_; }
    // Stores the bus and points the device source of every voice on the emitter at it.
    // Runs under the mixer lock (the source lock is taken inside).
    void SetBus(AudioBus* bus);

private:
    AudioBus* bus_ = nullptr;
};
