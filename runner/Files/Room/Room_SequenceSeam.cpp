// Stand-ins, weak so that sequence playback replaces them by defining the real ones.
#include "Files/Room/Room_SequenceSeam.h"

__attribute__((weak)) bool Sequence_SpriteFramesTime(const CSequence*, float, float*, float*) { return false; }
__attribute__((weak)) SequencePlayback* SequenceManager_GetPlayback(int32_t) { return nullptr; }
__attribute__((weak)) VXObjectBase* SequenceManager_GetInstanceObject(int32_t) { return nullptr; }
__attribute__((weak)) void SequenceManager_Pause(int32_t) {}
__attribute__((weak)) void SequenceManager_Play(int32_t) {}
__attribute__((weak)) void SequenceManager_PerformEvent(int32_t, int32_t) {}
__attribute__((weak)) bool Sequence_GetLength(int32_t, float*) { return false; }
__attribute__((weak)) int32_t Sequence_IndexOf(const VXObjectBase*) { return -1; }
