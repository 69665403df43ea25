#include "Files/Base/GC_Main.h"

#include "Files/Base/Instance_Class.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <climits>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/MemberValuePool.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

bool GCEnabled = true;
int32_t g_ContainerCount = 0;
bool GC_UserEnable = true;
bool GC_AutomaticChoice = true;
// Free dead objects on the collector thread (in place while no thread runs).
bool GC_MultithreadSetting = true;
int64_t GC_TimeBudget = 100;

namespace {

constexpr const char* kTag = "Files/Base/GC_Main";
constexpr int32_t kCheckInterval = 32;

struct QueueEntry {
    VXObjectBase* object; // null once the object was freed outside a collection
    uint8_t force;
};

template <typename T> bool Reserve(T*& items, int32_t count, int32_t& capacity) {
    if (count < capacity) return true;
    int32_t wanted = capacity ? capacity * 2 : 1;
    void* grown = MemoryManager_Realloc(items, sizeof(T) * static_cast<size_t>(wanted), kTag, __LINE__, false);
    if (!grown) return false;
    items = static_cast<T*>(grown);
    capacity = wanted;
    return true;
}

GCGeneration g_Generations[GC_GENERATION_COUNT];
bool g_GenerationsMade = false;

QueueEntry* g_Queue = nullptr;
int32_t g_QueueLength = 0;
int32_t g_QueueCapacity = 0;
int32_t g_ResumeIndex = 0;

uint32_t* g_Bitmap = nullptr;
int32_t g_BitmapWords = 0;

VXObjectBase** g_ContainerStack = nullptr;
int32_t g_ContainerCapacity = 0;

uint32_t g_Stamp = 1;
GCPassState g_PassState = GC_PASS_IDLE;
int32_t g_InProgress = 0;
int32_t g_Filter = 5;
bool g_ForceByte = true;
int32_t g_RangeLow = 0;
int32_t g_RangeHighPlus1 = 0;
int32_t g_Touched = 0;
int32_t g_DisposeSlot = -1;
int64_t g_LastPassStart = -1;
int64_t g_LastPassTime = -1;
int32_t g_LiveAtLastPass = -1;
float g_MinWorkAverage = 0.0f;
bool g_ThreadedFreeing = true;
bool g_StatsValid = false;

VXObjectBase** g_Candidates = nullptr;
int32_t g_CandidateCount = 0;
int32_t g_CandidateCapacity = 0;
// Array holders freed on the main thread wait until the whole sweep has released its values.
VXObjectBase** g_DeferredHolders = nullptr;
int32_t g_DeferredCount = 0;
int32_t g_DeferredCapacity = 0;

int32_t g_AllocGeneration = 0;
int32_t g_TouchedHint = -1;

// Scheduling.
bool g_CollectRequested = false;
int32_t g_Chosen = 0;
int32_t g_Collected = 0;
int32_t g_CollectorFrame = 0;

// The collector thread's shared state: the object list of a batch and the hand-back lists.
VXObjectBase** g_ObjectList = nullptr;
int32_t g_ObjectCount = 0;
int32_t g_ObjectCapacity = 0;
// The main thread publishes g_CountToFree and the lists, then raises g_Request (release); the
// thread raises g_Done (release) after its batch. Each side writes only its own counter.
int32_t g_CountToFree = 0;
std::atomic<int32_t> g_Request{0};
std::atomic<int32_t> g_Done{0};
std::atomic<uint32_t> g_CollectionTime{0};
// Batches the thread itself has freed; raised before g_Done, so that a main thread that sees
// the thread idle also sees the count of the batch it waited for.
std::atomic<int32_t> g_ThreadBatches{0};
GCHandBackLists g_HandBack;

// The collector thread: made once by GC_LaunchThread; the stop flag and join are ours (the
// runner itself never stops it, tests and process exit do).
Thread* g_Thread = nullptr;
Mutex g_TermMutex("TermMutex"); // the thread's termination lock, around its stop flag
std::mutex g_LaunchLock;        // guards starting and stopping the thread

int64_t SystemMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

GCClock g_Clock = SystemMicroseconds;

int64_t Now() { return g_Clock(); }

// The frame start and frame limiter come with the frame function; until then a pass measures
// from its own start and a negative budget means its magnitude.
int64_t FrameStart(int64_t now) { return now; }

// The instances that layer and camera scripts and the debugger use as self are roots while a
// room exists; no room exists yet.
void PushHiddenInstances(GCGeneration&) {}

void MakeGenerations() {
    if (g_GenerationsMade) return;
    g_GenerationsMade = true;
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
        GCGeneration& r = g_Generations[g];
        r.remembered = new HashPtrSet(16);
        r.roots = nullptr;
        r.rootCount = 0;
        r.rootCapacity = 0;
        r.number = g;
        r.time = 0;
        r.previousTime = 0;
        r.Reset();
    }
}

// Drops a set's members, clearing their remembered flags so that the barrier re-inserts them.
void ClearRememberedSet(HashPtrSet* set) {
    for (int32_t k = 0; k < set->Capacity(); ++k) {
        const HashPtrSet::Entry& e = set->At(k);
        if (e.hash > 0) static_cast<VXObjectBase*>(e.key)->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY);
    }
    set->Clear();
}

