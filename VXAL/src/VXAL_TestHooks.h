#pragma once
// Settings for test builds that replay a game frame by frame: the silent device mixes when the
// harness says (a fixed number of frames per game frame) instead of on its own thread, streams
// decode without worker threads, stepped by the harness, and the play, stop, pause, resume,
// gain, pitch and loop requests are reported as they are made. A player's run sets none of
// them. Main thread only; set before the engine starts.
#include <cstdint>

// The silent device made from now on runs no mixing thread; VXAL_MixManually mixes instead.
void VXAL_SetManualMixing(bool on);
bool VXAL_ManualMixing();
// Mixes and advances `frames` output frames of the current context's silent device on the
// calling thread, as its thread would. False when no silent device is current.
bool VXAL_MixManually(uint32_t frames);

// Streams decode in threading mode 0 (no worker threads) in an engine started while set.
void VXAL_SetThreadedStreamDecoding(bool on);
bool VXAL_ThreadedStreamDecoding();
// One pass of every stream decoder worker; nothing while the workers have threads.
void VXAL_StepStreams();

enum class VXALRequest { Play, Stop, Pause, Resume, Gain, Pitch, Loop };
// `sound` is the sound asset the request is about (an instance handle resolved to its sound,
// -1 when it resolves to none); `value` the gain, pitch or loop flag (1 for a looping play).
using VXALRequestObserver = void (*)(void* context, VXALRequest request, int32_t sound, double value);
void VXAL_SetRequestObserver(VXALRequestObserver observer, void* context);
// Called by the request functions.
void VXAL_NoteRequest(VXALRequest request, int32_t handle, double value);
