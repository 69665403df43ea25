#include "Files/Physics/PhysicsContactStack.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Files/Debug/Debug_Console.h"
#include "Files/Physics/Physics_Object.h"

PhysicsContactStack::PhysicsContactStack() : entries(10) {}

void PhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    const b2Manifold* manifold = contact->GetManifold();
    auto store = [&](PhysicsContactEntry& e) {
        int32_t k = e.manifoldCount++;
        e.manifolds[k] = *manifold;
        float* w = e.worldManifolds[k];
        w[0] = world.normal.x, w[1] = world.normal.y;
        w[2] = world.points[0].x, w[3] = world.points[0].y;
        w[4] = world.points[1].x, w[5] = world.points[1].y;
    };
    // Pairs are runner fixtures: the pieces of one polygon share an entry.
    auto same = [](b2Fixture* x, b2Fixture* y) {
        return x == y || (x && y && Physics_FixtureRecord(x) && Physics_FixtureRecord(x) == Physics_FixtureRecord(y));
    };
    for (int32_t i = 0; i < count; ++i) {
        PhysicsContactEntry& e = entries[static_cast<size_t>(i)];
        if ((same(e.fixtureA, a) && same(e.fixtureB, b)) || (same(e.fixtureA, b) && same(e.fixtureB, a))) {
            if (e.manifoldCount == PhysicsContactEntry::kMaxManifolds) {
                g_DebugConsole.Output("WARNING: Too many manifolds in collision\n");
                return;
            }
            store(e);
            return;
        }
    }
    if (count == Capacity()) entries.resize(entries.size() + 10);
    PhysicsContactEntry& e = entries[static_cast<size_t>(count++)];
    e.manifoldCount = 0;
    e.fixtureA = a;
    e.fixtureB = b;
    store(e);
}

PhysicsContactEntry* PhysicsContactStack::Pop() {
    if (count <= 0) return nullptr;
    return &entries[static_cast<size_t>(--count)];
}

void PhysicsContactStack::Forget(b2Fixture* fixture) {
    for (int32_t i = 0; i < count; ++i) {
        PhysicsContactEntry& e = entries[static_cast<size_t>(i)];
        if (e.fixtureA == fixture) e.fixtureA = nullptr;
        if (e.fixtureB == fixture) e.fixtureB = nullptr;
    }
}