void SizeBitmap(bool clearAll) {
    GCObjectTable& table = GCObjectTable::Get();
    int32_t words = (table.capacity + 31) / 32;
    if (words != g_BitmapWords) {
        g_Bitmap = static_cast<uint32_t*>(
            MemoryManager_Realloc(g_Bitmap, sizeof(uint32_t) * static_cast<size_t>(words), kTag, __LINE__, false));
        for (int32_t w = g_BitmapWords; w < words; ++w) g_Bitmap[w] = 0;
        g_BitmapWords = words;
    }
    if (clearAll)
        for (int32_t w = 0; w < g_BitmapWords; ++w) g_Bitmap[w] = 0;
}

bool BornThisCollection(const VXObjectBase* object) { return object->m_birthCollection == g_Stamp; }

void QueueForced(VXObjectBase* object) {
    if (!object || (object->m_flags & OBJECT_FLAG_QUEUED) || object->m_markStamp == g_Stamp) return;
    GC_QueueForMark(object, true, nullptr);
}

// The collector thread's loop body for one batch (the thread, or the main thread in place of a
// thread that is not running).
void RunThreadBatch(bool onThread) {
    for (int32_t k = g_HandBack.pendingCount - 1; k >= 0; --k) {
        GCArrayThing* holder = g_HandBack.pendingArrays[k];
        if (!holder) {
            g_DebugConsole.Output("NULL array found in free list\n");
            continue;
        }
        if (!holder->m_array) g_DebugConsole.Output("Array in free list is malformed\n");
        delete holder;
    }
    g_HandBack.pendingCount = 0;
    int64_t start = SystemMicroseconds();
    for (int32_t k = 0; k < g_CountToFree; ++k) VXObjectBase_ThreadFreeToPool(g_ObjectList[k], &g_HandBack);
    g_CollectionTime.store(static_cast<uint32_t>(SystemMicroseconds() - start), std::memory_order_relaxed);
    if (onThread) g_ThreadBatches.fetch_add(1, std::memory_order_relaxed);
    g_Done.fetch_add(1, std::memory_order_release);
}

bool ThreadRunning() { return g_Thread != nullptr; }

// Hands the object list to the thread; without a running thread the batch runs here.
void RequestThreadBatch() {
    g_CountToFree = g_ObjectCount;
    g_Request.fetch_add(1, std::memory_order_release);
    if (!ThreadRunning()) RunThreadBatch(false);
}

bool ThreadIdle() { return g_Done.load(std::memory_order_acquire) == g_Request.load(std::memory_order_relaxed); }

void WaitForThreadIdle() {
    while (!ThreadIdle()) std::this_thread::yield();
}

void ReleaseHolderContents(GCArrayThing* holder) {
    RValueArray* record = holder->m_array;
    if (!record) return;
    for (int32_t i = 0; i < record->length; ++i) {
        RValue_Release(&record->items[i]);
        RValue_InitUndefined(&record->items[i]);
    }
    record->length = 0;
}

void FreeDirect(VXObjectBase* object) {
    if (object->m_objectKind == OBJECT_KIND_ARRAY && dynamic_cast<GCArrayThing*>(object)) {
        // Its elements go now, while every record they may name still exists; the holder later.
        ReleaseHolderContents(static_cast<GCArrayThing*>(object));
        if (Reserve(g_DeferredHolders, g_DeferredCount, g_DeferredCapacity)) {
            g_DeferredHolders[g_DeferredCount++] = object;
            return;
        }
    }
    VXObjectBase_FreeToPool(object, true);
}

void RemoveFromSetsForSweep(VXObjectBase* object) {
    if (!(object->m_flags & OBJECT_FLAG_REMEMBERED)) return;
    if (object->m_flags & OBJECT_FLAG_REMEMBERED_MANY) GC_RemoveFromRememberedSets(object);
    else GC_Generation(object->m_generation)->Remove(object);
    object->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY);
}

void ShrinkRememberedSet(HashPtrSet* set) {
    if (set->Capacity() <= 16 || set->Count() * 16 >= set->Capacity()) return;
    int32_t n = static_cast<int32_t>(static_cast<float>(set->Count()) * 1.6666666f);
    if (n < 16) n = 16;
    int32_t p = 1;
    while (p < n) p <<= 1;
    if (p <= set->Capacity()) set->Rebuild(p);
}

// Steps 12 and 13 of a pass: rotate the remembered sets and promote and compact the survivors.
void RotateRememberedSets(int32_t c) {
    if (c < 2) return;
    HashPtrSet* youngest = g_Generations[c - 2].remembered;
    HashPtrSet* next = g_Generations[c - 1].remembered;
    for (int32_t k = 0; k < youngest->Capacity(); ++k) {
        const HashPtrSet::Entry& e = youngest->At(k);
        if (e.hash > 0) next->Insert(e.key, e.value);
    }
    for (int32_t k = c - 2; k >= 1; --k) g_Generations[k].remembered = g_Generations[k - 1].remembered;
    youngest->Clear();
    g_Generations[0].remembered = youngest;
}

