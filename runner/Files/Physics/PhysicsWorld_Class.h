#pragma once
// A room's physics world: one kit world plus what the runner needs around it (pixels to metres,
// kit steps per game frame, syncing bodies back into instances, the collision-category table and
// the contact stack that turns kit contacts into Collision events).
#include <cstdint>
#include <memory>
#include <vector>

#include "Files/Physics/PhysicsContactStack.h"
#include "Files/Physics/PhysicsParticles.h"

class b2World;
class b2Body;
class b2Shape;
struct b2MassData;
class CInstance;
class CPhysicsFixture;
class CRunnerContactFilter;
class CRunnerContactListener;
struct PhysicsJoint;
class IBuffer;
class CPhysicsDebugRender;

struct PhysicsCategorySlot {
    int32_t objectIndex = -1; // -1: free
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

class CPhysicsWorld {
public:
    static constexpr int32_t kCategorySlots = 32;

    CPhysicsWorld(float scale, int32_t updateSpeed);
    // Settings and current gravity only: no bodies, joints, particles or categories.
    CPhysicsWorld(const CPhysicsWorld& other);
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
    ~CPhysicsWorld();

    void Init();
    // Frees the bodies of the current room's instances in this world, then the kit world.
    void Destroy();
    // Metres per second squared; anything but (0, 0) wakes every dynamic body.
    void SetGravity(float gx, float gy);

    // The category slot of the object (shared with a parent whose Collision events it inherits
    // whole); -1 when it has none, or after the error when all 32 slots are taken.
    int32_t AssignCollisionCategory(int32_t objectIndex);
    // Binds the definition to the instance (a new body, or one more fixture on its body); the
    // runner fixture id, or -1 after an error. offsetOnBody: the object's own settings, whose
    // offset moves the instance rather than the shape.
    int32_t CreateBody(CPhysicsFixture* def, CInstance* instance, float offsetX, float offsetY, bool offsetOnBody);
    void DestroyBody(b2Body* body);
    // Whether the instance's fixtures placed at (x, y) metres and the angle overlap the other's.
    bool TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) const;

