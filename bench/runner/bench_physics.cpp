// Physics frames: 1,000 dynamic boxes settling in a container, and 5,000 particles poured into
// one, at an update speed of 60 (one kit step per frame). Each benchmark steps one scene for a
// fixed number of frames, so the figure is the mean time of a frame from the drop to rest.
#include <benchmark/benchmark.h>
#include <box2d/b2_world.h>

#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kFrames = 600;

// A room with a world of 0.1 metres per pixel and a static container: a floor 1,000 pixels wide
// at y = 1,000 and two walls 800 pixels high.
class Scene {
public:
    Scene() {
        static bool started = [] {
            MarkMainThread();
            MemoryManager_Startup();
            return true;
        }();
        (void)started;
        g_CurrentRoom = new CRoom();
        g_CurrentRoom->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
        world = g_CurrentRoom->physicsWorld;
        CInstance* container = Add(500, 1000);
        Box(container, 500, 10, 0, 0, 0);
        Box(container, 10, 400, -500, -400, 0);
        Box(container, 10, 400, 500, -400, 0);
    }
    ~Scene() {
        for (CInstance* i : instances) {
            CPhysicsObject::Free(i->physicsBody);
            delete i->physicsBody;
            i->physicsBody = nullptr;
            delete i;
        }
        delete g_CurrentRoom;
        g_CurrentRoom = nullptr;
        CPhysicsFixture_ClearTable();
    }
    CInstance* Add(float x, float y) {
        instances.push_back(new CInstance(x, y, 100000 + int32_t(instances.size()), -1, false));
        return instances.back();
    }
    // A box fixture of half size (hw, hh) pixels bound at the offset.
    void Box(CInstance* i, float hw, float hh, float ox, float oy, float density) {
        CPhysicsFixture* def = CPhysicsFixture_Create();
        def->SetBoxShape(hw * world->scale, hh * world->scale);
        def->density = density;
        world->CreateBody(def, i, ox, oy, false);
        CPhysicsFixture_Delete(def->id);
    }
    CPhysicsWorld* world = nullptr;
    std::vector<CInstance*> instances;
};

void BM_PhysicsBoxesSettling(benchmark::State& state) {
    Scene scene;
    for (int k = 0; k < 1000; ++k) scene.Box(scene.Add(40 + float(k % 40) * 23, 300 + float(k / 40) * 23), 8, 8, 0, 0, 1);
    for (auto _ : state) PhysicsWorldUpdate(scene.world, 60, false);
    state.counters["bodies"] = double(scene.world->World()->GetBodyCount());
}
BENCHMARK(BM_PhysicsBoxesSettling)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_PhysicsParticlesSettling(benchmark::State& state) {
    Scene scene;
    scene.world->Particles()->radius = 4 * scene.world->scale;
    // 100 by 50 particles at the lattice spacing a group would give them.
    for (int k = 0; k < 5000; ++k)
        scene.world->CreateParticle(0, 200 + float(k % 100) * 6, 400 + float(k / 100) * 6, 0, 0, 0xffffff, 1, 0);
    for (auto _ : state) PhysicsWorldUpdate(scene.world, 60, false);
    state.counters["particles"] = double(scene.world->Particles()->Count());
}
BENCHMARK(BM_PhysicsParticlesSettling)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
