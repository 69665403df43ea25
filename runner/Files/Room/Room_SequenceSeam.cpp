// Stand-ins, weak so that the sequence manager replaces them by defining the real ones.
#include "Files/Room/Room_SequenceSeam.h"

__attribute__((weak)) void SequenceManager_CreateRoomElements(CRoom*, uint32_t) {}
__attribute__((weak)) bool Sequence_SpriteFramesTime(const CSequence*, float, float*, float*) { return false; }