    // Joints between two bodies (points and lengths in metres, angles in radians); the new joint's
    // registry id. A gear needs two revolute or prismatic joints, else -1 and nothing is made.
    int32_t CreateDistanceJoint(b2Body* a, b2Body* b, float x1, float y1, float x2, float y2, bool collide);
    int32_t CreateRopeJoint(b2Body* a, b2Body* b, float x1, float y1, float x2, float y2, float maxLength, bool collide);
    int32_t CreateRevoluteJoint(b2Body* a, b2Body* b, float x, float y, float lower, float upper, bool enableLimit,
                                float maxMotorTorque, float motorSpeed, bool enableMotor, bool collide);
    int32_t CreatePrismaticJoint(b2Body* a, b2Body* b, float x, float y, float axisX, float axisY, float lower,
                                 float upper, bool enableLimit, float maxMotorForce, float motorSpeed, bool enableMotor,
                                 bool collide);
    int32_t CreatePulleyJoint(b2Body* a, b2Body* b, float ground1X, float ground1Y, float ground2X, float ground2Y,
                              float local1X, float local1Y, float local2X, float local2Y, float ratio, bool collide);
    int32_t CreateWheelJoint(b2Body* a, b2Body* b, float x, float y, float axisX, float axisY, bool enableMotor,
                             float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio, bool collide);
    int32_t CreateWeldJoint(b2Body* a, b2Body* b, float x, float y, float referenceAngle, float frequency,
                            float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(b2Body* a, b2Body* b, float x, float y, float maxForce, float maxTorque, bool collide);
    int32_t CreateGearJoint(b2Body* a, b2Body* b, PhysicsJoint* joint1, PhysicsJoint* joint2, float ratio);
    bool DeleteJoint(int32_t id);

    // Particles: positions in pixels, velocities in pixels per second, angles in degrees, as
    // scripts give them; colours 0xBBGGRR with an alpha of 0..1.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour, float alpha,
                           int32_t category);
    // An index out of range goes to the kit assertion hook.
    void DeleteParticle(int32_t index);
    void DeleteParticlesInCircle(float x, float y, float radius);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    // Pixel points; the first 32 are used.
    void DeleteParticlesInPolygon(const float* points, int32_t count);
    void SetParticleFlags(int32_t index, uint32_t flags);
    // Category 0: every particle.
    void SetCategoryParticleFlags(int32_t category, uint32_t flags);
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx, float vy,
                            float angularVelocity, int32_t colour, float alpha, float strength, int32_t category);
    void SetParticleGroupCircle(float radius);
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    // The new group's id: the first free slot of the group table.
    int32_t EndParticleGroup();
    void JoinParticleGroups(int32_t a, int32_t b);
    void DeleteParticleGroup(int32_t id);
    // Null for an id outside the table or a free slot.
    PhysicsParticleGroup* ParticleGroup(int32_t id) const;
    int32_t GetParticleGroupCount(int32_t id) const;
    uint32_t GetParticleGroupFlags(int32_t id) const;
    void SetParticleGroupFlags(int32_t id, uint32_t flags);
    float GetParticleGroupMass(int32_t id) const;
    float GetParticleGroupInertia(int32_t id) const;
    float GetParticleGroupCentreX(int32_t id) const;
    float GetParticleGroupCentreY(int32_t id) const;
    float GetParticleGroupVelocityX(int32_t id) const;
    float GetParticleGroupVelocityY(int32_t id) const;
    float GetParticleGroupAngularVelocity(int32_t id) const;
    float GetParticleGroupX(int32_t id) const;
    float GetParticleGroupY(int32_t id) const;
    float GetParticleGroupAngle(int32_t id) const;
    // Writes the chosen fields of particles first..end-1 and leaves the buffer's position as it was.
    void WriteParticleData(IBuffer* buffer, uint32_t what, int32_t first, int32_t end) const;
    void GetParticleData(IBuffer* buffer, uint32_t what) const;
    void GetParticleGroupData(int32_t id, IBuffer* buffer, uint32_t what) const;
    void GetParticleDataOne(int32_t index, IBuffer* buffer, uint32_t what) const;
    // Particles of the type mask and category drawn with a sprite frame through the batcher.
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage) const;
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage, float xscale,
                          float yscale, float angle, int32_t colour, float alpha) const;
    PhysicsParticleSystem* Particles() const { return particles.get(); }

    // Draws the kit's debug view for the script's debug flags.
    void DrawDebug(int32_t flags);

    // Called by the kit listener from inside a step.
    void OnContact(class b2Contact* contact) { contactStack.Push(contact); }
    void ForgetFixture(class b2Fixture* fixture) { contactStack.Forget(fixture); }

    // The current contact's data for one of its two instances (Collision events only).
    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

    b2World* World() const { return world.get(); }

    PhysicsContactStack contactStack;
    PhysicsContactEntry* currentContact = nullptr;
    int32_t updateSpeed = 0;
    int32_t iterations = 10;
    float scale = 0.1f;
    bool paused = false;
    PhysicsCategorySlot categories[kCategorySlots];
    // The group the particle-group built-ins are filling, and its shape; both persist.
    PhysicsParticleGroupDef particleGroupDef;
    PhysicsParticleShape particleGroupShape;
    // Group ids are slots; a free slot is null.
    std::vector<PhysicsParticleGroup*> particleGroups;

private:
    bool InCurrentContact(const CInstance* instance) const;
    // Finds the manifold holding point n of the current contact when the instance is in it.
    const float* CurrentManifold(const CInstance* instance, int32_t n, int32_t* pointInManifold) const;

    std::unique_ptr<b2World> world;
    std::unique_ptr<CRunnerContactListener> listener;
    std::unique_ptr<CRunnerContactFilter> filter;
    std::unique_ptr<CPhysicsDebugRender> debugRender;
    std::unique_ptr<PhysicsParticleSystem> particles;
};

// A new room's update speed: the game's starting frame rate, in whole frames.
int32_t Physics_StartingUpdateSpeed();

// The per-frame update in place of the instances' own motion; frameRate is the whole game speed.
void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t frameRate, bool anyPath);

// The kit's assertion hook: silent by default, raising script errors while physics_debug is on.
void Physics_SetKitAssertions(bool enable);
void Physics_ReportKitAssertion(bool passed, const wchar_t* text);
// Our own checks in place of the kit's: the system library aborts the process on a failed
// assertion, so what it would assert is checked first and reported through the hook.
void Physics_KitAssert(bool passed, const wchar_t* text);
// The condition; when false, the hook is called with the kit's text first.
bool Physics_KitCheck(bool condition, const wchar_t* text);
// The kit's mass step over a body's fixtures' mass data (in its list order): the inertia about
// the new centre must come out positive unless rotation is fixed or nothing has inertia.
bool Physics_KitInertiaAccepts(const std::vector<b2MassData>& fixtures, bool fixedRotation);
// The kit's check of a shape whose mass it computes: a polygon must have area.
bool Physics_KitShapeMassAccepts(const b2Shape* shape);
