#include "Files/Physics/Physics_Object.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace {

CPhysicsWorld* CurrentWorld() { return g_CurrentRoom ? g_CurrentRoom->physicsWorld : nullptr; }

void ForEachPiece(std::unordered_map<int32_t, PhysicsBodyFixture>& map, int32_t id, void (*f)(b2Fixture*, float),
                  float value) {
    auto it = map.find(id);
    if (it == map.end()) return;
    for (b2Fixture* piece : it->second.pieces) f(piece, value);
}

const b2Fixture* FirstPiece(const std::unordered_map<int32_t, PhysicsBodyFixture>& map, int32_t id) {
    auto it = map.find(id);
    return it == map.end() || it->second.pieces.empty() ? nullptr : it->second.pieces[0];
}

// Forces and impulses reach dynamic bodies only, which they wake first.
bool Pushable(b2Body* body) { return body && body->GetType() == b2_dynamicBody; }

// Whether the kit can recompute a dynamic body's mass after a change: it aborts the process where
// a polygon with density has no area or the inertia about the new centre is not positive, so its
// steps are followed first, over the fixture list in its order. `densityOf` gives each fixture's
// density after the change, below 0 for a fixture that goes.
template <typename DensityOf>
bool KitMassStepAccepts(const b2Body* body, DensityOf densityOf) {
    if (!body || body->GetType() != b2_dynamicBody) return true;
    std::vector<b2MassData> list;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const float density = densityOf(f);
        if (density <= 0.0f) continue;
        const b2Shape* shape = f->GetShape();
        if (!Physics_KitShapeMassAccepts(shape)) return false;
        b2MassData md;
        shape->ComputeMass(&md, density);
        list.push_back(md);
    }
    return Physics_KitInertiaAccepts(list, body->IsFixedRotation());
}

} // namespace

PhysicsBodyFixture* Physics_FixtureRecord(const b2Fixture* fixture) {
    // The kit offers user data through a non-const accessor only.
    return fixture ? reinterpret_cast<PhysicsBodyFixture*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}

void CPhysicsObject::Free(CPhysicsObject* object) {
    if (!object) return;
    // A body of another room's world goes with that world.
    CPhysicsWorld* pw = CurrentWorld();
    if (pw && object->body && object->body->GetWorld() == pw->World()) {
        // Registered joints leave the registry with their kit joints; the kit takes any others.
        for (b2JointEdge* edge = object->body->GetJointList(); edge;) {
            PhysicsJoint* record = PhysicsJoint_FindByKitJoint(edge->joint);
            edge = edge->next;
            if (record) pw->DeleteJoint(record->id);
        }
        pw->DestroyBody(object->body);
    }
    object->body = nullptr;
    object->fixtures.clear();
}

int32_t CPhysicsObject::AddFixture(PhysicsBodyFixture&& fixture) {
    int32_t id = nextFixtureId++;
    PhysicsBodyFixture& entry = fixtures[id] = std::move(fixture);
    for (b2Fixture* piece : entry.pieces) piece->GetUserData().pointer = reinterpret_cast<uintptr_t>(&entry);
    return id;
}

bool CPhysicsObject::OwnsFixture(const b2Fixture* fixture) const {
    if (!body || !fixture) return false;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (f == fixture) return true;
    return false;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    auto it = fixtures.find(id);
    if (it == fixtures.end()) return false;
    // The kit recomputes the mass after each piece goes: every step must be one it can take.
    const std::vector<b2Fixture*>& pieces = it->second.pieces;
    for (size_t k = 1; k <= pieces.size(); ++k) {
        auto gone = [&](const b2Fixture* f) { return std::find(pieces.begin(), pieces.begin() + k, f) != pieces.begin() + k; };
        if (!KitMassStepAccepts(body, [&](const b2Fixture* f) { return gone(f) ? -1.0f : f->GetDensity(); })) return false;
    }
    CPhysicsWorld* pw = CurrentWorld();
    for (b2Fixture* piece : pieces) {
        if (pw) pw->ForgetFixture(piece);
        body->DestroyFixture(piece);
    }
    fixtures.erase(it);
    return true;
}

