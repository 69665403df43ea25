// Collector pauses on the main thread with a large live set: about 100 MB of nested structs and
// arrays holding strings stays alive while every frame makes and drops 10,000 short-lived
// structs and then runs the frame's collection (GC_Collect(-1): time-sliced passes, dead objects
// handed to the "GC Thread"). Frames are paced at 60 per second as the frame loop paces them.
// Reported per frame over the measured frames: main-thread collector time (median, p99,
// maximum, and the maximum of passes that completed a collection), the live set, and whether
// memory grew. The churn argument also replaces that many nested structs of the live set each
// frame (old objects losing references, which makes the scheduler collect older generations).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "BenchObjects.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmupFrames = 120;
constexpr int kMeasuredFrames = 600;
constexpr int kGarbagePerFrame = 10000;
constexpr int64_t kLiveBytes = 100ll << 20;
constexpr int64_t kFramePeriodUs = 1000000 / 60;

// Member slot ids used by the live set and the garbage.
enum Slot : int32_t { kName = 1, kId, kTags, kChild, kLabel, kX, kY, kRecords = 100 };

int64_t Micros(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }

// CPU time of the calling thread: on a loaded machine the wall time of a pass also holds the
// time the thread waited for a core.
int64_t ThreadCpuMicros() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<int64_t>(resident) * 4096;
}

// container.slot = value, as compiled code stores it (the barrier sees the container).
void Store(VXObjectBase* container, int32_t slot, const RValue* value) {
    GC_PushContainer(container);
    RValue_Assign(container->GetOrAddOwnMember(slot), value);
    GC_PopContainers(1);
}

void StoreString(VXObjectBase* container, int32_t slot, const std::string& text) {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    RValue_SetString(&v, text.c_str());
    Store(container, slot, &v);
    RValue_Release(&v);
}

void StoreObject(VXObjectBase* container, int32_t slot, VXObjectBase* child) {
    RValue v;
    v.flags = 0;
    RValue_InitObject(&v, child);
    Store(container, slot, &v);
}

// A nested struct: { label: "...", x, y }.
VXObjectBase* NewChild(int64_t i) {
    VXObjectBase* c = NewStruct();
    StoreString(c, kLabel, "child label " + std::to_string(i));
    c->AddSlotReal(kX, static_cast<double>(i), 7);
    c->AddSlotReal(kY, static_cast<double>(-i), 7);
    return c;
}

// A record: { name: "...", id, tags: [8 strings], child: {...} }.
VXObjectBase* NewRecord(int64_t i) {
    VXObjectBase* r = NewStruct();
    StoreString(r, kName, "record number " + std::to_string(i) + " of the live set");
    r->AddSlotReal(kId, static_cast<double>(i), 7);
    GC_PushContainer(r);
    RValue* tags = r->GetOrAddOwnMember(kTags);
    for (int32_t k = 7; k >= 0; --k) {
        RValue* element = RValue_ArrayElementForWrite(tags, k);
        RValue_SetString(element, ("tag " + std::to_string(k) + " of " + std::to_string(i)).c_str());
        GC_PopContainers(1); // the element write pushed the array's holder
    }
    GC_PopContainers(1);
    StoreObject(r, kChild, NewChild(i));
    return r;
}

constexpr int32_t kPageSize = 1024;

// The live set: pages of kPageSize records, each page an array in the array member "records"
// of the global object, added until the process holds about kLiveBytes more. A page is filled
// from its last index so that it is sized once. Returns the record count.
int64_t MakeLiveSet() {
    int64_t before = ResidentBytes();
    RValue* top = GlobalObject->GetOrAddOwnMember(kRecords);
    int64_t n = 0;
    for (int32_t page = 0; ResidentBytes() - before < kLiveBytes; ++page) {
        GC_PushContainer(GlobalObject);
        RValue* pageValue = RValue_ArrayElementForWrite(top, page);
        for (int32_t k = kPageSize - 1; k >= 0; --k) {
            VXObjectBase* record = NewRecord(n + k);
            RValue* element = RValue_ArrayElementForWrite(pageValue, k);
            RValue v;
            v.flags = 0;
            RValue_InitObject(&v, record);
            RValue_Assign(element, &v);
            GC_PopContainers(1);
        }
        GC_PopContainers(2);
        n += kPageSize;
        GC_Collect(-1); // the live set is built over frames, as a game builds it
    }
    return n;
}

VXObjectBase* Record(int64_t i) {
    RValue* top = GlobalObject->FindOwnMember(kRecords);
    RValue* page = &top->arr->items[i / kPageSize];
    return page->arr->items[i % kPageSize].obj;
}

// One frame's short-lived structs: made, given a member or two, dropped.
void MakeGarbage(int frame) {
    for (int k = 0; k < kGarbagePerFrame; ++k) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValue_NewStruct(&v);
        v.obj->AddSlotReal(kX, k, 7);
        if (k % 4 == 0) StoreString(v.obj, kLabel, "temp " + std::to_string(frame));
        RValue_Release(&v);
    }
}

void ReplaceChildren(int64_t count, int churn, int frame) {
    for (int k = 0; k < churn; ++k) {
        int64_t i = (static_cast<int64_t>(frame) * 7919 + k * 104729) % count;
        StoreObject(Record(i), kChild, NewChild(i));
    }
}

struct Figures {
    double median, p99, max;
};

