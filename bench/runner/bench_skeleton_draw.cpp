// Skeleton drawing at scale: 200 skeletons of 30 slots each (a 15-bone chain waving on a looping
// 1 s animation, each bone with a region attachment and a five-vertex mesh), in a 20 x 10 grid
// of an 800 x 450 RGBA8 scene. Each frame every skeleton is shown one frame further (60 frames
// per second, staggered), posed (CSkeletonInstance::Update) and drawn (Skeleton_Render: 15 quads
// and 45 mesh triangles), the batch goes through the CPU device between Start_Frame and
// End_Frame. Argument: device threads (1 and 8). Reported: milliseconds per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Draw.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "RunnerDevice.h"
#include "SkeletonRecord.h"

namespace {

constexpr int kBones = 15;
constexpr int kSkeletons = 200;

// Built by appending: GCC's overlap warning misfires on chains of text + string temporaries.
std::string ChainJson() {
    std::string bones = R"({"name":"b0"})", slots, attachments, timelines;
    for (int i = 1; i < kBones; ++i) {
        bones.append(R"(,{"name":"b)").append(std::to_string(i));
        bones.append(R"(","parent":"b)").append(std::to_string(i - 1)).append(R"(","x":4,"length":4})");
    }
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        std::string b = "b", r = "r", m = "m";
        b.append(n), r.append(n), m.append(n);
        if (i) slots.append(","), attachments.append(","), timelines.append(",");
        slots.append(R"({"name":")").append(r).append(R"(","bone":")").append(b).append(R"(","attachment":")");
        slots.append(r).append(R"("},{"name":")").append(m).append(R"(","bone":")").append(b);
        slots.append(R"(","attachment":")").append(m).append(R"("})");
        attachments.append(R"({"slot":")").append(r).append(R"(","name":")").append(r);
        attachments.append(R"(","path":"tile","width":6,"height":6,"x":2},{"slot":")").append(m);
        attachments.append(R"(","name":")").append(m).append(R"(","path":"cloth","type":"mesh",)");
        attachments.append(R"("uvs":[0,0,1,0,1,1,0.5,1,0,1],"triangles":[0,1,3,1,2,3,0,3,4],)");
        attachments.append(R"("vertices":[0,3,5,3,5,-3,2,-5,0,-3]})");
        timelines.append(R"({"bone":")").append(b);
        timelines.append(R"(","rotate":[{"time":0,"angle":-12},{"time":0.5,"angle":12},{"time":1,"angle":-12}]})");
    }
    std::string json = R"({"bones":[)";
    json.append(bones).append(R"(],"slots":[)").append(slots);
    json.append(R"(],"skins":[{"name":"default","attachments":[)").append(attachments);
    json.append(R"(]}],"animations":[{"name":"wave","bones":[)").append(timelines).append("]}]}");
    return json;
}

TexturePageItem g_Item;

// The chain's record over one 64 x 64 page item; the item's texture is made again per device.
CSkeletonSprite* Chain() {
    static CSkeletonSprite* record = [] {
        const int32_t sprite = Sprite_AddEmpty("spr_chain");
        CSprite* s = Sprite_GetByIndex(sprite);
        static TexturePageItem* items[1] = {&g_Item};
        s->frames = items;
        s->frameCount = 1;
        return LoadSkeletonRecord(ChainJson(),
                                  "page chain.png\nsize 64 64\nregion tile\nbounds 0 0 32 32\n"
                                  "region cloth\nbounds 32 0 32 32\n",
                                  64, s);
    }();
    return record;
}

void MakePageTexture() {
    std::vector<uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            texels[size_t(y * 64 + x)] = ((x / 4 + y / 4) % 2 ? 0xFF3060C0u : 0xFF80C0F0u) ^ (x < 32 ? 0 : 0x00404000u);
    const int32_t id =
        GR_Texture_CreateFromPixels(64, 64, texels.data(), int32_t(texels.size() * 4), eSurfaceFormat_RGBA8, 0);
    g_Item = {0, 0, 64, 64, 0, 0, 64, 64, 64, 64, int16_t(id)};
}

void Draw(benchmark::State& state) {
    UseRunnerDevice(int32_t(state.range(0)));
    MakePageTexture();
    GameSpeed_SetFPS(60);
    CSkeletonSprite* record = Chain();
    if (!record) {
        state.SkipWithError("the chain skeleton does not load");
        return;
    }
    std::vector<std::unique_ptr<CSkeletonInstance>> skeletons;
    for (int i = 0; i < kSkeletons; ++i) skeletons.emplace_back(record->CreateInstance());
    GR_SetInterpolation(false);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    int step = 0;
    for (auto _ : state) {
        Start_Frame();
        Draw_Clear(0xFF1A1A1Au);
        for (int i = 0; i < kSkeletons; ++i) {
            CSkeletonInstance* s = skeletons[size_t(i)].get();
            s->Update(float((step + i) % 60), 1, 1, 0, nullptr, nullptr);
            Skeleton_Render(record, s->skeleton, 10.0f + 40.0f * float(i % 20), 30.0f + 45.0f * float(i / 20),
                            0xFFFFFF, 1, 0);
        }
        GR_Batch_Flush();
        End_Frame(true);
        GR_D3D_Context->flush();
        ++step;
    }
    state.counters["skeletons"] = kSkeletons;
    state.counters["ms_per_frame"] =
        benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cores"] = double(GR_D3D_Device->threadCount());
}

} // namespace

BENCHMARK(Draw)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
