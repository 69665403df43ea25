#pragma once
// One voice of the engine: a device source slot that a new sound instance takes each time a
// sound starts on it, the request it is set up from, and the source configuration.
#include <cstdint>

#include "VXAL/src/AudioGain.h"

class AudioBus;
class AudioEmitter;
struct SoundAsset;
class VXObjectBase;

// The runner's request of one play call.
struct SoundPlayParams {
    int32_t mode = 0; // 0 plain, 1 at a position with its own falloff, 2 on an emitter
    int32_t sound = -1;
    double priority = 0.0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0; // seconds; -1 none
    double pitch = 1.0;
    int32_t listenerMask = 1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float falloffRef = 0.0f, falloffMax = 0.0f, falloffFactor = 1.0f;
    int32_t emitter = -1;

    // The defaults overridden by a script struct's keys, found anywhere up its prototype chain;
    // made by the runner's play built-in.
    static SoundPlayParams FromStruct(VXObjectBase* params);
};

// One play request, built for a play call and never stored.
struct VoicePlayRequest {
    int32_t kind = 0; // 0 plain, 1 at a position, 2 on an emitter
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float falloffReference = 0.0f, falloffMaximum = 1.0f, falloffFactor = 1.0f;
    SoundAsset* asset = nullptr;
    int32_t assetId = -1;
    AudioEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0.0f;
    bool loop = false;
    float gain = 1.0f;
    float startOffset = -1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;

    // Audio-queue voices and sync-group tracks: a plain request without an emitter.
    VoicePlayRequest(int32_t assetId, double priority, bool loop);
    explicit VoicePlayRequest(const SoundPlayParams& params);
    void SetAsset(int32_t assetId, int32_t emitterIndex, double priority, bool loop);
};

class AudioVoice {
public:
    AudioVoice();

    bool active = false;   // holds a sound: playing, paused or fading out
    bool stopping = false; // fading out after a stop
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

    // True when the request must be refused (logged).
    static bool CheckCanPlay(const VoicePlayRequest& request);
    // A new sound instance for the request, its source configured; active stays for the caller.
    void Reset(const VoicePlayRequest& request);
    void ConfigureSource(const VoicePlayRequest& request);
    // Clears active and stopping and leaves the emitter's voice list.
    void DetachEmitter();

    float GetEffectiveGain() const;
    // The pitch product clipped to the source's range (logged when clipped).
    float ComputePitch() const;
    float GetStartOffset() const;
    AudioBus* GetBus() const;
    uint32_t GetListenerMask() const { return listenerMask; }

    double GetLoopStart() const;
    double GetLoopEnd() const;
    bool GetLoopState() const;
    double GetEffectiveLoopEnd() const;
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    void SetLoopState(bool loop);

private:
    bool Live() const { return active && !stopping && sourceIndex >= 0; }
    int32_t SourceId() const;
};

// The engine's sound-instance counter: the first id is 400001, so that instance ids never
// meet asset handles.
uint32_t AudioVoice_NextSoundId();
void AudioVoice_ResetSoundIds();
// The duration of the handle's sound in seconds; 0 when unknown or none.
double Audio_GetAssetDuration(int32_t handle);
