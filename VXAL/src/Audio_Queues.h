#pragma once
// Sounds made at run time: buffer sounds (PCM copied from a script buffer), audio queues (a
// voice fed with buffers while it plays) and streams (a file played through a decoding
// stream), with the audio-queue events that tell the game which buffers it may reuse.
#include <cstdint>

class AudioVoice;

struct AudioQueueEvent {
    int32_t queue;
    int32_t sourceBuffer; // -1 when no buffer sound matched
    bool shutdown;
};

uint32_t VXAL_BufferSoundCreate(const uint8_t* data, int32_t sourceBuffer, int32_t sampleType, int32_t sampleRate,
                                int64_t offset, int64_t length, int32_t channelLayout, int32_t* handle);
uint32_t VXAL_BufferSoundFree(int32_t handle, int32_t* sourceBuffer);
uint32_t VXAL_QueueCreate(int32_t sampleType, int32_t sampleRate, int32_t channelLayout, bool events, int32_t* handle);
uint32_t VXAL_QueueBuffer(int32_t queue, const uint8_t* data, int32_t sourceBuffer, int64_t offset, int64_t length,
                          int32_t* instanceId);
uint32_t VXAL_QueueFree(int32_t queue);
uint32_t VXAL_QueueGetNumBuffers(int32_t handle, int32_t* count);
uint32_t VXAL_QueueGetEventCount(int32_t* count);
uint32_t VXAL_QueueTakeEvents(AudioQueueEvent* events);
uint32_t VXAL_StreamCreate(const char* path, int32_t compressed, int32_t* handle);
uint32_t VXAL_StreamFree(int32_t handle, bool flag);

// Frees the buffer sounds the queue's voice has finished and records their events.
void Audio_ProcessQueueBuffers(AudioVoice* voice, int32_t queue, bool shutdown);
// Forgets every pending event (shutdown).
void Audio_ClearQueueEvents();