float CPhysicsObject::GetDensity(int32_t id) const {
    const b2Fixture* f = FirstPiece(fixtures, id);
    return f ? f->GetDensity() : 0;
}
float CPhysicsObject::GetFriction(int32_t id) const {
    const b2Fixture* f = FirstPiece(fixtures, id);
    return f ? f->GetFriction() : 0;
}
float CPhysicsObject::GetRestitution(int32_t id) const {
    const b2Fixture* f = FirstPiece(fixtures, id);
    return f ? f->GetRestitution() : 0;
}

void CPhysicsObject::SetDensity(int32_t id, float value) {
    auto it = fixtures.find(id);
    if (it == fixtures.end()) return;
    if (!Physics_KitCheck(b2IsValid(value) && value >= 0.0f, L"b2IsValid(density) && density >= 0.0f")) return;
    const std::vector<b2Fixture*>& pieces = it->second.pieces;
    auto changed = [&](const b2Fixture* f) { return std::find(pieces.begin(), pieces.end(), f) != pieces.end(); };
    if (!KitMassStepAccepts(body, [&](const b2Fixture* f) { return changed(f) ? value : f->GetDensity(); })) return;
    ForEachPiece(fixtures, id, [](b2Fixture* f, float v) { f->SetDensity(v); }, value);
    body->ResetMassData();
}
void CPhysicsObject::SetFriction(int32_t id, float value) {
    ForEachPiece(fixtures, id, [](b2Fixture* f, float v) { f->SetFriction(v); }, value);
}
void CPhysicsObject::SetRestitution(int32_t id, float value) {
    ForEachPiece(fixtures, id, [](b2Fixture* f, float v) { f->SetRestitution(v); }, value);
}

void CPhysicsObject::SetPosition(float x, float y) {
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    bool moving = vx != 0 || vy != 0;
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
    body->SetAwake(true);
}

void PhysicsBody_SetAngle(b2Body* body, float degrees) {
    body->SetTransform(body->GetPosition(), static_cast<float>(degrees * M_PI / 180.0));
    body->SetAwake(true);
}

void PhysicsBody_SetAngularVelocity(b2Body* body, float degreesPerSecond) {
    if (body->GetType() != b2_staticBody) body->SetAngularVelocity(static_cast<float>(degreesPerSecond * M_PI / 180.0));
    body->SetAwake(true);
}

void PhysicsBody_ApplyForce(b2Body* body, float px, float py, float fx, float fy) {
    if (Pushable(body)) body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}
void PhysicsBody_ApplyImpulse(b2Body* body, float px, float py, float ix, float iy) {
    if (Pushable(body)) body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}
void PhysicsBody_ApplyLocalForce(b2Body* body, float lx, float ly, float fx, float fy) {
    if (Pushable(body)) body->ApplyForce(body->GetWorldVector(b2Vec2(fx, fy)), body->GetWorldPoint(b2Vec2(lx, ly)), true);
}
void PhysicsBody_ApplyLocalImpulse(b2Body* body, float lx, float ly, float ix, float iy) {
    if (Pushable(body))
        body->ApplyLinearImpulse(body->GetWorldVector(b2Vec2(ix, iy)), body->GetWorldPoint(b2Vec2(lx, ly)), true);
}
void PhysicsBody_ApplyTorque(b2Body* body, float torque) {
    if (Pushable(body)) body->ApplyTorque(torque, true);
}
void PhysicsBody_ApplyAngularImpulse(b2Body* body, float impulse) {
    if (Pushable(body)) body->ApplyAngularImpulse(impulse, true);
}

void PhysicsBody_SetMassProperties(b2Body* body, float mass, float cx, float cy, float inertia) {
    // The kit aborts where the inertia about the centre comes out not positive (its mass below
    // or at 0 counts as 1).
    if (body->GetType() == b2_dynamicBody && inertia > 0.0f && !body->IsFixedRotation()) {
        const float kitMass = mass <= 0.0f ? 1.0f : mass;
        if (!Physics_KitCheck(inertia - kitMass * (cx * cx + cy * cy) > 0.0f, L"m_I > 0.0f")) return;
    }
    b2MassData data;
    data.mass = mass;
    data.center.Set(cx, cy);
    data.I = inertia;
    body->SetMassData(&data);
}
