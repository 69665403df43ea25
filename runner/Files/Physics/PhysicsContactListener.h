#pragma once
// Records kit contacts on the world's contact stack: solid contacts once per solved step, sensor
// contacts once, when their overlap begins (the kit never solves sensors).
#include <box2d/b2_world_callbacks.h>

class CPhysicsWorld;

class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_world;
};

// Decides fixture pairs with the runner's 32-bit categories and masks (the kit's filter bits are
// 16-bit and left permissive): a shared positive group always collides, a shared negative group
// never, else each mask must hold a bit of the other's category.
class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};
