#pragma once
// The debug and utility functions of the flat interface: the debug mode and its copy of the
// mixed signal, a snapshot of every device source, the output rate, and decibel conversion.
#include <cstdint>

struct AudioDebugSignal {
    const float* samples; // interleaved
    int32_t frames;
    int32_t channels;
};

struct AudioDebugSourceInfo {
    int32_t sourceId;
    int32_t bufferId;       // -1 when none
    const char* bufferName; // "none" without a buffer or a name
    int32_t linkedSource;   // the source it follows in a sync group; -1 when none
    int32_t buffersQueued;
    int32_t gain; // x 65535, truncated
    int32_t sampleOffset;
    float seconds;
    int32_t state; // 0 initial, 1 pending, 2 playing, 3 paused, 4 stopping, 5 stopped
};

uint32_t VXAL_EngineSetDebugMode(int32_t mode);
uint32_t VXAL_EngineAcquireDebugSignal(AudioDebugSignal* signal);
uint32_t VXAL_EngineReleaseDebugSignal();
// The caller sizes the array with VXAL_EngineGetSourceCount.
uint32_t VXAL_EngineGetDebugInfo(AudioDebugSourceInfo* sources);
uint32_t VXAL_EngineGetSourceCount(int32_t* count);
uint32_t VXAL_EngineIsAvailable(bool* available);
uint32_t VXAL_EngineGetOutputRate(int32_t* rate);
uint32_t VXAL_DbToLin(double decibels, double* linear);
uint32_t VXAL_LinToDb(double linear, double* decibels);