void PromoteAndCompact(int32_t c, int32_t markedCount, int32_t lowestCandidate) {
    GCObjectTable& t = GCObjectTable::Get();
    int32_t width = g_RangeHighPlus1 - g_RangeLow;
    bool sparse = markedCount > 0 && width > 0 && static_cast<float>(width) / static_cast<float>(markedCount) > 2.0f;
    int32_t w;
    if (sparse) w = c >= 2 ? c - 2 : c;
    else if (c <= 1) return;
    else w = c - 2;

    int32_t low = INT32_MAX, high = -1;
    for (int32_t g = 0; g <= w; ++g) {
        if (g_Generations[g].lowestSlot < low) low = g_Generations[g].lowestSlot;
        if (g_Generations[g].highestSlot > high) high = g_Generations[g].highestSlot;
        g_Generations[g].lowestSlot = INT32_MAX;
        g_Generations[g].highestSlot = -1;
    }
    int32_t d = lowestCandidate >= 0 && lowestCandidate < low ? lowestCandidate : low;
    if (high >= t.capacity) high = t.capacity - 1;
    int64_t i = static_cast<int64_t>(d) - 1;
    for (int32_t s = d; s <= high; ++s) {
        if ((s & 31) == 0 && t.occupancy[s >> 5] == 0) {
            s += 31;
            continue;
        }
        if (!t.IsOccupied(s)) continue;
        VXObjectBase* o = t.slots[s];
        if (o->m_generation < c - 1) ++o->m_generation;
        ++i;
        while (i < s && t.IsOccupied(static_cast<int32_t>(i))) ++i;
        if (i < s) {
            int32_t to = static_cast<int32_t>(i);
            t.slots[to] = o;
            t.slots[s] = nullptr;
            t.occupancy[to >> 5] |= 1u << (to & 31);
            t.occupancy[s >> 5] &= ~(1u << (s & 31));
            o->m_slot = to;
        }
        g_Generations[o->m_generation].IncludeSlot(o->m_slot);
    }
    t.freeRangeCount = 0;
    int64_t first = i > 0 ? i : 0;
    if (first <= t.capacity - 1) {
        t.freeRanges[0] = static_cast<int32_t>(first);
        t.freeRanges[1] = t.capacity - 1;
        t.freeRangeCount = 2;
    }
}

// Step 10: runs the dispose methods of unreached candidates; true when any ran.
bool RunDisposeMethods(int32_t c) {
    if (g_DisposeSlot < 0) g_DisposeSlot = Variable_FindSlot("@@Dispose@@");
    if (g_DisposeSlot < 0) return false;
    bool any = false;
    for (int32_t k = 0; k < g_CandidateCount; ++k) {
        VXObjectBase* object = g_Candidates[k];
        if (object->m_generation > c || BornThisCollection(object) || (object->m_flags & OBJECT_FLAG_DISPOSED)) continue;
        RValue* method = object->FindDisposeMethod();
        if (!method) continue;
        // The method value lives in a member that the call may overwrite.
        RValue callee = *method;
        RValue result;
        result.flags = 0;
        RValue_InitUndefined(&result);
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        any = true;
        try {
            Method_CallWithSelf(reinterpret_cast<CInstance*>(object), &result, &callee, 0, nullptr);
        } catch (...) {
            RValue_Release(&result);
            g_PassState = GC_PASS_DISPOSED;
            g_RangeLow = g_RangeHighPlus1 = 0;
            throw;
        }
        RValue_Release(&result);
    }
    return any;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Generation records

void GCGeneration::IncludeSlot(int32_t slot) {
    if (slot < lowestSlot) lowestSlot = slot;
    if (slot > highestSlot) highestSlot = slot;
}

void GCGeneration::Remember(VXObjectBase* object) {
    if (!object) return;
    object->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
    remembered->Insert(object, object);
}

void GCGeneration::Remove(VXObjectBase* object) {
    if (object) remembered->Remove(object);
}

void GCGeneration::PushRoot(VXObjectBase* object) {
    if (object && Reserve(roots, rootCount, rootCapacity)) roots[rootCount++] = object;
}

void GCGeneration::Reset() {
    rootCount = 0;
    ClearRememberedSet(remembered);
    lowestSlot = INT32_MAX;
    highestSlot = -1;
    lastCollectionFrame = -1;
    baseTouched = baseFreed = touched = freed = 0;
    baseYield = 4096.0f;
}

GCGeneration* GC_Generation(int32_t generation) {
    MakeGenerations();
    if (generation < 0) generation = 0;
    if (generation >= GC_GENERATION_COUNT) generation = GC_GENERATION_COUNT - 1;
    return &g_Generations[generation];
}

void GC_RemoveFromRememberedSets(VXObjectBase* object) {
    if (!object) return;
    for (int32_t g = 0; g <= object->m_generation && g < GC_GENERATION_COUNT; ++g) GC_Generation(g)->Remove(object);
}

void GC_ForgetObject(VXObjectBase* object) {
    if (!object || !g_GenerationsMade) return;
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
        GCGeneration& r = g_Generations[g];
        r.remembered->Remove(object);
        for (int32_t k = 0; k < r.rootCount; ++k)
            if (r.roots[k] == object) r.roots[k] = r.roots[--r.rootCount];
    }
    if (object->m_flags & OBJECT_FLAG_QUEUED)
        for (int32_t k = 0; k < g_QueueLength; ++k)
            if (g_Queue[k].object == object) g_Queue[k].object = nullptr;
    for (int32_t k = 0; k < g_ContainerCount; ++k)
        if (g_ContainerStack[k] == object) g_ContainerStack[k] = nullptr;
    object->m_flags &= ~(OBJECT_FLAG_QUEUED | OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY);
}

