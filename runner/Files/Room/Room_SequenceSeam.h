#pragma once
// What rooms and the layer built-ins need of sequences. The sequence manager makes the room
// elements; Room_SequenceSeam.cpp answers the rest until sequence playback defines them: no
// sprite takes its frames from a sequence, and no sequence instance exists, so the built-ins
// that act on a sequence element's instance answer their misses.
#include <cstdint>

class CRoom;
class CSequence;
class VXObjectBase;

// The room record's sequence list (an image offset; 0: none) becomes one sequence element per
// valid index on a new "Sequence" layer.
void SequenceManager_CreateRoomElements(CRoom* room, uint32_t sequenceList);
// A sprite whose frames come from a sequence whose first track is a sprite-frames track with
// keyframes: the frame index wrapped into the keyframe count, and the sequence time inside
// keyframe trunc(index). False (outputs untouched) for any other sequence.
bool Sequence_SpriteFramesTime(const CSequence* sequence, float index, float* wrapped, float* frameTime);

// The playback state of a sequence instance that the layer built-ins read and change.
struct SequencePlayback {
    int32_t sequenceIndex = -1;
    float headPosition = 0, lastHeadPosition = 0;
    float headDirection = 1; // 1 forwards, -1 backwards
    float speedScale = 1;
    bool paused = false, finished = false;
};
// The instance of that id in the sequence manager; null when there is none.
SequencePlayback* SequenceManager_GetPlayback(int32_t instanceId);
// The instance as the object scripts see; null when there is none.
VXObjectBase* SequenceManager_GetInstanceObject(int32_t instanceId);
// Pauses the instance (and its audio), or resumes it.
void SequenceManager_Pause(int32_t instanceId);
void SequenceManager_Play(int32_t instanceId);
// Runs a sequence event method on the instance: 0 "event_create", 1 "event_destroy".
void SequenceManager_PerformEvent(int32_t instanceId, int32_t event);
// The length in frames of a sequence; false when there is no such sequence.
bool Sequence_GetLength(int32_t sequenceIndex, float* length);
// The index of a sequence object; -1 for none.
int32_t Sequence_IndexOf(const VXObjectBase* sequence);
