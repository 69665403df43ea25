#pragma once
// The kit contacts recorded during the kit steps of one world update, one entry per touching
// fixture pair with the manifolds of each step; popped after the steps to raise Collision events.
#include <box2d/b2_collision.h>

#include <cstdint>
#include <vector>

class b2Contact;
class b2Fixture;

struct PhysicsContactEntry {
    static constexpr int32_t kMaxManifolds = 8;
    int32_t manifoldCount = 0;
    // Null once the fixture was forgotten (destroyed while entries were pending).
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[kMaxManifolds];
    // World terms in metres: normal x, normal y, point 0 x, point 0 y, point 1 x, point 1 y.
    float worldManifolds[kMaxManifolds][6];
};

class PhysicsContactStack {
public:
    PhysicsContactStack();
    // Records the contact's current manifold under its fixture pair (either order).
    void Push(b2Contact* contact);
    // The last pushed entry, or null when empty; valid until the next push.
    PhysicsContactEntry* Pop();
    void Forget(b2Fixture* fixture);
    int32_t Count() const { return count; }
    int32_t Capacity() const { return static_cast<int32_t>(entries.size()); }

private:
    // Fixed-size records reused frame after frame; grows by 10, never shrinks.
    std::vector<PhysicsContactEntry> entries;
    int32_t count = 0;
};