// ---------------------------------------------------------------------------------------------
// Container stack, write barrier and queueing

void GC_PushContainer(VXObjectBase* object) {
    if (!GCEnabled) return;
    if (Reserve(g_ContainerStack, g_ContainerCount, g_ContainerCapacity)) g_ContainerStack[g_ContainerCount++] = object;
}

void GC_PopContainers(uint32_t n) {
    g_ContainerCount = static_cast<uint32_t>(g_ContainerCount) > n ? g_ContainerCount - static_cast<int32_t>(n) : 0;
}

VXObjectBase* GC_CurrentContainer() { return g_ContainerCount ? g_ContainerStack[g_ContainerCount - 1] : nullptr; }
int32_t GC_ContainerDepth() { return g_ContainerCount; }
void GC_SetContainerDepth(int32_t depth) {
    if (depth >= 0 && depth < g_ContainerCount) g_ContainerCount = depth;
}

void GC_WriteBarrier(VXObjectBase* container, VXObjectBase* child) {
    if (!GCEnabled) return;
    CheckMainThread("You are copying a struct/array to another struct/array or a data structure on a thread");
    if (!container || !child) return;
    bool marking = g_PassState == GC_PASS_MARKING;
    bool queued = false;
    bool childWhite = marking && !BornThisCollection(child) && child->m_markStamp < g_Stamp &&
                      child->m_generation <= g_InProgress;
    // Incremental update: a marked (or new) container must not hide an unmarked child.
    if (childWhite && (container->m_markStamp == g_Stamp || BornThisCollection(container))) {
        GC_QueueForMark(child, false, nullptr);
        queued = true;
    }
    if (child->m_generation >= container->m_generation) return;
    MakeGenerations();
    // A plain remembered child is already in its own generation's set.
    if ((child->m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY)) != OBJECT_FLAG_REMEMBERED) {
        child->m_flags |= OBJECT_FLAG_REMEMBERED;
        g_Generations[child->m_generation].remembered->Insert(child, child);
    }
    if (childWhite && !queued) GC_QueueForMark(child, false, nullptr);
    for (int32_t g = child->m_generation + 1; g < container->m_generation; ++g) {
        container->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
        g_Generations[g].remembered->Insert(container, container);
    }
}

void GC_QueueForMark(VXObjectBase* object, bool force, VXObjectBase*) {
    if (!object || (object->m_flags & OBJECT_FLAG_QUEUED) || object->m_markStamp == g_Stamp) return;
    if (!force && object->m_generation > g_Filter) return;
    if (!Reserve(g_Queue, g_QueueLength, g_QueueCapacity)) return;
    object->m_flags |= OBJECT_FLAG_QUEUED;
    g_Queue[g_QueueLength++] = {object, static_cast<uint8_t>(force ? 1 : 0)};
}

void RValue_MarkRef(const RValue* value, VXObjectBase*) {
    switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
        if (value->arr && value->arr->owner) GC_QueueForMark(value->arr->owner, false, nullptr);
        break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
        if (value->obj) GC_QueueForMark(value->obj, false, nullptr);
        break;
    default:
        break;
    }
}

void GC_RaiseTouchedGeneration(VXObjectBase* object) {
    if (object && object->m_generation > g_TouchedHint) g_TouchedHint = object->m_generation;
}

int32_t GC_TouchedGenerationHint() { return g_TouchedHint; }
void GC_ResetTouchedGenerationHint() { g_TouchedHint = -1; }
int32_t GC_CurrentAllocGeneration() { return g_AllocGeneration; }
void GC_SetCurrentAllocGeneration(int32_t generation) { g_AllocGeneration = generation; }
uint32_t GC_CollectionStamp() { return g_Stamp; }
GCPassState GC_GetPassState() { return g_PassState; }
void GC_SetClock(GCClock clock) { g_Clock = clock ? clock : SystemMicroseconds; }

bool GC_TakeForceByte() {
    bool forced = g_ForceByte;
    g_ForceByte = false;
    return forced;
}
int32_t GC_GenerationFilter() { return g_Filter; }
void GC_CountTouched() { ++g_Touched; }
int32_t GC_DisposeSlot() { return g_DisposeSlot; }

