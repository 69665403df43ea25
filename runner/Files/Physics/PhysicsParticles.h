#pragma once
// Fluid-like particles inside a physics world (the system's kit has none, so they are ours).
// Kit units throughout: metres, metres per second, radians.
//
// Particle type flags (what scripts pass as "flags"):
//   0  water: pushed apart by its neighbours, damped, falls with the world's gravity
//   2  zombie: removed at the next step (deleting a particle sets it)
//   4  wall: never moves; other particles are pushed off it
// Other bits are kept and reported but change nothing.
// Group flags: 2 rigid, the group's particles move as one rigid body.
//
// A group's particles always sit at consecutive indices: groups and single particles are
// appended, removal keeps the order, and joining moves the second group's particles to follow
// the first's. Particles are pushed out of every non-sensor fixture and push dynamic bodies.
#include <box2d/b2_math.h>

#include <cstdint>
#include <memory>
#include <vector>

class b2World;

constexpr uint32_t kParticleZombie = 2;
constexpr uint32_t kParticleWall = 4;
constexpr uint32_t kParticleGroupRigid = 2;

struct PhysicsParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A shape particles are made in or deleted from: a circle about the origin, or a polygon of up
// to 32 points (a box is one). Holds no kit shape, so it takes any points.
struct PhysicsParticleShape {
    enum Kind { None, Circle, Polygon } kind = None;
    float radius = 0;
    std::vector<b2Vec2> points;

    static constexpr size_t kMaxPoints = 32;
    void SetCircle(float r);
    void SetBox(float halfWidth, float halfHeight);
    void SetPolygon(const b2Vec2* p, size_t n);
    // Whether the point (in the shape's own frame) lies inside; never for fewer than 3 points.
    bool Contains(b2Vec2 p) const;
    // False when the shape encloses nothing.
    bool Bounds(b2Vec2* lower, b2Vec2* upper) const;
};

struct PhysicsParticleGroup {
    int32_t first = 0, count = 0;
    uint32_t groupFlags = 0;
    // Where the group was made; a rigid group's moves with it.
    b2Vec2 position{0, 0};
    float angle = 0;
    float strength = 1;
    int64_t userData = 0;
    bool destroyAutomatically = true;
};

struct PhysicsParticleGroupDef {
    uint32_t flags = 0, groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    PhysicsParticleColour colour;
    float strength = 1;
    bool destroyAutomatically = true;
    int64_t userData = 0;
};

class PhysicsParticleSystem {
public:
    // Beyond this many particles (when no maximum is set) creation makes no more.
    static constexpr int32_t kHardLimit = 1 << 20;

    explicit PhysicsParticleSystem(b2World* world) : m_world(world) {}

    int32_t Count() const { return static_cast<int32_t>(flags.size()); }
    // The new particle's index, or -1 when the system is full.
    int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour,
                           int32_t userData);
    // Fills the shape, placed by the definition, with particles one stride apart.
    PhysicsParticleGroup* CreateGroup(const PhysicsParticleGroupDef& def, const PhysicsParticleShape& shape);
    // Marks the group's particles as zombies and frees the group record.
    void DestroyGroup(PhysicsParticleGroup* group);
    // Moves b's particles to follow a's and frees b.
    void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
    // Marks every particle inside the shape placed at the transform as a zombie; how many.
    int32_t DestroyInShape(const PhysicsParticleShape& shape, const b2Transform& xf);
    void Step(float dt);

    float ParticleMass() const;
    float GroupMass(const PhysicsParticleGroup* g) const { return ParticleMass() * static_cast<float>(g->count); }
    b2Vec2 GroupCentre(const PhysicsParticleGroup* g) const;
    b2Vec2 GroupVelocity(const PhysicsParticleGroup* g) const;
    float GroupInertia(const PhysicsParticleGroup* g) const;
    float GroupAngularVelocity(const PhysicsParticleGroup* g) const;

    // Settings, as scripts tune them.
    float radius = 1.0f, density = 1.0f, damping = 1.0f, gravityScale = 1.0f;
    int32_t maxCount = 0; // 0: no maximum

    // Per particle, by index.
    std::vector<uint32_t> flags;
    std::vector<b2Vec2> positions, velocities;
    std::vector<PhysicsParticleColour> colours;
    std::vector<int32_t> userData;
    std::vector<PhysicsParticleGroup*> groupOf;

private:
    bool Full() const;
    void RemoveZombies();
    void Repel(float dt);
    void MoveRigidGroups(float dt);
    void Collide(float dt);
    // Re-reads every group's first index and count from groupOf.
    void RecountGroups();

    b2World* m_world;
    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groups;
    // A pair of particles closer than a diameter: its overlap weight (0 apart, 1 on top of each
    // other) and the unit direction from a to b.
    struct Contact {
        int32_t a, b;
        float weight;
        b2Vec2 normal;
    };
    // Scratch of the neighbour search, kept between steps.
    std::vector<std::pair<int64_t, int32_t>> m_cells;
    std::vector<Contact> m_contacts;
};
