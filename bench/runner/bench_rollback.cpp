// The local sync test's cost per frame against the normal frame of the same room: 1,000 managed
// instances whose Step event moves them and keeps a counter member. The sync-test frame saves
// the state, checksums it, loads the previous frame's state and runs the step again, so it
// costs the state work on top of two steps.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Rollback/Rollback_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Object/TestObjects.h"
#include "BenchWorld.h"

namespace {

void MoverStep(CInstance* self, CInstance*) {
    float x = self->x + 1;
    if (x > 4000) x = 0;
    self->SetPosition(x, self->y);
    RValue* count = VXObjectBase_FindNamedMember(self, "count");
    self->AddNamedReal("count", (count ? RValue_ToReal(count) : 0) + 1, MEMBER_ATTRIBUTES_DATA);
}

CompiledFunctionEntry g_Table[1] = {{"kwl_Object_o_mover_Step_0", {.event = MoverStep}, nullptr}};

void BuildWorld(int32_t count) {
    BenchWorld_Start();
    // As in a loaded game: member names come from the name map, so that a loaded state gives the
    // counter back under its own name (else every re-simulated frame is a desync, and the frame
    // measured is the mismatch report's). No audio device: the frame's audio tick is skipped.
    g_NewReferenceFormat = true;
    g_NoAudio = true;
    Rollback_ResetAllForTests();
    BenchWorld_Free();
    Code_RegisterCompiledFunctions(g_Table, 1);
    std::vector<datafile::Writer::ObjectEntry> objects(1);
    objects[0].name = "o_mover";
    objects[0].managed = true;
    objects[0].events = {{3, 0, 0, true}};
    datafile::Writer w;
    w.Objects(objects);
    static std::vector<uint8_t> image;
    image = w.Build();
    test_objects::LoadObjects(image, w.header.version);
    ObjectLists_Build();
    Layer_InitPools();
    CRoomLayer* layer = Layer_Create(g_CurrentRoom, 0, "Instances", LAYER_KIND_ROOM);
    for (int32_t k = 0; k < count; ++k)
        g_CurrentRoom->CreateInstanceOnLayer(static_cast<float>((k % 100) * 40), static_cast<float>((k / 100) * 40),
                                             layer, 0);
    Collision_ResetTrees(true);
    g_NewRoomRequest = ROOM_REQUEST_NONE;
}

void BM_NormalFrame(benchmark::State& state) {
    BuildWorld(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) Run_DoFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NormalFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SyncTestFrame(benchmark::State& state) {
    BuildWorld(static_cast<int32_t>(state.range(0)));
    RValue players;
    RValue_InitReal(&players, 1);
    Rollback_CreateGame(nullptr, 1, &players);
    // The first frames start the game and create nothing; then every frame is re-simulated.
    for (int k = 0; k < 3; ++k) Run_DoFrame();
    for (auto _ : state) Run_DoFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Rollback_ResetAllForTests();
}
BENCHMARK(BM_SyncTestFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