// ---------------------------------------------------------------------------------------------
// One pass

void GC_CollectPass(int32_t c, int32_t frame, bool force) {
    MakeGenerations();
    int64_t now = Now();
    int64_t frameStart = FrameStart(now);
    SizeBitmap(g_PassState == GC_PASS_IDLE);
    int64_t passStart = now;

    if (g_PassState == GC_PASS_IDLE) {
        if (static_cast<uint32_t>(c) > 4) {
            g_LastPassStart = now - frameStart;
            g_LastPassTime = 0;
            return;
        }
        ++g_Stamp;
        g_InProgress = c;
        GCGeneration& start = g_Generations[c];
        start.previousTime = start.time;
        start.time = 0;
        int32_t low = INT32_MAX, high = -1;
        for (int32_t g = 0; g <= c; ++g) {
            if (g_Generations[g].lowestSlot < low) low = g_Generations[g].lowestSlot;
            if (g_Generations[g].highestSlot > high) high = g_Generations[g].highestSlot;
        }
        g_RangeLow = low;
        g_RangeHighPlus1 = high + 1;
        for (int32_t k = g_ResumeIndex; k < g_QueueLength; ++k)
            if (g_Queue[k].object) g_Queue[k].object->m_flags &= ~OBJECT_FLAG_QUEUED;
        g_QueueLength = 0;
        g_PassState = GC_PASS_MARKING;
        g_Touched = 0;
        g_Filter = c;
        g_ResumeIndex = 0;
        HashPtrSet* set = start.remembered;
        for (int32_t k = 0; k < set->Capacity(); ++k) {
            const HashPtrSet::Entry& e = set->At(k);
            if (e.hash > 0) QueueForced(static_cast<VXObjectBase*>(e.key));
        }
    } else {
        c = g_InProgress;
    }
    GCGeneration& record = g_Generations[c];

    int64_t budget = GC_TimeBudget < 0 ? -GC_TimeBudget : GC_TimeBudget;
    g_LastPassStart = now - frameStart;
    int64_t deadline = passStart + budget;

    record.rootCount = 0;
    PushHiddenInstances(record);
    for (int32_t k = 0; k < record.rootCount; ++k) QueueForced(record.roots[k]);

    int32_t minimumWork = 0;
    int32_t live = GCObjectTable::LiveCount();
    if (g_LiveAtLastPass >= 0) {
        int32_t growth = live - g_LiveAtLastPass;
        g_MinWorkAverage = static_cast<float>(growth > 0 ? growth : 0) * 3.0f * 0.02f + (1.0f - 0.02f) * g_MinWorkAverage;
        minimumWork = static_cast<int32_t>(g_MinWorkAverage);
    }
    g_LiveAtLastPass = live;

    GCObjectTable& table = GCObjectTable::Get();
    int32_t count = 0;
    while (g_ResumeIndex < g_QueueLength) {
        QueueEntry entry = g_Queue[g_ResumeIndex];
        if (entry.object) {
            if (entry.force) g_ForceByte = true;
            entry.object->Mark(g_Bitmap, g_BitmapWords * 32 < table.capacity ? g_BitmapWords * 32 : table.capacity);
            entry.object->m_flags &= ~OBJECT_FLAG_QUEUED;
        }
        ++count;
        if (!force && count >= minimumWork && count % kCheckInterval == 0) {
            int64_t t = Now();
            if (t > deadline) {
                record.time += t - passStart;
                g_LastPassTime = t - passStart;
                return;
            }
        }
        ++g_ResumeIndex;
    }

    if (!force && count > 0 && record.time > 0 && record.previousTime - record.time > budget) {
        int64_t t = Now();
        record.time += t - passStart;
        g_LastPassTime = t - passStart;
        return;
    }

    if (g_ThreadedFreeing) {
        if (!ThreadIdle() && !force) {
            g_LastPassTime = Now() - passStart;
            return;
        }
        WaitForThreadIdle();
        GC_ProcessDecrefList();
    }

    // Scan the collected range for unmarked objects.
    g_ThreadedFreeing = GC_MultithreadSetting;
    g_Filter = 5;
    g_CandidateCount = 0;
    int32_t markedCount = 0;
    int32_t lowestCandidate = -1;
    int32_t scanEnd = g_RangeHighPlus1 < table.capacity ? g_RangeHighPlus1 : table.capacity;
    for (int32_t s = g_RangeLow < 0 ? 0 : g_RangeLow; s < scanEnd; ++s) {
        uint32_t occupied = table.occupancy[s >> 5];
        uint32_t marked = g_Bitmap[s >> 5];
        if ((s & 31) == 0 && s + 32 <= scanEnd && (occupied == 0 || (occupied & ~marked) == 0)) {
            markedCount += __builtin_popcount(occupied & marked);
            s += 31;
            continue;
        }
        uint32_t bit = 1u << (s & 31);
        if (!(occupied & bit)) continue;
        if (marked & bit) {
            ++markedCount;
            continue;
        }
        if (!Reserve(g_Candidates, g_CandidateCount, g_CandidateCapacity)) break;
        g_Candidates[g_CandidateCount++] = table.slots[s];
        if (lowestCandidate < 0) lowestCandidate = s;
    }

    if (RunDisposeMethods(c)) {
        g_PassState = GC_PASS_DISPOSED;
        g_RangeLow = g_RangeHighPlus1 = 0;
        g_LastPassTime = Now() - passStart;
        return;
    }

    bool threaded = g_ThreadedFreeing && !force;
    record.freed = 0;
    g_DeferredCount = 0;
    for (int32_t k = g_CandidateCount - 1; k >= 0; --k) {
        VXObjectBase* object = g_Candidates[k];
        if (BornThisCollection(object) || object->m_generation > c) continue;
        RemoveFromSetsForSweep(object);
        if (threaded) {
            object->Detach();
            GCObjectTable::RemoveSlot(object->m_slot);
            object->m_slot = -1;
            if (Reserve(g_ObjectList, g_ObjectCount, g_ObjectCapacity)) g_ObjectList[g_ObjectCount++] = object;
        } else {
            FreeDirect(object);
        }
        ++record.freed;
    }
    for (int32_t k = 0; k < g_DeferredCount; ++k) VXObjectBase_FreeToPool(g_DeferredHolders[k], true);
    g_DeferredCount = 0;
    g_CandidateCount = 0;
    if (threaded) {
        if (g_ObjectCount > 0 || g_HandBack.pendingCount > 0) RequestThreadBatch();
        else g_CollectionTime.store(0, std::memory_order_relaxed);
    }

    RotateRememberedSets(c);
    PromoteAndCompact(c, markedCount, lowestCandidate);

    if (record.lastCollectionFrame == -1) {
        record.baseTouched = g_Touched;
        record.baseFreed = record.freed;
    } else if (frame > record.lastCollectionFrame + 1) {
        bool olderSince = false;
        for (int32_t g = c + 1; g < GC_GENERATION_COUNT; ++g)
            if (g_Generations[g].lastCollectionFrame > record.lastCollectionFrame) olderSince = true;
        if (olderSince) {
            record.baseTouched = g_Touched;
            record.baseYield = g_Touched ? static_cast<float>(record.freed) / static_cast<float>(g_Touched) : 4096.0f;
        }
    }
    record.lastCollectionFrame = frame;
    record.touched = g_Touched;
    g_PassState = GC_PASS_IDLE;
    int64_t end = Now();
    record.time += end - passStart;
    g_LastPassTime = end - passStart;
    g_RangeLow = g_RangeHighPlus1 = 0;
    g_StatsValid = true;
}

