// Joints of a world: each creator wakes both bodies, fills the kit definition (through the kit's
// own initialisation where it has one) and enters the joint in the registry. Points are metres.
//
// The system's kit aborts the process on a definition it cannot take (a body joined to itself, a
// pulley ratio of 0, prismatic limits out of order): such a definition is refused here through the
// kit assertion hook, and nothing is made.
#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld_Class.h"

namespace {

void Wake(b2Body* a, b2Body* b) {
    a->SetAwake(true);
    b->SetAwake(true);
}

bool Joinable(const b2Body* a, const b2Body* b) { return Physics_KitCheck(a != b, L"def->bodyA != def->bodyB"); }

} // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(b2Body* a, b2Body* b, float x1, float y1, float x2, float y2,
                                           bool collide) {
    if (!Joinable(a, b)) return -1;
    Wake(a, b);
    b2DistanceJointDef def;
    def.Initialize(a, b, b2Vec2(x1, y1), b2Vec2(x2, y2));
    def.collideConnected = collide;
    return PhysicsJoint_Register(this, def, kJointDistance)->id;
}

int32_t CPhysicsWorld::CreateRopeJoint(b2Body* a, b2Body* b, float x1, float y1, float x2, float y2, float maxLength,
                                       bool collide) {
    if (!Joinable(a, b)) return -1;
    Wake(a, b);
    // A rope holds its bodies no further apart than its length and lets them come closer.
    b2DistanceJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = a->GetLocalPoint(b2Vec2(x1, y1));
    def.localAnchorB = b->GetLocalPoint(b2Vec2(x2, y2));
    def.length = maxLength;
    def.minLength = 0;
    def.maxLength = maxLength;
    def.collideConnected = collide;
    return PhysicsJoint_Register(this, def, kJointRope)->id;
}

int32_t CPhysicsWorld::CreateRevoluteJoint(b2Body* a, b2Body* b, float x, float y, float lower, float upper,
                                           bool enableLimit, float maxMotorTorque, float motorSpeed, bool enableMotor,
                                           bool collide) {
    if (!Joinable(a, b)) return -1;
    Wake(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a, b, b2Vec2(x, y));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = enableLimit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return PhysicsJoint_Register(this, def, kJointRevolute)->id;
}

int32_t CPhysicsWorld::CreatePrismaticJoint(b2Body* a, b2Body* b, float x, float y, float axisX, float axisY,
                                            float lower, float upper, bool enableLimit, float maxMotorForce,
                                            float motorSpeed, bool enableMotor, bool collide) {
    if (!Joinable(a, b) || !Physics_KitCheck(lower <= upper, L"m_lowerTranslation <= m_upperTranslation")) return -1;
    Wake(a, b);
    b2PrismaticJointDef def;
    def.Initialize(a, b, b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = enableLimit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return PhysicsJoint_Register(this, def, kJointPrismatic)->id;
}

int32_t CPhysicsWorld::CreatePulleyJoint(b2Body* a, b2Body* b, float ground1X, float ground1Y, float ground2X,
                                         float ground2Y, float local1X, float local1Y, float local2X, float local2Y,
                                         float ratio, bool collide) {
    if (!Joinable(a, b) || !Physics_KitCheck(ratio > b2_epsilon, L"ratio > b2_epsilon")) return -1;
    Wake(a, b);
    b2PulleyJointDef def;
    def.Initialize(a, b, b2Vec2(ground1X, ground1Y), b2Vec2(ground2X, ground2Y),
                   a->GetWorldPoint(b2Vec2(local1X, local1Y)), b->GetWorldPoint(b2Vec2(local2X, local2Y)), ratio);
    def.collideConnected = collide;
    return PhysicsJoint_Register(this, def, kJointPulley)->id;
}

int32_t CPhysicsWorld::CreateWheelJoint(b2Body* a, b2Body* b, float x, float y, float axisX, float axisY,
                                        bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                                        float dampingRatio, bool collide) {
    if (!Joinable(a, b)) return -1;
    Wake(a, b);
    b2WheelJointDef def;
    def.Initialize(a, b, b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    PhysicsJoint* joint = PhysicsJoint_Register(this, def, kJointWheel);
    joint->frequency = frequency;
    joint->dampingRatio = dampingRatio;
    joint->ApplySpring();
    return joint->id;
}

int32_t CPhysicsWorld::CreateWeldJoint(b2Body* a, b2Body* b, float x, float y, float referenceAngle, float frequency,
                                       float dampingRatio, bool collide) {
    if (!Joinable(a, b)) return -1;
    Wake(a, b);
    b2WeldJointDef def;
    def.Initialize(a, b, b2Vec2(x, y));
    def.referenceAngle = referenceAngle;
    def.collideConnected = collide;
    PhysicsJoint* joint = PhysicsJoint_Register(this, def, kJointWeld);
    joint->frequency = frequency;
    joint->dampingRatio = dampingRatio;
    joint->ApplySpring();
    return joint->id;
}

int32_t CPhysicsWorld::CreateFrictionJoint(b2Body* a, b2Body* b, float x, float y, float maxForce, float maxTorque,
                                           bool collide) {
    if (!Joinable(a, b)) return -1;
    Wake(a, b);
    b2FrictionJointDef def;
    def.Initialize(a, b, b2Vec2(x, y));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return PhysicsJoint_Register(this, def, kJointFriction)->id;
}

int32_t CPhysicsWorld::CreateGearJoint(b2Body* a, b2Body* b, PhysicsJoint* joint1, PhysicsJoint* joint2, float ratio) {
    auto geared = [](const PhysicsJoint* j) { return j->kind == kJointRevolute || j->kind == kJointPrismatic; };
    if (!geared(joint1) || !geared(joint2)) return -1;
    if (!Joinable(a, b)) return -1;
    Wake(a, b);
    b2GearJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.joint1 = joint1->joint;
    def.joint2 = joint2->joint;
    def.ratio = ratio;
    def.collideConnected = false;
    return PhysicsJoint_Register(this, def, kJointGear)->id;
}

bool CPhysicsWorld::DeleteJoint(int32_t id) { return PhysicsJoint_Delete(this, id); }
