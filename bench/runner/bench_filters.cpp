// Filters: a whole-target filter over a 1280 x 720 surface standing in for the application
// surface, with a shader of three float parameters: the surface through the shader into a
// temporary surface and back, per frame, with the device on 1 core and on all cores
// (argument: device threads, 0 = one per core).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_EffectInstance.h"
#include "Files/Shader/Shader_EffectsManager.h"
#include "RunnerDevice.h"
#include "datafile/DataFileWriter.h"
#include "datafile/FilterShaders.h"
#include "datafile/ShaderWriter.h"

namespace {

// Brightness, contrast around the middle grey, and a blend towards the grey of the pixel.
const char* const kPixel = R"(
ps
sample r0, v1.xy, t0, s0
mul r1.xyz, r0.xyz, c1[0].xxx
add r1.xyz, r1.xyz, l(-0.5)
mad r1.xyz, r1.xyz, c1[1].xxx, l(0.5)
dp3 r2.x, r1.xyz, l(0.3, 0.59, 0.11, 0.0)
add r3.xyz, r2.xxx, -r1.xyz
mad o0.xyz, r3.xyz, c1[2].xxx, r1.xyz
mov o0.w, r0.w
)";

std::vector<uint8_t> g_Image;

// The filter's shader and definition, once.
FilterHost* Filter() {
    static FilterHost* host = nullptr;
    if (host) return host;
    const datafile::ShaderEntry e = datafile::FilterShader(
        "grade_shader", kPixel,
        {{"g_Bright", 0, 0, 4, 3, 1, 1, 0}, {"g_Contrast", 0, 16, 4, 3, 1, 1, 0}, {"g_Grey", 0, 32, 4, 3, 1, 1, 0}});
    datafile::Writer w;
    datafile::WriteShaders(w, {e});
    g_Image = w.Build();
    GameData_SetImage(g_Image.data(), uint32_t(g_Image.size()));
    for (size_t at = 8; at + 8 <= g_Image.size();) {
        const uint32_t length = g_Image[at + 4] | g_Image[at + 5] << 8 | g_Image[at + 6] << 16 | uint32_t(g_Image[at + 7]) << 24;
        if (std::equal(g_Image.begin() + long(at), g_Image.begin() + long(at) + 4, "SHDR"))
            Shader_LoadChunk(g_Image.data() + at + 8, length, g_Image.data());
        at += 8 + length;
    }
    EffectInfo* info = EffectInfo_New();
    EffectInfo_Parse(info, R"({"name":"grade","type":"filter","parameters":[
        {"name":"g_Bright","type":"float","elements":1,"default":1.1},
        {"name":"g_Contrast","type":"float","elements":1,"default":1.2},
        {"name":"g_Grey","type":"float","elements":1,"default":0.3}]})");
    g_EffectsManager.RegisterInfo(MemoryManager_Strdup("grade"), info);
    EffectInstance* fx = g_EffectsManager.CreateEffectInstance("grade");
    GC_AddToKeepAlive(fx);
    host = static_cast<FilterHost*>(fx->host);
    return host;
}

void WholeTarget(benchmark::State& state) {
    UseRunnerDevice(int32_t(state.range(0)));
    FilterHost* host = Filter();
    static int32_t surface = -1;
    if (!Surface_Exists(surface)) surface = Surface_Create(1280, 720, -1, 6);
    g_EventType = 8, g_EventNumber = 0;
    for (auto _ : state) {
        Surface_SetTarget(0, surface, -1);
        Draw_ClearAlpha(0x406080, 1);
        host->LayerEnd();
        Surface_ResetTarget();
        GR_D3D_Context->flush();
        g_EffectsManager.StepLayerEffects(nullptr);
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cores"] = double(GR_D3D_Device->threadCount());
}

} // namespace

BENCHMARK(WholeTarget)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
