#pragma once
// The physics body of an instance: the kit body that stands for it, where the instance's origin
// lies relative to the body, the body's position before the last step, its collision-category
// slot and the fixtures bound to it under small per-body ids.
#include <cstdint>
#include <unordered_map>
#include <vector>

class b2Body;
class b2Fixture;

// One runner fixture: the kit fixtures it is made of (several for a polygon of more than the
// kit's 8 vertices) and its filter, which the kit's 16-bit filter cannot hold. Every piece's
// user data points here.
struct PhysicsBodyFixture {
    std::vector<b2Fixture*> pieces;
    uint32_t categoryBits = 0, maskBits = 0;
    int16_t group = 0;
};

// The runner fixture a kit fixture belongs to.
PhysicsBodyFixture* Physics_FixtureRecord(const b2Fixture* fixture);

class CPhysicsObject {
public:
    b2Body* body = nullptr;
    // Pixels, in the body's frame: added, rotated by the body angle, when the instance is synced.
    float offsetX = 0, offsetY = 0;
    // Metres: the body position before the last kit step.
    float previousX = 0, previousY = 0;
    int32_t categorySlot = -1;
    int32_t nextFixtureId = 0;
    // Node-based, so records stay where they are while others come and go.
    std::unordered_map<int32_t, PhysicsBodyFixture> fixtures;

    // Destroys the body's joints and the body when the current room has a world, and empties the
    // fixture map; the caller deletes the object. Null is ignored.
    static void Free(CPhysicsObject* body);

    // Takes the next id for a new runner fixture and enters it.
    int32_t AddFixture(PhysicsBodyFixture&& fixture);
    bool OwnsFixture(const b2Fixture* fixture) const;
    bool RemoveFixture(int32_t id);
    float GetDensity(int32_t id) const;
    float GetFriction(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetDensity(int32_t id, float value);
    void SetFriction(int32_t id, float value);
    void SetRestitution(int32_t id, float value);
    // Metres, keeping the angle; wakes the body.
    void SetPosition(float x, float y);
    // Metres per second: a static body given a velocity becomes kinematic.
    void SetLinearVelocity(float vx, float vy);
};

// Operations on a body (all but the setters act on dynamic bodies only, waking them).
void PhysicsBody_SetAngle(b2Body* body, float degrees);
void PhysicsBody_SetAngularVelocity(b2Body* body, float degreesPerSecond);
void PhysicsBody_ApplyForce(b2Body* body, float px, float py, float fx, float fy);
void PhysicsBody_ApplyImpulse(b2Body* body, float px, float py, float ix, float iy);
void PhysicsBody_ApplyLocalForce(b2Body* body, float lx, float ly, float fx, float fy);
void PhysicsBody_ApplyLocalImpulse(b2Body* body, float lx, float ly, float ix, float iy);
void PhysicsBody_ApplyTorque(b2Body* body, float torque);
void PhysicsBody_ApplyAngularImpulse(b2Body* body, float impulse);
void PhysicsBody_SetMassProperties(b2Body* body, float mass, float cx, float cy, float inertia);
