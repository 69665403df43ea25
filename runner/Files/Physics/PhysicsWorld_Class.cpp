#include "Files/Physics/PhysicsWorld_Class.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsContactListener.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"

namespace {

void SilentKitAssertion(bool, const wchar_t*) {}
void (*g_KitAssertionHook)(bool, const wchar_t*) = SilentKitAssertion;

CInstance* BodyInstance(b2Body* body) {
    return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}

} // namespace

void Physics_SetKitAssertions(bool enable) {
    g_KitAssertionHook = enable ? Physics_ReportKitAssertion : SilentKitAssertion;
}

void Physics_ReportKitAssertion(bool passed, const wchar_t* text) {
    if (passed) return;
    char message[1024];
    std::snprintf(message, sizeof message, "%ls", text);
    RaiseRuntimeErrorText(message);
}

void Physics_KitAssert(bool passed, const wchar_t* text) { g_KitAssertionHook(passed, text); }

bool Physics_KitCheck(bool condition, const wchar_t* text) {
    if (!condition) g_KitAssertionHook(false, text);
    return condition;
}

CPhysicsWorld::CPhysicsWorld(float scale_, int32_t updateSpeed_)
    : updateSpeed(updateSpeed_), scale(scale_), world(std::make_unique<b2World>(b2Vec2(0.0f, 10.0f))) {
    Init();
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : updateSpeed(other.updateSpeed), iterations(other.iterations), scale(other.scale),
      world(std::make_unique<b2World>(other.world ? other.world->GetGravity() : b2Vec2(0.0f, 10.0f))) {
    Init();
}

CPhysicsWorld::~CPhysicsWorld() { Destroy(); }

void CPhysicsWorld::Init() {
    paused = false;
    currentContact = nullptr;
    listener = std::make_unique<CRunnerContactListener>(this);
    world->SetContactListener(listener.get());
    filter = std::make_unique<CRunnerContactFilter>();
    world->SetContactFilter(filter.get());
    debugRender = std::make_unique<CPhysicsDebugRender>(this);
    world->SetDebugDraw(debugRender.get());
    particles = std::make_unique<PhysicsParticleSystem>(world.get());
    particleGroups.clear();
    for (PhysicsCategorySlot& slot : categories) slot = PhysicsCategorySlot();
}

void CPhysicsWorld::Destroy() {
    if (!world) return;
    for (PhysicsParticleGroup*& group : particleGroups) {
        if (group) particles->DestroyGroup(group);
        group = nullptr;
    }
    world->SetContactListener(nullptr);
    listener.reset();
    if (g_CurrentRoom && g_CurrentRoom->physicsWorld == this) {
        for (CInstance* instance : g_CurrentRoom->active) {
            CPhysicsObject* object = instance->physicsBody;
            if (!object || !object->body || object->body->GetWorld() != world.get()) continue;
            CPhysicsObject::Free(object);
            delete object;
            instance->physicsBody = nullptr;
        }
    }
    // Every world forgets its joints, current or not, so that no id outlives its kit joint.
    for (b2Joint* joint = world->GetJointList(); joint;) {
        PhysicsJoint* record = PhysicsJoint_FindByKitJoint(joint);
        joint = joint->GetNext();
        if (record) PhysicsJoint_Delete(this, record->id);
    }
    particles.reset();
    world.reset();
    filter.reset();
    debugRender.reset();
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
    world->SetGravity(b2Vec2(gx, gy));
    if (gx == 0 && gy == 0) return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
    }
}

bool CPhysicsWorld::InCurrentContact(const CInstance* instance) const {
    const PhysicsContactEntry* e = currentContact;
    return e && ((e->fixtureA && BodyInstance(e->fixtureA->GetBody()) == instance) ||
                 (e->fixtureB && BodyInstance(e->fixtureB->GetBody()) == instance));
}

