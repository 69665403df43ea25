#pragma once
// A device buffer: sample frames that sources play, with loop points in frames.
#include <cstdint>
#include <string>
#include <vector>

// Where a decoded block continued the stream: frame inside the block, frame of the stream.
struct StreamMarker {
    int64_t bufferFrame;
    int64_t streamFrame;
};

struct ALbufferObject {
    // Links of the source queue that holds it (both null when not queued).
    ALbufferObject* queueNext = nullptr;
    ALbufferObject* queuePrev = nullptr;
    const void* data = nullptr; // borrowed unless ownsData
    uint32_t size = 0;          // bytes
    int32_t format = 0;
    uint32_t frequency = 0;
    // Once data is set: loopStart < loopEnd <= length.
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t length = 0; // frames
    bool ownsData = false;
    int32_t id = 0;
    std::string name;
    const std::vector<StreamMarker>* positionMap = nullptr; // of the stream block it was filled from

    // 0, or invalid value when bytes is not a whole number of frames (the buffer is unchanged).
    int32_t Fill(const void* samples, uint32_t bytes, uint32_t rate, int32_t sampleFormat);
    void SetLoopStart(float seconds);
    void SetLoopEnd(float seconds);
    uint32_t GetLoopLength() const { return loopEnd - loopStart; }
};
