#pragma once
// The joint registry: every joint a script makes is kept under an id (from 1, shared by all
// worlds, never reused) through which scripts read and change its values, switch its motor and
// delete it.
#include <cstdint>

class b2Joint;
struct b2JointDef;
class CInstance;
class CPhysicsWorld;

// The script's joint kinds; the kit's type numbers except the rope, which the kit builds as a
// distance joint with limits.
enum PhysicsJointKind : int32_t {
    kJointRevolute = 1,
    kJointPrismatic = 2,
    kJointDistance = 3,
    kJointPulley = 4,
    kJointGear = 6,
    kJointWheel = 7,
    kJointWeld = 8,
    kJointFriction = 9,
    kJointRope = 10,
};

struct PhysicsJoint {
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int32_t id = 0;
    int32_t kind = 0;
    // The spring of a distance, wheel or weld joint as the script gave it: the kit keeps only the
    // stiffness and damping made from them with the bodies' masses.
    float frequency = 0, dampingRatio = 0;

    // Revolute, prismatic and wheel joints: wakes both bodies and switches the motor.
    void EnableMotor(bool on);
    // The numbered value table (0 to 24); 0, or nothing, for a number the kind has no value for.
    float GetValue(int32_t n) const;
    void SetValue(int32_t n, float value);
    // Turns frequency and damping ratio into the kit's stiffness and damping.
    void ApplySpring();
};

// Makes the kit joint in the world and enters it under the next id.
PhysicsJoint* PhysicsJoint_Register(CPhysicsWorld* world, const b2JointDef& def, int32_t kind);
PhysicsJoint* PhysicsJoint_Find(int32_t id);
PhysicsJoint* PhysicsJoint_FindByKitJoint(const b2Joint* joint);
// Destroys the kit joint and forgets the id; false for an id not in the registry.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);

// A joint built-in's instance argument: -1 self, -2 other, below 100000 the object's first
// instance, else the instance with that id; null when there is none.
CInstance* Physics_FindInstance(int32_t value, CInstance* self, CInstance* other);