// ---------------------------------------------------------------------------------------------
// Scheduling

void GC_Collect(int32_t g) {
    g_StatsValid = false;
    if (!GCEnabled) return;
    if (!GC_UserEnable && !g_CollectRequested) return;
    bool forced = false;
    if (g_CollectRequested || g >= 0) {
        if (g_PassState == GC_PASS_MARKING) {
            // An abandoned collection leaves nothing queued.
            for (int32_t k = g_ResumeIndex; k < g_QueueLength; ++k)
                if (g_Queue[k].object) g_Queue[k].object->m_flags &= ~OBJECT_FLAG_QUEUED;
            g_QueueLength = g_ResumeIndex = 0;
            g_Filter = 5;
        }
        g_PassState = GC_PASS_IDLE;
        forced = true;
    }
    g_CollectRequested = false;
    MakeGenerations();
    if (g_PassState == GC_PASS_IDLE) {
        if (g >= 0) {
            g_Chosen = g;
        } else if (GC_AutomaticChoice) {
            int32_t a = g_TouchedHint + 1 < 3 ? g_TouchedHint + 1 : 3;
            if (g_Chosen <= a) g_Chosen = a;
            g_TouchedHint = -1;
        }
        for (int32_t i = 0; i < g_Chosen && i < GC_GENERATION_COUNT; ++i) ShrinkRememberedSet(g_Generations[i].remembered);
    }
    GC_CollectPass(g_Chosen, g_CollectorFrame, forced);
    if (g_PassState == GC_PASS_MARKING) return;
    if (g_PassState == GC_PASS_DISPOSED) {
        g_Collected = g_Chosen;
        g_PassState = GC_PASS_IDLE;
        ++g_CollectorFrame;
        return;
    }
    int32_t c = g_Chosen;
    if (static_cast<uint32_t>(c) > 4) return;
    g_Collected = c;
    GCGeneration& r = g_Generations[c];
    int32_t next = 0;
    bool escalate = false;
    if (r.touched <= 200 && r.time <= 500) {
        next = 0;
    } else {
        int32_t baseSurvivors = r.baseTouched - r.baseFreed;
        float survival = baseSurvivors > 0 ? static_cast<float>(r.touched - r.freed) / static_cast<float>(baseSurvivors) : 0.0f;
        if (survival > 2.0f) {
            escalate = true;
        } else if (c < 3 && r.touched > 0) {
            float y = r.baseYield;
            if (y == 0.0f) {
                escalate = true;
            } else if (y > 0.0f) {
                float ratio = static_cast<float>(r.freed) / static_cast<float>(r.touched);
                r.baseYield *= 1.1f;
                escalate = ratio < 4.0f && ratio / y < 0.5f;
            }
        } else if ((c == 1 || c == 2) && g_Generations[c - 1].time > 0 &&
                   static_cast<float>(r.time) / static_cast<float>(g_Generations[c - 1].time) > 2.0f) {
            escalate = true;
        }
    }
    if (escalate) {
        next = c + 1;
        if (next >= 4) {
            next = 3;
            g_Generations[3].time = g_Generations[3].previousTime;
        }
    }
    g_Chosen = next;
    ++g_CollectorFrame;
}

