#pragma once
// Track records of the sequence chunk (the sprite chunk's embedded sequences use them too).
#include "Files/Sequence/Sequence_ChunkCursor.h"

class CSequenceBaseTrack;

// One track record with its tags, owned curves, sub-tracks and keyframes; the cursor ends past
// it. Null (the cursor failed) when the record is damaged or names no track kind.
CSequenceBaseTrack* SequenceTrack_LoadFromChunk(SequenceChunkCursor& c);
// The keyframe list of a keyed track, from the cursor rounded up to 4 from the file start.
bool SequenceTrack_LoadKeyframes(CSequenceBaseTrack* track, SequenceChunkCursor& c);