Figures Percentiles(std::vector<int64_t> samples) {
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    size_t p99 = (n * 99 + 99) / 100 - 1; // the smallest sample with 99% at or below it
    return {static_cast<double>(samples[n / 2]), static_cast<double>(samples[std::min(p99, n - 1)]),
            static_cast<double>(samples.back())};
}

// The live set is built once, by the first run, and kept for the next.
int64_t g_Records = 0;
int32_t g_ObjectsAfterBuild = 0;
double g_LiveSetMB = 0;

void BM_CollectorPausesAt60Fps(benchmark::State& state) {
    int churn = static_cast<int>(state.range(0));
    if (!g_Records) {
        MarkMainThread();
        MemoryManager_Startup();
        GCObjectTable::FreeAll();
        GCEnabled = true;
        GC_UserEnable = true;
        GC_AutomaticChoice = true;
        GC_MultithreadSetting = true;
        GC_TimeBudget = 100; // the default pass budget
        GC_SetCurrentAllocGeneration(0);
        GameSpeed_SetFPS(60);
        GC_CreateGlobalObject(16);
        GC_LaunchThread();
        int64_t before = ResidentBytes();
        g_Records = MakeLiveSet();
        g_LiveSetMB = static_cast<double>(ResidentBytes() - before) / (1 << 20);
        g_ObjectsAfterBuild = GCObjectTable::LiveCount();
    }
    int64_t records = g_Records;

    for (auto _ : state) {
        std::vector<int64_t> pause, cpu, completing;
        int64_t rssStart = 0, rssMiddle = 0, rssEnd = 0, warmupMax = 0;
        int32_t liveStart = 0, liveEnd = 0, collections = 0;
        int32_t byGeneration[GC_GENERATION_COUNT] = {};
        int worstGeneration = -1;
        int64_t worst = -1;
        Clock::time_point next = Clock::now();
        for (int frame = 0; frame < kWarmupFrames + kMeasuredFrames; ++frame) {
            bool measured = frame >= kWarmupFrames;
            if (frame == kWarmupFrames) {
                rssStart = ResidentBytes();
                liveStart = GCObjectTable::LiveCount();
            }
            if (frame == kWarmupFrames + kMeasuredFrames / 2) rssMiddle = ResidentBytes();
            MakeGarbage(frame);
            ReplaceChildren(records, churn, frame);
            int32_t collectorFrame = GC_CollectorFrame();
            int64_t cpu0 = ThreadCpuMicros();
            Clock::time_point t0 = Clock::now();
            GC_Collect(-1);
            int64_t us = Micros(Clock::now() - t0);
            int64_t cpuUs = ThreadCpuMicros() - cpu0;
            bool completed = GC_CollectorFrame() != collectorFrame;
            if (!measured) warmupMax = std::max(warmupMax, us);
            if (measured) {
                pause.push_back(us);
                cpu.push_back(cpuUs);
                if (completed) {
                    completing.push_back(us);
                    ++collections;
                    ++byGeneration[GC_GenerationCollected()];
                }
                if (us > worst) {
                    worst = us;
                    worstGeneration = completed ? GC_GenerationCollected() : -1;
                }
            }
            next += std::chrono::microseconds(kFramePeriodUs);
            std::this_thread::sleep_until(next);
        }
        rssEnd = ResidentBytes();
        liveEnd = GCObjectTable::LiveCount();
        Figures all = Percentiles(pause);
        Figures onCpu = Percentiles(cpu);
        Figures done = completing.empty() ? Figures{0, 0, 0} : Percentiles(completing);
        state.counters["median_us"] = all.median;
        state.counters["p99_us"] = all.p99;
        state.counters["max_us"] = all.max;
        state.counters["cpu_median_us"] = onCpu.median;
        state.counters["cpu_p99_us"] = onCpu.p99;
        state.counters["cpu_max_us"] = onCpu.max;
        state.counters["max_completing_us"] = done.max;
        state.counters["collections"] = collections;
        state.counters["live_objects"] = liveEnd;
        state.counters["live_set_MB"] = g_LiveSetMB;
        state.counters["rss_growth_MB"] = static_cast<double>(rssEnd - rssStart) / (1 << 20);
        std::printf("churn %d: live set %.0f MB in %lld records, %d objects after building; over %d frames at 60 fps: "
                    "collector time per frame median %.0f us, p99 %.0f us, max %.0f us (worst frame %s%d); its CPU "
                    "time median %.0f us, p99 %.0f us, max %.0f us; %d collections completed (generation 0..4: "
                    "%d %d %d %d %d; max %.0f us); live objects %d -> %d; resident %.1f -> %.1f -> %.1f MB; the %d "
                    "frames before (the live set's first promotions) reached %lld us\n",
                    churn, g_LiveSetMB, static_cast<long long>(records), g_ObjectsAfterBuild, kMeasuredFrames,
                    all.median, all.p99, all.max, worstGeneration < 0 ? "a pass still marking" : "completed generation ",
                    worstGeneration < 0 ? 0 : worstGeneration, onCpu.median, onCpu.p99, onCpu.max, collections,
                    byGeneration[0], byGeneration[1],
                    byGeneration[2], byGeneration[3], byGeneration[4], done.max, liveStart, liveEnd,
                    static_cast<double>(rssStart) / (1 << 20), static_cast<double>(rssMiddle) / (1 << 20),
                    static_cast<double>(rssEnd) / (1 << 20), kWarmupFrames, static_cast<long long>(warmupMax));
        std::fflush(stdout);
    }
}

BENCHMARK(BM_CollectorPausesAt60Fps)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
