// libFuzzer target for physics fixtures: the input is a script that chooses shapes, adds
// arbitrary points, sets materials, binds definitions to instances (new bodies or more fixtures),
// removes fixtures, pours particles and steps the world. Refusals are script errors; nothing may
// crash, hang or reach the kit with what it would abort on. The normal test run replays the
// corpus through this function.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

class Script {
public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Metres: mostly small values of either sign, now and then zero, huge or not a number.
    float Real() {
        uint8_t kind = Byte();
        int16_t raw = int16_t(Byte() | (Byte() << 8));
        switch (kind & 15) {
        case 0: return 0;
        case 1: return NAN;
        case 2: return kind & 16 ? INFINITY : -INFINITY;
        case 3: return float(raw) * 1e6f;
        case 4: return float(raw) * 1e-6f;
        default: return float(raw) / 256.0f;
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    Script s(data, size);
    CRoom* room = new CRoom();
    g_CurrentRoom = room;
    room->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    CPhysicsWorld* world = room->physicsWorld;
    std::vector<CInstance*> instances;
    for (int32_t k = 0; k < 4; ++k) instances.push_back(new CInstance(float(k * 40), 100, 100000 + k, -1, false));
    CPhysicsFixture* def = CPhysicsFixture_Create();
    for (int steps = 0; s.More() && steps < 256; ++steps) {
        try {
            switch (s.Byte() % 10) {
            case 0: def->SetCircleShape(s.Real()); break;
            case 1: def->SetBoxShape(s.Real(), s.Real()); break;
            case 2: def->SetEdgeShape(s.Real(), s.Real(), s.Real(), s.Real()); break;
            case 3: def->SetPolygonShape(); break;
            case 4: def->SetChainShape(s.Byte() & 1); break;
            case 5: {
                float x = s.Real();
                def->AddPoint(x, s.Real());
                break;
            }
            case 6:
                def->density = s.Real();
                def->friction = s.Real();
                def->sensor = s.Byte() & 1;
                def->group = int16_t(s.Byte()) - 128;
                def->linearDamping = s.Real();
                def->angularDamping = s.Real();
                break;
            case 7: {
                CInstance* target = instances[s.Byte() % instances.size()];
                target->image_angle = (s.Byte() & 7) ? float(s.Byte()) : s.Real();
                float ox = s.Real();
                world->CreateBody(def, target, ox, s.Real(), s.Byte() & 1);
                break;
            }
            case 8: {
                CInstance* target = instances[s.Byte() % instances.size()];
                if (target->physicsBody) target->physicsBody->RemoveFixture(s.Byte() % 4);
                break;
            }
            default: {
                uint8_t what = s.Byte();
                if (what & 1) {
                    world->Particles()->radius = (what & 2) ? 0.4f : std::fabs(s.Real());
                    world->BeginParticleGroup(what >> 4, what & 4 ? 2 : 0, s.Real() * 10, s.Real() * 10, 0, 0, 0, 0, 0, 1,
                                              1, 0);
                    world->SetParticleGroupBox(s.Real() * 10, s.Real() * 10);
                    world->EndParticleGroup();
                }
                PhysicsWorldUpdate(world, 60, false);
                break;
            }
            }
        } catch (const VXKWLException&) {
            // Refusals (concave polygons, too few points, bad values with assertions on) are answers.
        }
        if (steps == 128) Physics_SetKitAssertions(true);
    }
    Physics_SetKitAssertions(false);
    for (CInstance* i : instances) {
        CPhysicsObject::Free(i->physicsBody);
        delete i->physicsBody;
        i->physicsBody = nullptr;
        delete i;
    }
    delete room;
    g_CurrentRoom = nullptr;
    CPhysicsFixture_ClearTable();
    return 0;
}