const float* CPhysicsWorld::CurrentManifold(const CInstance* instance, int32_t n, int32_t* pointInManifold) const {
    if (n < 0 || !InCurrentContact(instance)) return nullptr;
    const PhysicsContactEntry* e = currentContact;
    int32_t total = 0;
    for (int32_t k = 0; k < e->manifoldCount; ++k) {
        int32_t points = e->manifolds[k].pointCount;
        if (n < total + points) {
            *pointInManifold = n - total;
            return e->worldManifolds[k];
        }
        total += points;
    }
    return nullptr;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
    if (!InCurrentContact(instance)) return 0;
    int32_t total = 0;
    for (int32_t k = 0; k < currentContact->manifoldCount; ++k) total += currentContact->manifolds[k].pointCount;
    return total;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const {
    int32_t point = 0;
    const float* m = CurrentManifold(instance, n, &point);
    if (!m) return false;
    *x = m[2 + 2 * point] / scale;
    *y = m[3 + 2 * point] / scale;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const {
    int32_t point = 0;
    const float* m = CurrentManifold(instance, n, &point);
    if (!m) return false;
    // The kit's normal points from fixture A to fixture B: turn it to point away from the asker.
    bool ownsB = currentContact->fixtureB && instance->physicsBody &&
                 currentContact->fixtureB->GetBody() == instance->physicsBody->body;
    *x = ownsB ? -m[0] : m[0];
    *y = ownsB ? -m[1] : m[1];
    return true;
}

int32_t Physics_StartingUpdateSpeed() {
    return static_cast<int32_t>(g_HeaderFPS > 0 ? g_HeaderFPS : GameSpeed_GetFPS());
}

void PhysicsWorldUpdate(CPhysicsWorld* pw, int32_t frameRate, bool anyPath) {
    if (frameRate <= 0 || !pw) return;
    Profiler_Zone(PZ_PhysicsWorldUpdate);
    b2World* world = pw->World();
    if (anyPath && g_CurrentRoom) {
        for (CInstance* instance : g_CurrentRoom->active) {
            if (!instance->pathState) continue;
            if (instance->AdvancePath()) PerformInstanceEvent(instance, instance, 7, 8);
            CPhysicsObject* object = instance->physicsBody;
            if (object && object->body && object->body->GetType() != b2_dynamicBody) {
                object->body->SetTransform(b2Vec2(instance->x * pw->scale, instance->y * pw->scale),
                                           object->body->GetAngle());
                object->body->SetAwake(true);
            }
        }
    }
    if (pw->paused) {
        Profiler_EndZone();
        return;
    }
    for (b2Body* body = world->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        if (CInstance* instance = BodyInstance(body)) {
            if (instance->instanceFlags & INSTANCE_DESTROYED) {
                CPhysicsObject::Free(instance->physicsBody);
                delete instance->physicsBody;
                instance->physicsBody = nullptr;
            } else if (CPhysicsObject* object = instance->physicsBody) {
                object->previousX = body->GetPosition().x;
                object->previousY = body->GetPosition().y;
            }
        }
        body = next;
    }
    if (pw->updateSpeed > 0) {
        float n = static_cast<float>(pw->updateSpeed) / static_cast<float>(frameRate);
        float dt = 1.0f / static_cast<float>(pw->updateSpeed);
        for (; n > 0; n -= 1.0f) {
            float step = n > 1 ? dt : n * dt;
            world->Step(step, pw->iterations, pw->iterations);
            pw->Particles()->Step(step);
        }
    }
    world->ClearForces();
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = BodyInstance(body);
        if (!instance || !instance->physicsBody) continue;
        float a = body->GetAngle();
        float ox = instance->physicsBody->offsetX, oy = instance->physicsBody->offsetY;
        float rx = ox, ry = oy;
        if (ox != 0 || oy != 0) {
            float c = std::cos(a), s = std::sin(a);
            rx = ox * c - oy * s;
            ry = ox * s + oy * c;
        }
        instance->x = body->GetPosition().x / pw->scale + rx;
        instance->y = body->GetPosition().y / pw->scale + ry;
        instance->SetImageAngle(static_cast<float>(-a * 180.0 / M_PI));
        instance->instanceFlags |= INSTANCE_BBOX_DIRTY;
        instance->QueueCollisionUpdate();
    }
    constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING;
    while (PhysicsContactEntry* e = pw->contactStack.Pop()) {
        if (!e->fixtureA || !e->fixtureB) continue;
        CInstance* a = BodyInstance(e->fixtureA->GetBody());
        CInstance* b = BodyInstance(e->fixtureB->GetBody());
        if (!a || !b) continue;
        pw->currentContact = e;
        if (!(a->instanceFlags & kGone) && !(b->instanceFlags & kGone)) {
            PerformInstanceEvent(a, b, 4, b->object_index);
            PerformInstanceEvent(b, a, 4, a->object_index);
        }
        pw->currentContact = nullptr;
    }
    Profiler_EndZone();
}
