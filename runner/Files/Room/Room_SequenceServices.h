#pragma once
// What rooms and the layer built-ins need of sequences beyond their instances (which they reach
// through the sequence manager): the room record's sequence elements, sprite frames that come
// from a sequence, a sequence's length and a sequence object's index.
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
// The length in frames of a sequence; false when there is no such sequence.
bool Sequence_GetLength(int32_t sequenceIndex, float* length);
// The index of a sequence object in the sequence table; -1 for none.
int32_t Sequence_IndexOf(const VXObjectBase* sequence);
