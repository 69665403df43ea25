// Asset lookup and tags: asset_get_index by name over 5,000 assets of five kinds (a hit in the
// first table asked, a hit in the last table that holds assets, and a miss that asks every
// table), and tag_get_assets over 10,000 tagged assets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Tags/TagManager.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Object/TestObjects.h"

namespace {

BuiltinFunction Builtin(const char* name) {
    int32_t id = -1;
    Function_Find(name, &id);
    return g_BuiltinFunctions[id].implementation;
}

// 1,000 each of objects, sprites, paths, timelines and rooms; the game runs without sounds.
void MakeAssets() {
    MarkMainThread();
    MemoryManager_Startup();
    g_NoAudio = true;
    Function_FreeAll();
    InitFunctions_Game();
    InitFunctions_Resource();
    test_objects::Reset();
    for (int32_t i = 0; i < 1000; ++i) {
        Object_Define(TestObject::WithFlags(("obj_" + std::to_string(i)).c_str(), 0, -1, -1));
        Sprite_AddEmpty(("spr_" + std::to_string(i)).c_str());
        Path_Add();
        TimeLine_Add();
        Room_Add();
    }
}

void FreeAssets() {
    Room_FreeAll();
    TimeLine_FreeAll();
    Path_FreeAll();
    Sprite_FreeAll();
    test_objects::Reset();
    Function_FreeAll();
}

void BM_AssetGetIndex(benchmark::State& state) {
    MakeAssets();
    const char* names[] = {"obj_500", Room_GetName(999), "no_such_asset"};
    BuiltinFunction fn = Builtin("asset_get_index");
    RValue arg, result;
    arg.flags = result.flags = 0;
    RValue_InitConstString(&arg, names[state.range(0)]);
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        fn(result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.v64);
    }
    state.SetLabel(names[state.range(0)]);
    RValue_Release(&result);
    FreeAssets();
}
BENCHMARK(BM_AssetGetIndex)->Arg(0)->Arg(1)->Arg(2);

// 10,000 sprites, every other one tagged "even", all tagged "all".
void BM_TagGetAssets(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    Function_FreeAll();
    InitFunctions_Resource();
    for (int32_t i = 0; i < 10000; ++i) {
        Sprite_AddEmpty(("spr_" + std::to_string(i)).c_str());
        const char* tags[] = {"all", "even"};
        TagManager_AddTags(i, 1, tags, i % 2 == 0 ? 2 : 1);
    }
    BuiltinFunction fn = Builtin("tag_get_assets");
    RValue arg, result;
    arg.flags = result.flags = 0;
    RValue_InitConstString(&arg, state.range(0) ? "all" : "even");
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        fn(result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.arr);
    }
    state.counters["found"] = result.arr ? result.arr->length : 0;
    RValue_Release(&result);
    TagManager_Free();
    Sprite_FreeAll();
    Function_FreeAll();
}
BENCHMARK(BM_TagGetAssets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
