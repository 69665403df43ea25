#pragma once
// A device-layer source: the play state, spatial parameters and buffer queue of one voice.
#include <cstdint>
#include <vector>

#include "VXAL/src/VXOpenAL/VXOpenAL.h"

struct ALbufferObject;
struct ALdeviceContext;
struct ALCdevice_struct;
class BufferQueue;
class AudioBus;

// Gain of each output channel (0 past the device's channel count) and the pitch factor.
struct SourceMixGains {
    float gains[9];
    float pitchFactor;
};

class ALsource {
public:
    ALbufferObject* queueHead = nullptr;
    ALbufferObject* queueTail = nullptr;
    BufferQueue* streamQueue = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    bool reportProcessed = false;
    uint32_t listenerMask = 1;
    int32_t id = 0;
    int32_t state = AL_INITIAL;
    int32_t savedState = 0;
    bool freshStart = false;
    bool direct = false;
    bool active = false; // in the context's active set
    SourceMixGains previousGains{};
    int64_t startTime = 0;
    int32_t firstPeriodFrames = 0;
    float pitch = 1.0f;
    float currentGain = 1.0f;
    float targetGain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance;
    float rolloffFactor = 1.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    bool relative = false;
    bool looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t offset = 0;         // frames into the current buffer
    uint32_t offsetFraction = 0; // 14 fraction bits
    float dopplerFactor = 1.0f;
    ALbufferObject* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
    float pitchFactor = 0.0f;
    AudioBus* bus = nullptr;
    ALsource* syncLeader = nullptr;
    std::vector<ALsource*> syncMembers; // when this source leads a group

    explicit ALsource(int32_t sourceId);

    // All below run with the context's source lock held.
    void UnqueueProcessed(ALdeviceContext* context);
    float GetPlaybackOffset() const;
    void DetachBufferQueue();
    void RemoveSyncMember(ALsource* member);
    void Suspend(ALdeviceContext* context);
    void Resume(ALdeviceContext* context);
    static void UpdateSyncGroup(ALdeviceContext* context, ALsource* leader);
    // Links a buffer at the queue's tail.
    void AppendToQueue(ALbufferObject* buffer);
    // Unlinks a buffer from wherever it is in the queue (and from current).
    void RemoveFromQueue(ALbufferObject* buffer);

    // The period's gain per output channel and pitch factor: distance, cone, Doppler, panning.
    void ComputeMixGains(const ALdeviceContext* context, const ALCdevice_struct* device, float gain,
                         SourceMixGains* out) const;
};

// Row of the 512-row panning table for a direction (front and right components).
int PanTableIndex(float front, float right);

// The streaming step of one source, run by the mix before anything is mixed, with the mixer
// lock and the source lock held.
void BufferNewData(ALsource* source);
