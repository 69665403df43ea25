#pragma once
// What rooms and the layer built-ins need of sequences. Room_SequenceSeam.cpp answers each until
// the sequence manager defines it: no room makes sequence elements, and no sprite takes its
// frames from a sequence.
#include <cstdint>

class CRoom;
class CSequence;

// The room record's sequence list (an image offset; 0: none) becomes one sequence element per
// valid index on a new "Sequence" layer.
void SequenceManager_CreateRoomElements(CRoom* room, uint32_t sequenceList);
// A sprite whose frames come from a sequence whose first track is a sprite-frames track with
// keyframes: the frame index wrapped into the keyframe count, and the sequence time inside
// keyframe trunc(index). False (outputs untouched) for any other sequence.
bool Sequence_SpriteFramesTime(const CSequence* sequence, float index, float* wrapped, float* frameTime);
