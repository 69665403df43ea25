// Particles at scale: a stream keeping about 100,000 particles alive (1,000 born per step, each
// living 100 steps; motion, gravity, colour and alpha over life; a built-in shape at a small
// size) in an 800 x 450 scene. Step: one ParticleSystem_Update. Draw: the whole system drawn
// into the frame between Start_Frame and End_Frame, with the device on 1 core and on all cores
// (argument: device threads, 0 = one per core). Target: the step under 8 ms on one core.
#include <benchmark/benchmark.h>

#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_RunnerImages.h"
#include "Files/Particle/Particle_Shapes.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "RunnerDevice.h"

namespace {

// The system in its steady state: made once, stepped until the count levels off.
int32_t Fountain() {
    static int32_t system = -1;
    if (system >= 0) return system;
    Random_SetSeed(7);
    const int32_t type = ParticleType_Create();
    ParticleType_SetShape(type, 1);
    ParticleType_SetSize(type, 0.08f, 0.12f, 0, 0);
    ParticleType_SetSpeed(type, 1, 3, 0, 0);
    ParticleType_SetDirection(type, 0, 360, 0, 0);
    ParticleType_SetGravity(type, 0.05f, 270);
    ParticleType_SetColour2(type, 0xFFC040, 0x4020FF);
    ParticleType_SetAlpha2(type, 1, 0);
    ParticleType_SetLife(type, 100, 100);
    system = ParticleSystem_CreateOnLayer(-1, true, -1);
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, emitter, 0, 800, 0, 450, EMITTER_RECTANGLE, EMITTER_LINEAR);
    ParticleEmitter_Stream(system, emitter, type, 1000);
    for (int step = 0; step < 100; ++step) ParticleSystem_Update(system);
    return system;
}

void Step(benchmark::State& state) {
    UseRunnerDevice(1);
    const int32_t system = Fountain();
    for (auto _ : state) ParticleSystem_Update(system);
    state.counters["particles"] = ParticleSystem_CountParticles(system);
    state.counters["ms_per_step"] =
        benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Draw(benchmark::State& state) {
    UseRunnerDevice(int32_t(state.range(0)));
    RunnerImages_Init(g_RunnerImageTable);
    Particle_CreateShapeTextures();
    const int32_t system = Fountain();
    GR_SetInterpolation(false);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    for (auto _ : state) {
        Start_Frame();
        Draw_Clear(0xFF1A1A1Au);
        ParticleSystem_Draw(system, 0xFFFFFF, 1);
        GR_Batch_Flush();
        End_Frame(true);
        GR_D3D_Context->flush();
    }
    state.counters["particles"] = ParticleSystem_CountParticles(system);
    state.counters["ms_per_frame"] =
        benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cores"] = double(GR_D3D_Device->threadCount());
}

} // namespace

BENCHMARK(Step)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Draw)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
