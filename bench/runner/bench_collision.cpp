// Collision queries over a room of 2,000 instances on a grid: a rectangle query against all
// instances (trees), a point query (room walk), and place_free with a moving solid mover.
#include <benchmark/benchmark.h>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "tests/common/TestSprites.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Object/TestObjects.h"

namespace {
CInstance* SetUpRoom() {
    MarkMainThread();
    MemoryManager_Startup();
    GCEnabled = false;
    GC_CreateGlobalObject(16);
    TestSprite sprite;
    sprite.width = sprite.height = 16;
    sprite.bboxRight = sprite.bboxBottom = 15;
    int32_t s = Sprite_Add(sprite);
    TestObject wallSpec;
    wallSpec.name = "o_wall";
    wallSpec.solid = true;
    wallSpec.sprite = s;
    int32_t wall = Object_Define(wallSpec);
    TestObject moverSpec;
    moverSpec.name = "o_mover";
    moverSpec.sprite = s;
    int32_t mover = Object_Define(moverSpec);
    g_CurrentRoom = new CRoom();
    for (int k = 0; k < 2000; ++k)
        g_CurrentRoom->CreateInstance(static_cast<float>((k % 50) * 40), static_cast<float>((k / 50) * 40), wall);
    return g_CurrentRoom->CreateInstance(20, 20, mover);
}
CInstance* g_Mover = nullptr;
} // namespace

static void BM_CollisionRectangleAll(benchmark::State& state) {
    if (!g_Mover) g_Mover = SetUpRoom();
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Command_CollisionRectangle(nullptr, x, 100, x + 30, 130, SELECTOR_ALL, false, false, nullptr));
        x = x > 1900 ? 0 : x + 7;
    }
}
BENCHMARK(BM_CollisionRectangleAll);

static void BM_CollisionPointAll(benchmark::State& state) {
    if (!g_Mover) g_Mover = SetUpRoom();
    for (auto _ : state) benchmark::DoNotOptimize(Command_CollisionPoint(nullptr, 1000, 1000, SELECTOR_ALL, false, false, nullptr));
}
BENCHMARK(BM_CollisionPointAll);

static void BM_PlaceFreeMoving(benchmark::State& state) {
    if (!g_Mover) g_Mover = SetUpRoom();
    float x = 20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_Mover->PlaceFree(x, 20));
        g_Mover->SetPosition(x, 20);
        x = x > 1900 ? 20 : x + 1;
    }
}
BENCHMARK(BM_PlaceFreeMoving);

BENCHMARK_MAIN();
