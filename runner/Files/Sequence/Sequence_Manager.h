#pragma once
// The one home of sequences (by sequence index), sequence instances (by instance id) and tracks
// (by track id). Every sequence and instance in a table is kept alive by the keep-alive
// container until it leaves the table; from then on the collector decides.
#include <cstdint>
#include <vector>

#include "Files/Sequence/Sequence_HashMap.h"

class CRoom;
class CSequence;
class CSequenceInstance;
class CSequenceBaseTrack;
struct SequenceElement;

struct SequenceManager {
    CSequence** sequences = nullptr;
    CSequenceInstance** instances = nullptr;
    int32_t sequenceCount = 0;
    int32_t sequenceCapacity = 0;
    int32_t instanceCount = 0;
    int32_t instanceCapacity = 0;
    SequenceHashMap<int32_t, CSequenceBaseTrack*> trackRegistry{8};

    // A new sequence (instance) in the first free slot, the table doubling from 1 when full.
    CSequence* CreateSequence();
    CSequenceInstance* CreateInstance();
    // Null when out of range or free.
    CSequence* GetSequence(int32_t index) const;
    CSequenceInstance* GetInstance(int32_t id) const;
    // Exact, case-sensitive; unnamed sequences never match.
    CSequence* FindSequenceByName(const char* name) const;
    bool Contains(const CSequence* sequence) const;
    // The slot is emptied and the object left to the collector.
    void DestroySequence(CSequence* sequence);
    // Releases the instance's game instances, voices and particle systems first.
    void DestroyInstance(CSequenceInstance* instance);
    // Every occupied slot below the capacity, ascending.
    void GetIds(std::vector<int32_t>* ids) const;
    // Both tables handed to the collector and emptied (shutdown).
    void FreeAll();
    // Sizes the sequence table for a sequence chunk: count and capacity n, every slot empty.
    void ResetSequences(int32_t n);
    // The room record's sequence list {count, indices}: one element per valid index on a new
    // "Sequence" layer.
    void CreateRoomElements(CRoom* room, const int32_t* list);

    // One update of an element's instance: moves the head (unless drawOnly, paused or finished),
    // applies the loop mode, evaluates the tracks and queues the events passed. Paused, finished
    // and draw-time updates run only when a script changed the element.
    void UpdateInstance(SequenceElement* element, bool drawOnly);
    // Once per step: every sequence element of the room updated, then the message events and
    // the moment methods dispatched.
    void UpdateInstances(CRoom* room);
    void DispatchMessageEvents();
    // Runs one event method of the instance's sequence (create, destroy, clean up, the steps).
    void PerformEvent(CSequenceInstance* instance, int32_t type, int32_t subtype);
    // The same for every playing instance of the room (the steps, async system, broadcast).
    void PerformRoomEvents(CRoom* room, int32_t type, int32_t subtype);
};

extern SequenceManager g_SequenceManager;

// Shutdown: the sequence and instance tables, then the curve table, handed to the collector.
void Sequence_Free();

// The "sprite event"s of sprite-embedded sequences queued during the step: dispatched right
// after the Step event, then emptied.
void Sequence_DispatchSpriteMessageEvents();
void Sequence_ClearMessageEvents();
// Set-up and removal of a room's sequence element: its instance made (with the create event;
// false, with a warning, when none can be made) or cleaned up and destroyed.
bool Sequence_SetupElement(SequenceElement* element);
void Sequence_TeardownElement(SequenceElement* element);
