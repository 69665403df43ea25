// Rollback states: saving and loading the instance section of a room of 1,000 managed instances,
// each with ten members (seven numbers, a string, a small struct and an array), per frame; the
// "bytes" counter is the size of one section.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Object/TestObjects.h"
#include "BenchObjects.h"
#include "BenchWorld.h"

namespace {

constexpr int kInstances = 1000;

void Fill(CInstance* i, int k) {
    const char* numbers[] = {"hp", "mp", "ammo", "score", "vx", "vy", "cooldown"};
    for (int n = 0; n < 7; ++n) i->AddNamedReal(numbers[n], k * 7 + n, 0);
    i->AddNamedString("label", ("unit " + std::to_string(k)).c_str(), 0);
    VXObjectBase* stats = NewStruct();
    stats->AddNamedReal("level", k % 10, 0);
    stats->AddNamedReal("xp", k * 3, 0);
    i->AddNamedObject("stats", stats, 0);
    RValueArray* path = RValue_MakeNewArray(VXObjectBase_GetOrAddNamedMember(i, "waypoints"));
    RValueArray_Reserve(path, 4);
    path->length = 4;
    for (int n = 0; n < 4; ++n) RValue_InitReal(&path->items[n], k + n);
}

CRoom* Room() {
    static CRoom* room = [] {
        g_NewReferenceFormat = true; // member names come from the name map, as in a loaded game
        TestObject spec;
        spec.name = "o_unit";
        spec.sprite = BenchWorld_Start();
        spec.managed = true;
        int32_t object = Object_Define(spec);
        ObjectLists_Build();
        Room_SetLastInstanceId(99999);
        Layer_InitPools();
        auto* r = new CRoom();
        g_CurrentRoom = r;
        CRoomLayer* layer = Layer_Create(r, 0, "Instances", LAYER_KIND_ROOM);
        for (int k = 0; k < kInstances; ++k)
            Fill(r->CreateInstanceOnLayer(float((k % 40) * 20), float((k / 40) * 20), layer, object), k);
        return r;
    }();
    return room;
}

struct Saved {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> idList;
};

Saved Save() {
    Buffer_Standard buffer(128, eBuffer_Grow, 1);
    int32_t* ids = nullptr;
    int32_t idBytes = 0, count = 0;
    RollbackState_SaveInstances(&buffer, &ids, &idBytes, &count);
    Saved s{std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_UsedSize),
            std::vector<int32_t>(ids, ids + idBytes / 4)};
    Runtime_Free(ids);
    return s;
}

void BM_SaveState(benchmark::State& state) {
    Room();
    int64_t bytes = 0;
    for (auto _ : state) {
        Buffer_Standard buffer(128, eBuffer_Grow, 1);
        int32_t* ids = nullptr;
        int32_t idBytes = 0, count = 0;
        if (!RollbackState_SaveInstances(&buffer, &ids, &idBytes, &count)) state.SkipWithError("refused");
        bytes = buffer.m_UsedSize;
        benchmark::DoNotOptimize(buffer.m_pData);
        Runtime_Free(ids);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMicrosecond);

void BM_LoadState(benchmark::State& state) {
    Room();
    Saved saved = Save();
    int n = 0;
    for (auto _ : state) {
        Buffer_Standard buffer(0, eBuffer_Fixed, 1);
        buffer.InitFromMemory(saved.bytes.data(), static_cast<int32_t>(saved.bytes.size()), eBuffer_Fixed, 1, false);
        if (!RollbackState_LoadInstances(&buffer, saved.idList.data(), static_cast<int32_t>(saved.idList.size() * 4)))
            state.SkipWithError("refused");
        // Each load makes new structs and arrays; the old ones are collected outside the timing.
        if (++n % 16 == 0) {
            state.PauseTiming();
            GC_Collect(-1);
            state.ResumeTiming();
        }
    }
    state.counters["bytes"] = static_cast<double>(saved.bytes.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(saved.bytes.size()));
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
