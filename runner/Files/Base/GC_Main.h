#pragma once
// The generational, incremental mark-and-sweep collector. No native stack is scanned: the
// roots of a collection of generation c are the members of remembered set c (the global
// object sits in generation 4's) and the root list, so an object held only by a C++ local is
// garbage unless something rooted references it. Collections run on the main thread only,
// between script executions.
#include <cstdint>

struct RValue;
class VXObjectBase;
class HashPtrSet;

constexpr int32_t GC_GENERATION_COUNT = 5;

// Master switch: when off, pushes, the write barrier and collections do nothing.
extern bool GCEnabled;

// The container stack: which object receives the value being copied. Its depth is public so
// that an exception unwinding interpreted code can cut the stack back.
extern int32_t g_ContainerCount;
void GC_PushContainer(VXObjectBase* object);
void GC_PopContainers(uint32_t n);
VXObjectBase* GC_CurrentContainer();
// The stack's depth; the interpreter cuts it back to a try's depth when it resumes at a catch.
int32_t GC_ContainerDepth();
void GC_SetContainerDepth(int32_t depth); // only ever lowers it
// Records that container now references child; either may be null.
void GC_WriteBarrier(VXObjectBase* container, VXObjectBase* child);
// Queues an object for marking (referrer is not used).
void GC_QueueForMark(VXObjectBase* object, bool force, VXObjectBase* referrer);
// Queues what a value references: an array's holder, an object or accessor.
void RValue_MarkRef(const RValue* value, VXObjectBase* referrer = nullptr);
// Called when a reference to object is overwritten: the hint becomes at least its generation.
void GC_RaiseTouchedGeneration(VXObjectBase* object);
int32_t GC_TouchedGenerationHint();
void GC_ResetTouchedGenerationHint();
// Generation of new objects: 4 while the game data loads, 0 afterwards.
int32_t GC_CurrentAllocGeneration();
void GC_SetCurrentAllocGeneration(int32_t generation);
// The collection number, incremented when a collection starts.
uint32_t GC_CollectionStamp();

// One record per generation.
struct GCGeneration {
    HashPtrSet* remembered;
    VXObjectBase** roots;
    int32_t rootCount;
    int32_t rootCapacity;
    int32_t number;
    int32_t lowestSlot;  // empty range: (INT32_MAX, -1)
    int32_t highestSlot;
    int32_t lastCollectionFrame; // -1 never
    int32_t baseTouched;
    int32_t baseFreed;
    int32_t touched;
    int32_t freed;
    float baseYield;
    int64_t time; // microseconds of main-thread work in the current or last collection
    int64_t previousTime;

    void IncludeSlot(int32_t slot);
    // Sets flags 0x60 and inserts the object.
    void Remember(VXObjectBase* object);
    void Remove(VXObjectBase* object);
    void PushRoot(VXObjectBase* object);
    void Reset();
};
GCGeneration* GC_Generation(int32_t generation);
// Takes the object out of the remembered sets of generations 0 up to its own.
void GC_RemoveFromRememberedSets(VXObjectBase* object);

enum GCPassState : int32_t { GC_PASS_IDLE = 0, GC_PASS_MARKING = 1, GC_PASS_DISPOSED = 2 };
GCPassState GC_GetPassState();

// One pass of a collection of generations 0..c (called by GC_Collect). A forced pass has no
// deadline and runs to the end unless dispose methods ran.
void GC_CollectPass(int32_t c, int32_t frame, bool force);
// The per-frame entry (g = -1: the scheduler chooses and the pass may stop at its budget) and
// the forced form (g = 0..4: a complete collection of generations 0..g unless dispose methods ran).
void GC_Collect(int32_t g);
// A forced collection of everything (shutdown).
void GC_CollectAll();
// gc_collect: the next GC_Collect runs one forced collection of generations 0..3.
void GC_RequestCollection();

// The microsecond clock that passes measure their budget with; null restores the system's.
using GCClock = int64_t (*)();
void GC_SetClock(GCClock clock);

// Settings and statistics.
extern bool GC_UserEnable;
extern bool GC_AutomaticChoice;
extern bool GC_MultithreadSetting; // free dead objects through the collector thread's batches
extern int64_t GC_TimeBudget;      // microseconds per pass
int32_t GC_ChosenGeneration();
int32_t GC_GenerationCollected();
int32_t GC_CollectorFrame();
bool GC_StatisticsValid();
// Live objects of one generation, counted over the object table.
int32_t GC_CountObjectsInGeneration(int32_t generation);

// The collector thread ("GC Thread"): frees the dead objects of each batch that a sweep hands it
// and returns strings and arrays through the hand-back lists. Started once by the data loader;
// GC_StopThread (tests, process exit) sets its stop flag and joins it.
void GC_LaunchThread();
void GC_StartCollectorThread();
void GC_ThreadProc();
void GC_StopThread();
bool GC_ThreadRunning();
// No batch pending (every request done).
bool GC_ThreadIdle();
// Batches the thread itself has freed since the process started.
int32_t GC_ThreadBatchCount();

// The figures gc_get_stats reports, under the keys "objects_touched", "objects_collected",
// "traversal_time", "collection_time", "gc_frame", "generation_collected", "num_generations"
// and "num_objects_in_generation". The per-generation ones are 0 unless the last collection
// completed normally.
struct GCStats {
    int64_t objectsTouched;
    int64_t objectsCollected;
    int64_t traversalTime;
    int64_t collectionTime;
    int64_t gcFrame;
    int64_t generationCollected;
    int64_t numGenerations;
    int64_t numObjectsInGeneration;
};
void GC_GetStats(GCStats* stats);

// The collector thread's hand-back: returns what its last batch freed (main thread, thread idle).
void GC_ProcessDecrefList();
// Before the final collections: forget the global object, the keep-alive container and the
// shared prototypes, so that GC_CollectAll frees everything.
void GC_Finalise();
void GC_ResetGenerations();

// The data loader's step: the global object (a plain struct with the given capacity hint and
// the root struct prototype), the keep-alive container as its member "@@ObjectContainer@@",
// and the global object remembered in generation 4.
void GC_CreateGlobalObject(int32_t capacityHint);
// Forgets every collector structure and object pointer (after the table deleted everything).
void GC_ResetState();

// Used by the objects' Mark operations: the one-shot force byte (read and cleared), the
// generation filter (5 when not marking) and the count of objects marked.
bool GC_TakeForceByte();
int32_t GC_GenerationFilter();
void GC_CountTouched();
// The slot id of "@@Dispose@@", -1 until a collection has looked it up and found it.
int32_t GC_DisposeSlot();
// Removes every pointer the collector holds to an object freed outside a collection
// (remembered sets, mark queue, roots).
void GC_ForgetObject(VXObjectBase* object);

// RAII form of a push and its pop, for code that writes into a member of `object`.
class GCContainerScope {
public:
    explicit GCContainerScope(VXObjectBase* object);
    ~GCContainerScope();
    GCContainerScope(const GCContainerScope&) = delete;
    GCContainerScope& operator=(const GCContainerScope&) = delete;

private:
    bool m_pushed;
};
