#pragma once
// Curve records of the ACRV and SEQN chunks.
#include "Files/Sequence/Sequence_ChunkCursor.h"

class CAnimCurve;

// {not read, K, K channels} at the cursor into the curve: false (the cursor failed) when the
// record leaves the file.
bool AnimCurve_ReadBody(SequenceChunkCursor& c, CAnimCurve* curve);
// A new curve read from the record at the cursor, entered in the curve table (first free slot)
// when asked; check the cursor for damage.
CAnimCurve* AnimCurve_LoadRecord(SequenceChunkCursor& c, bool registerCurve);