void GC_CollectAll() {
    if (!GCEnabled || g_Headless) return;
    bool enable = GC_UserEnable;
    GC_UserEnable = true;
    GC_Collect(4);
    if (g_ThreadedFreeing) {
        WaitForThreadIdle();
        GC_ProcessDecrefList();
    }
    GC_UserEnable = enable;
}

void GC_RequestCollection() {
    g_CollectRequested = true;
    g_Chosen = 3;
}

int32_t GC_ChosenGeneration() { return g_Chosen; }
int32_t GC_GenerationCollected() { return g_Collected; }
int32_t GC_CollectorFrame() { return g_CollectorFrame; }
bool GC_StatisticsValid() { return g_StatsValid; }

int32_t GC_CountObjectsInGeneration(int32_t generation) {
    GCObjectTable& t = GCObjectTable::Get();
    int32_t n = 0;
    for (int32_t s = 0; s < t.capacity; ++s)
        if (t.slots[s] && t.slots[s]->m_generation == generation) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Hand-back, finalisation and start-up

void GC_ProcessDecrefList() {
    if (!ThreadIdle()) return;
    VXObjectBase_SpliceThreadPools();
    for (int32_t k = g_HandBack.decrefCount - 1; k >= 0; --k) {
        RValue* value = g_HandBack.decref[k];
        switch (RValue_Kind(value)) {
        case VALUE_ARRAY:
            if (CowArrayMode && value->arr) --value->arr->refCount;
            break;
        case VALUE_STRING:
            RValue_ReleasePayload(value);
            break;
        default:
            g_DebugConsole.Output("Invalid rval found in decref list\n");
            break;
        }
        value->v64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNSET;
        if (g_HandBack.decrefIsCell[k]) g_HandBack.AddCell(value);
    }
    MemberValuePool_ReturnChain(g_HandBack.cellHead, g_HandBack.cellTail, g_HandBack.cellCount);
    g_HandBack.cellHead = g_HandBack.cellTail = nullptr;
    g_HandBack.cellCount = 0;
    g_HandBack.decrefCount = 0;
    g_ObjectCount = 0;
    g_CountToFree = 0;
}

void GC_Finalise() {
    if (!GCEnabled) return;
    if (g_ThreadedFreeing) {
        WaitForThreadIdle();
        GC_ProcessDecrefList();
    }
    if (GlobalObject) GC_RemoveFromRememberedSets(GlobalObject);
    GlobalObject = nullptr;
    KeepAliveContainer = nullptr;
    ObjectModel_Forget();
    Instance_ForgetPrototype();
}

void GC_ResetGenerations() {
    if (!GCEnabled) return;
    if (g_ThreadedFreeing) {
        WaitForThreadIdle();
        GC_ProcessDecrefList();
    }
    g_Chosen = 0;
    g_CollectorFrame = 0;
    MakeGenerations();
    for (GCGeneration& r : g_Generations) r.Reset();
}

void GC_CreateGlobalObject(int32_t capacityHint) {
    MakeGenerations();
    // What the loader makes starts in the oldest generation.
    int32_t allocGeneration = g_AllocGeneration;
    g_AllocGeneration = 4;
    VXObjectBase* prototype = GetRootStructPrototype();
    VXObjectBase* global = VXObjectBase_Create(capacityHint, VALUE_UNSET, OBJECT_KIND_STRUCT);
    global->m_prototype = prototype;
    GlobalObject = global;
    KeepAliveContainer = new GCObjectContainer();
    global->AddNamedObject("@@ObjectContainer@@", KeepAliveContainer, 0);
    GC_WriteBarrier(global, prototype);
    if (GCEnabled) g_Generations[4].Remember(global);
    g_AllocGeneration = allocGeneration;
}

void GC_ResetState() {
    Instance_ForgetPrototype();
    MakeGenerations();
    // A batch in flight is finished and handed back; its array holders are deleted here.
    WaitForThreadIdle();
    GC_ProcessDecrefList();
    for (int32_t k = 0; k < g_HandBack.pendingCount; ++k) delete g_HandBack.pendingArrays[k];
    g_HandBack.FreeStorage();
    for (GCGeneration& r : g_Generations) {
        r.Reset();
        r.time = r.previousTime = 0;
    }
    // Entries below the resume index were marked already and may name objects deleted since.
    for (int32_t k = g_ResumeIndex; k < g_QueueLength; ++k)
        if (g_Queue[k].object) g_Queue[k].object->m_flags &= ~OBJECT_FLAG_QUEUED;
    g_QueueLength = g_ResumeIndex = 0;
    g_ContainerCount = 0;
    g_CandidateCount = 0;
    g_DeferredCount = 0;
    g_PassState = GC_PASS_IDLE;
    g_InProgress = 0;
    g_Filter = 5;
    g_ForceByte = true;
    g_RangeLow = g_RangeHighPlus1 = 0;
    g_Touched = 0;
    g_DisposeSlot = -1;
    g_LiveAtLastPass = -1;
    g_MinWorkAverage = 0.0f;
    g_StatsValid = false;
    g_TouchedHint = -1;
    g_CollectRequested = false;
    g_Chosen = g_Collected = g_CollectorFrame = 0;
    g_ObjectCount = g_CountToFree = 0;
    g_AllocGeneration = 0;
    g_ThreadedFreeing = GC_MultithreadSetting;
}

GCContainerScope::GCContainerScope(VXObjectBase* object) : m_pushed(GCEnabled) { GC_PushContainer(object); }
GCContainerScope::~GCContainerScope() {
    if (m_pushed) GC_PopContainers(1);
}

// ---------------------------------------------------------------------------------------------
// The collector thread

namespace {
// The thread's own sleep estimate between batches (microseconds; -1 unset).
int64_t g_SleepEstimate = -1;

struct ThreadJoiner {
    // A joinable thread must not outlive the process's static objects.
    ~ThreadJoiner() { GC_StopThread(); }
} g_ThreadJoiner;
} // namespace

void GC_ThreadProc() {
    int64_t previousStart = -1;
    while (!g_Thread->StopRequested()) {
        int64_t now = SystemMicroseconds();
        bool pending = g_Done.load(std::memory_order_relaxed) < g_Request.load(std::memory_order_acquire);
        int64_t deadline = -1;
        if (previousStart >= 0) {
            int64_t fps = GameSpeed_GetWholeFPS();
            int64_t period = 1000000 / (fps > 1 ? fps : 1);
            int64_t x = pending ? std::min(now - previousStart, period) : period;
            deadline = now + std::min<int64_t>(x, 40000);
        }
        previousStart = now;
        if (pending) {
            RunThreadBatch(true);
        }
        if (deadline < 0) {
            // The first loop has no period yet: look again soon.
            SleepMicroseconds(1000, false);
            continue;
        }
        int64_t after = SystemMicroseconds();
        int64_t remaining = deadline - after;
        if (g_SleepEstimate < 0) g_SleepEstimate = 0;
        else if (static_cast<double>(g_SleepEstimate) > static_cast<double>(remaining) * 0.7)
            g_SleepEstimate = static_cast<int64_t>(static_cast<double>(remaining) * 0.7);
        else g_SleepEstimate += static_cast<int64_t>(static_cast<double>(remaining - g_SleepEstimate) * 0.02);
        if (g_SleepEstimate < 0) g_SleepEstimate = 0;
        SleepMicroseconds(g_SleepEstimate, false);
    }
}

void GC_LaunchThread() {
    std::lock_guard<std::mutex> lock(g_LaunchLock);
    if (!g_Thread) {
        g_SleepEstimate = -1;
        g_Thread = new Thread();
        g_Thread->termMutex = &g_TermMutex;
        if (!g_Thread->Start([](void*) -> int32_t {
                GC_ThreadProc();
                return 0;
            }, nullptr, "GC Thread", 1)) {
            delete g_Thread;
            g_Thread = nullptr;
        }
    }
}

void GC_StopThread() {
    std::lock_guard<std::mutex> lock(g_LaunchLock);
    if (!g_Thread) return;
    g_Thread->RequestStop();
    g_Thread->Join();
    delete g_Thread;
    g_Thread = nullptr;
    // A batch requested after the last loop is finished here.
    if (!ThreadIdle()) RunThreadBatch(false);
}

bool GC_ThreadRunning() { return ThreadRunning(); }
int32_t GC_ThreadBatchCount() { return g_ThreadBatches.load(std::memory_order_acquire); }
bool GC_ThreadIdle() { return ThreadIdle(); }

// The data loader starts the thread when the collector is on.
void GC_StartCollectorThread() { GC_LaunchThread(); }

void GC_GetStats(GCStats* stats) {
    *stats = GCStats{};
    stats->collectionTime = static_cast<int64_t>(g_CollectionTime.load(std::memory_order_relaxed));
    stats->gcFrame = g_CollectorFrame;
    stats->generationCollected = g_Collected;
    stats->numGenerations = GC_GENERATION_COUNT;
    if (g_StatsValid && g_Collected >= 0 && g_Collected < GC_GENERATION_COUNT) {
        const GCGeneration& r = g_Generations[g_Collected];
        stats->objectsTouched = r.touched;
        stats->objectsCollected = r.freed;
        stats->traversalTime = r.time;
        stats->numObjectsInGeneration = GC_CountObjectsInGeneration(g_Collected);
    }
}
