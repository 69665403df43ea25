// The rooms section of saved games: writing and reading back one room of 10,000 instances with a
// 1,000 x 1,000 tilemap; and a layer_sprite_* setter with and without a last-found hit.
#include <benchmark/benchmark.h>

#include <memory>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Main.h"
#include "runner/Files/Object/TestObjects.h"
#include "BenchWorld.h"

namespace {

constexpr int kInstances = 10000;
constexpr int32_t kCells = 1000;

// The running room: 10,000 instances on one layer, a tilemap of a million cells on another.
CRoom* Room() {
    static CRoom* room = [] {
        TestObject spec;
        spec.name = "o_saved";
        spec.sprite = BenchWorld_Start();
        int32_t object = Object_Define(spec);
        ObjectLists_Build();
        Room_SetLastInstanceId(99999);
        Layer_InitPools();
        auto* r = new CRoom();
        g_CurrentRoom = r;
        CRoomLayer* instances = Layer_Create(r, 0, "Instances", LAYER_KIND_ROOM);
        for (int k = 0; k < kInstances; ++k)
            r->CreateInstanceOnLayer(float((k % 100) * 20), float((k / 100) * 20), instances, object);
        auto* map = static_cast<TilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        map->width = map->height = kCells;
        map->cells = new uint32_t[size_t(kCells) * kCells]();
        Layer_AddElement(r, Layer_Create(r, 100, "Tiles", LAYER_KIND_ROOM), map, false);
        return r;
    }();
    return room;
}

void BM_WriteRoomState(benchmark::State& state) {
    CRoom* room = Room();
    int64_t bytes = 0;
    for (auto _ : state) {
        Buffer_Standard buffer(1 << 20, eBuffer_Grow, 4);
        room->Serialise(&buffer);
        bytes = buffer.m_Position;
        benchmark::DoNotOptimize(buffer.m_pData);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteRoomState)->Unit(benchmark::kMillisecond);

void BM_ReadRoomState(benchmark::State& state) {
    CRoom* room = Room();
    Buffer_Standard buffer(1 << 20, eBuffer_Grow, 4);
    room->Serialise(&buffer);
    int64_t bytes = buffer.m_Position;
    for (auto _ : state) {
        buffer.Seek(0, 0);
        auto read = std::make_unique<CRoom>();
        if (!read->ReadState(&buffer, false)) state.SkipWithError("refused");
        state.PauseTiming();
        for (RoomInstanceList* list : {&read->active, &read->deactivated})
            for (CInstance* i : *list) i->instanceFlags |= INSTANCE_DESTROYED;
        read.reset();
        GC_Collect(-1);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReadRoomState)->Unit(benchmark::kMillisecond);

// layer_sprite_alpha on one element again and again (the last-found element), or on two in
// turn (each call looks its element up in the element-id map).
void BM_SpriteSetter(benchmark::State& state) {
    CRoom* room = Room();
    CRoomLayer* layer = Layer_FindByName(room, "Instances");
    int32_t ids[2];
    for (int32_t& id : ids) id = Layer_AddElement(room, layer, Layer_NewSpriteElement(), false);
    bool alternate = state.range(0) != 0;
    RValue result{}, args[2]{};
    RValue_InitReal(&args[1], 0.5);
    int n = 0;
    for (auto _ : state) {
        RValue_InitReal(&args[0], ids[alternate ? (n++ & 1) : 0]);
        F_layer_sprite_alpha(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.real);
    }
    state.SetLabel(alternate ? "element-id map" : "last-found hit");
}
BENCHMARK(BM_SpriteSetter)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
