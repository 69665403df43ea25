// Objects, dispatch and the collision pass, with the collector on:
// - 10,000 movers whose Step event is compiled code moving them through the setters: the step
//   part (Begin Step, Step and End Step passes, the motion phase) and, separately, the
//   collision part (one place_meeting-style InstancePlace against a few hundred resting walls
//   per mover, then HandleCollision). Both are reported per instance (items per second).
// - HandleCollision for 1,000, 10,000 and 100,000 movers at constant density, and 1,000
//   movers among 100,000 resting colliders.
// - One dispatch of a handler the object declares and of one inherited from a tenth ancestor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Object/TestObjects.h"
#include "BenchWorld.h"

namespace {

bool g_Check = false;
int32_t g_Wall = -1;
int32_t g_Sprite = -1;

void Start() { g_Sprite = BenchWorld_Start(); }

// Step of the movers: a position update through the setters and, when asked, one
// place_meeting-style test against the walls.
void MoverStep(CInstance* self, CInstance*) {
    float x = self->x + 1;
    if (x > 4000) x = 0;
    self->SetPosition(x, self->y);
    if (g_Check) benchmark::DoNotOptimize(self->InstancePlace(self->x + 1, self->y, g_Wall, nullptr));
}

void Nothing(CInstance*, CInstance*) {}
CompiledFunctionEntry g_Table[2] = {{"kwl_Object_o_mover_Step_0", {.event = MoverStep}, nullptr},
                                    {"kwl_Object_o_0_Step_0", {.event = Nothing}, nullptr}};

// Objects from an OBJT chunk whose handlers are the compiled functions above.
void LoadObjects(const std::vector<datafile::Writer::ObjectEntry>& objects) {
    Code_RegisterCompiledFunctions(g_Table, 2);
    datafile::Writer w;
    w.Objects(objects);
    static std::vector<uint8_t> image;
    image = w.Build();
    test_objects::LoadObjects(image, w.header.version);
}

// 10,000 movers on a grid and 300 resting walls in a row below them.
void BuildStepWorld() {
    BenchWorld_Free();
    std::vector<datafile::Writer::ObjectEntry> objects(2);
    objects[0].name = "o_wall";
    objects[0].sprite = g_Sprite;
    objects[0].solid = true;
    objects[1].name = "o_mover";
    objects[1].sprite = g_Sprite;
    objects[1].events = {{3, 0, 0, true}};
    LoadObjects(objects);
    g_Wall = 0;
    int32_t moverIndex = 1;
    ObjectLists_Build();
    for (int k = 0; k < 10000; ++k)
        g_CurrentRoom->CreateInstance(static_cast<float>((k % 100) * 40), static_cast<float>((k / 100) * 40), moverIndex);
    for (int k = 0; k < 300; ++k)
        g_CurrentRoom->CreateInstance(static_cast<float>(k * 20), 5000, g_Wall);
    Collision_ResetTrees(true);
}

void BM_StepPart(benchmark::State& state) {
    Start();
    BuildStepWorld();
    g_Check = false;
    g_NewRoomRequest = -1;
    for (auto _ : state) {
        HandleStep(1);
        HandleStep(0);
        Run_MotionPhase();
        HandleStep(2);
        UpdateActiveLists();
        Collision_FlushPendingUpdates(); // the box refresh the collision part would do
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_StepPart)->Unit(benchmark::kMillisecond);

void BM_CollisionPart(benchmark::State& state) {
    Start();
    BuildStepWorld();
    std::vector<CInstance*> movers = g_CurrentRoom->active.ToVector();
    movers.resize(10000);
    for (auto _ : state) {
        for (CInstance* m : movers) benchmark::DoNotOptimize(m->InstancePlace(m->x + 1, m->y, g_Wall, nullptr));
        HandleCollision();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CollisionPart)->Unit(benchmark::kMillisecond);

// Movers with a collision handler for their own object, 40 units apart (constant density),
// each moving one unit a frame; optionally resting colliders of another object around them.
void BM_HandleCollision(benchmark::State& state) {
    Start();
    BenchWorld_Free();
    int64_t movers = state.range(0), resting = state.range(1);
    TestObject rest;
    rest.name = "o_rest";
    rest.sprite = g_Sprite;
    int32_t restIndex = Object_Define(rest);
    TestObject mover;
    mover.name = "o_mover";
    mover.sprite = g_Sprite;
    mover.handlers = {{4, 1, nullptr}, {4, restIndex, nullptr}};
    int32_t moverIndex = Object_Define(mover);
    ObjectLists_Build();
    int64_t total = movers + resting;
    int64_t side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(total))));
    std::vector<CInstance*> moving;
    for (int64_t k = 0; k < total; ++k) {
        float x = static_cast<float>((k % side) * 40), y = static_cast<float>((k / side) * 40);
        bool isMover = resting == 0 || k % (total / movers) == 0;
        CInstance* i = g_CurrentRoom->CreateInstance(x, y, isMover ? moverIndex : restIndex);
        if (isMover && static_cast<int64_t>(moving.size()) < movers) moving.push_back(i);
    }
    Collision_ResetTrees(true);
    HandleCollision();
    float dx = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (CInstance* i : moving) i->SetPosition(i->x + dx, i->y);
        dx = -dx;
        state.ResumeTiming();
        HandleCollision();
    }
    state.SetItemsProcessed(state.iterations() * movers);
}
BENCHMARK(BM_HandleCollision)->Args({1000, 0})->Args({10000, 0})->Args({100000, 0})->Args({1000, 100000})
    ->Unit(benchmark::kMillisecond);

// One dispatch of Step: declared by the object, or inherited from its tenth ancestor.
void BM_Dispatch(benchmark::State& state) {
    Start();
    BenchWorld_Free();
    bool inherited = state.range(0) != 0;
    std::vector<datafile::Writer::ObjectEntry> objects(11);
    for (int k = 0; k <= 10; ++k) {
        objects[static_cast<size_t>(k)].name = "o_" + std::to_string(k);
        objects[static_cast<size_t>(k)].parent = k - 1;
    }
    objects[inherited ? 0 : 10].events = {{3, 0, 1, true}};
    LoadObjects(objects);
    CInstance* i = g_CurrentRoom->CreateInstance(0, 0, 10);
    for (auto _ : state) PerformEvent(i, i, 10, 3, 0, false);
}
BENCHMARK(BM_Dispatch)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
