#pragma once
// The base of every sequence object (sequences, instances, tracks, keyframe stores, keyframes,
// track keys, evaluation nodes and the animation-curve objects): a collected object with two
// change stamps, so that caches built from it (parameter-track rows, curve samples) know when
// they are stale. Also the global change stamp, the track stack that tree walks push their path
// onto, and track paths (copies of that stack) with their hash and equality.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

// The global stamp: 1 at start, only grows. Every creation and change takes a value of it.
extern int32_t g_SequenceChangeStamp;
int32_t SequenceChangeStamp_Get();
// The current value; the stamp then moves one past it.
int32_t SequenceChangeStamp_Next();

class CSequenceBaseClass : public VXObjectBase {
public:
    // Kind 0 with its table slot; both stamps take the global stamp, which then moves on.
    CSequenceBaseClass();
    ~CSequenceBaseClass() override = default;

    // The class's Detach runs first (weak references cleared, owned table entries given back),
    // then the members go and the object is deleted.
    void Free(bool keepMap) override;
    // On the collector's thread, after Detach ran on the main thread.
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    // Raises changeStamp from the objects this one depends on; called only by HasChangedSince.
    virtual void RefreshFromChildren() {}
    // Refreshes at most once per global stamp value, then answers stamp < changeStamp.
    bool HasChangedSince(int32_t stamp);
    // changeStamp becomes the next global stamp; answers it.
    int32_t SetChanged();

    int32_t changeStamp;
    int32_t refreshStamp;
};

// What the refresh overrides share: raise `object`'s stamp from a child that changed since `since`.
inline void Sequence_RaiseFrom(CSequenceBaseClass* object, CSequenceBaseClass* child, int32_t since) {
    if (child && child->HasChangedSince(since) && child->changeStamp > object->changeStamp)
        object->changeStamp = child->changeStamp;
}

// The track stack: the objects on the path from the sequence to the track (and keyframe and key)
// being walked. Main thread only; the array grows by doubling and never shrinks.
struct SequenceTrackStackData {
    CSequenceBaseClass** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
extern SequenceTrackStackData SequenceTrackStack;
void SequenceTrackStack_PushObject(CSequenceBaseClass* object);
// An empty stack stays empty.
void SequenceTrackStack_Pop();
// Frees the array (shutdown and tests).
void SequenceTrackStack_Free();

// Pushes on construction, pops at the end of the scope.
class SequenceTrackStackGuard {
public:
    explicit SequenceTrackStackGuard(CSequenceBaseClass* object) { SequenceTrackStack_PushObject(object); }
    ~SequenceTrackStackGuard() { SequenceTrackStack_Pop(); }
    SequenceTrackStackGuard(const SequenceTrackStackGuard&) = delete;
    SequenceTrackStackGuard& operator=(const SequenceTrackStackGuard&) = delete;
};

// A track path: a copy of the track stack, owned by whoever holds it.
struct PtrArray {
    int32_t count = 0;
    CSequenceBaseClass** items = nullptr;
};
PtrArray PtrArray_Copy(const SequenceTrackStackData& stack);
void PtrArray_Free(PtrArray& array);
void PtrArray_Assign(PtrArray& to, const PtrArray& from);
uint32_t SequenceTrackPath_Hash(const PtrArray& path);
bool SequenceTrackPath_Equals(const PtrArray& a, const PtrArray& b);

// Key operations of the maps by track path: the map owns its path copies.
struct TrackPathKeyOps {
    static uint32_t Hash(const PtrArray& path) { return SequenceTrackPath_Hash(path); }
    static bool Equals(const PtrArray& a, const PtrArray& b) { return SequenceTrackPath_Equals(a, b); }
    static void Release(PtrArray& path) { PtrArray_Free(path); }
};
