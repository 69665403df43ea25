#pragma once
// The device layer's context: the listener, the sources and buffers of one output device.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "VXAL/src/VXAL_Callbacks.h"

class ALsource;

// Stores a three-float property, or records invalid enum when the property has no target.
void StoreVector(float* target, float x, float y, float z);
struct ALbufferObject;
struct ALCdevice_struct;

struct ALdeviceContext {
    std::atomic<int32_t> lastError{0};
    int32_t distanceModel = 0;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    std::atomic<uint32_t> listenerMask{1}; // copied into a source when it is started
    // Re-entrant; guards everything below and every source and buffer field.
    VXALMutex sourceLock;
    std::vector<ALsource*> sources; // creation order
    int32_t nextSourceId = 1;
    std::vector<ALsource*> freeSources; // deleted records, reused last in first out
    // Mixed by the device; kept in the order sources joined so that the mix is reproducible.
    std::vector<ALsource*> activeSources;
    std::vector<int32_t> stoppedIds;
    std::map<int32_t, std::deque<int32_t>> processedBuffers; // source id -> buffer ids
    std::vector<ALbufferObject*> buffers; // creation order, so ascending ids
    int32_t nextBufferId = 1;
    ALCdevice_struct* device = nullptr;

    static ALdeviceContext* Create(ALCdevice_struct* device);
    // Frees the context with every source record (listed or recycled) and every buffer still
    // listed, with the data it owns; clears the current context when it was this one.
    static void Destroy(ALdeviceContext* context);
    ALCdevice_struct* GetDevice() const { return device; }
    void SetDevice(ALCdevice_struct* newDevice) { device = newDevice; }

    // Under the source lock.
    ALsource* FindSource(int32_t id) const;
    ALbufferObject* FindBuffer(int32_t id) const;
    void Activate(ALsource* source);
    void Deactivate(ALsource* source);
};
