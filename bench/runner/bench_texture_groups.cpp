// Run-time texture groups: texturegroup_add of a 500-sprite JSON definition (frames, boxes and an
// ellipse mask each; no texture sources), and texture_is_ready of a group of 1,000 textures that
// are all on the GPU (the walk over every texture of the group).
#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_TextureGroup.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct Held {
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    ~Held() { RValue_Release(&v); }
};

void Start() {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
}

std::string Definition(int32_t sprites) {
    std::string t = "{\"sprites\": {";
    for (int32_t i = 0; i < sprites; ++i) {
        if (i) t += ',';
        t += "\"spr_" + std::to_string(i) + "\": {\"width\": 32, \"height\": 32, \"xoffset\": 16, \"yoffset\": 16, "
             "\"bbox_left\": 4, \"bbox_right\": 27, \"bbox_kind\": 2, \"frame_speed\": 15, \"frames\": [" +
             "{\"x\": 0, \"y\": 0}, {\"x\": 32, \"y\": 0}, {\"x\": 64, \"y\": 0}, {\"x\": 96, \"y\": 0}]}";
    }
    return t + "}}";
}

void BM_TextureGroupAdd500Sprites(benchmark::State& state) {
    Start();
    const std::string text = Definition(500);
    Held name, sources, definition;
    RValue_InitString(&name.v, "bench");
    Array_CreateFromReals(&sources.v, 0);
    RValue_InitString(&definition.v, text.c_str());
    for (auto _ : state) {
        int32_t index = TextureGroup_AddFromDefinition(&name.v, &sources.v, &definition.v);
        state.PauseTiming();
        TextureGroup_Delete(index);
        Sprite_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 500);
}
BENCHMARK(BM_TextureGroupAdd500Sprites)->Unit(benchmark::kMillisecond);

void BM_TextureIsReady1000(benchmark::State& state) {
    Start();
    Function_FreeAll();
    InitFunctions_Resource();
    int32_t index = -1;
    TextureGroup* group = TextureGroup_Add(&index);
    group->name = "bench";
    group->loadType = TextureGroup_Default;
    group->textures = static_cast<int32_t*>(MemoryManager_Alloc(1000 * sizeof(int32_t), __FILE__, __LINE__, false));
    const uint32_t pixel = 0xFFFFFFFFu;
    for (int32_t i = 0; i < 1000; ++i) {
        group->textures[i] = GR_Texture_CreateFromPixels(1, 1, &pixel, 4, eSurfaceFormat_RGBA8, 0);
        // As after a draw: the device object exists.
        GR_Texture_Exists(group->textures[i])->texture->flags |= kTexUnpacked;
    }
    group->textureCount = 1000;
    int32_t id = -1;
    Function_Find("texture_is_ready", &id);
    BuiltinFunction ready = g_BuiltinFunctions[id].implementation;
    Held arg, result;
    RValue_InitString(&arg.v, "bench");
    for (auto _ : state) {
        ready(result.v, nullptr, nullptr, 1, &arg.v);
        if (result.v.real != 1) state.SkipWithError("not ready");
    }
    group->name = nullptr;
    GR_Texture_ForgetGameData();
    Function_FreeAll();
}
BENCHMARK(BM_TextureIsReady1000);

} // namespace

BENCHMARK_MAIN();
