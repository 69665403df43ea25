#include "Files/Physics/PhysicsJoint.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <unordered_map>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"

namespace {

std::unordered_map<int32_t, PhysicsJoint*> g_Joints;
int32_t g_LastJointId = 0;

constexpr float kDegrees = 180.0f / b2_pi;

template <typename T>
T* As(b2Joint* joint) { return static_cast<T*>(joint); }

void WakeBodies(b2Joint* joint) {
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// A rigid distance joint holds its bodies at min = max = length; the kit clamps each limit to
// the other, so they are set in the order that lets both reach the new length.
void SetRigidLength(b2DistanceJoint* joint, float length) {
    joint->SetLength(length);
    length = joint->GetLength();
    if (length > joint->GetMaxLength()) {
        joint->SetMaxLength(length);
        joint->SetMinLength(length);
    } else {
        joint->SetMinLength(length);
        joint->SetMaxLength(length);
    }
}

// The kit asserts a valid, non-negative friction maximum; the system library asserts nothing, so
// the check is ours and a bad value never reaches the joint.
bool ValidFrictionMaximum(float value) {
    bool valid = std::isfinite(value) && value >= 0;
    Physics_KitAssert(valid, L"b2IsValid(force) && force >= 0.0f");
    return valid;
}

} // namespace

PhysicsJoint* PhysicsJoint_Register(CPhysicsWorld* world, const b2JointDef& def, int32_t kind) {
    auto* record = new PhysicsJoint();
    record->world = world;
    record->joint = world->World()->CreateJoint(&def);
    record->joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    record->id = ++g_LastJointId;
    record->kind = kind;
    g_Joints[record->id] = record;
    return record;
}

PhysicsJoint* PhysicsJoint_Find(int32_t id) {
    auto it = g_Joints.find(id);
    return it == g_Joints.end() ? nullptr : it->second;
}

PhysicsJoint* PhysicsJoint_FindByKitJoint(const b2Joint* joint) {
    // Every registered kit joint points back at its record.
    if (!joint) return nullptr;
    auto* record = reinterpret_cast<PhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    return record && PhysicsJoint_Find(record->id) == record ? record : nullptr;
}

bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id) {
    auto it = g_Joints.find(id);
    if (it == g_Joints.end()) return false;
    PhysicsJoint* record = it->second;
    g_Joints.erase(it);
    // A joint lives in the world that made it, whichever world asks.
    (void)world;
    if (record->world && record->world->World()) record->world->World()->DestroyJoint(record->joint);
    delete record;
    return true;
}

CInstance* Physics_FindInstance(int32_t value, CInstance* self, CInstance* other) {
    if (value == -1) return self;
    if (value == -2) return other;
    if (value >= 100000) return Instance_FindById(value);
    CObjectDef* object = Object_FindByIndex(value);
    return object && object->instances.head ? object->instances.head->instance : nullptr;
}

void PhysicsJoint::EnableMotor(bool on) {
    switch (kind) {
    case kJointRevolute: WakeBodies(joint), As<b2RevoluteJoint>(joint)->EnableMotor(on); break;
    case kJointPrismatic: WakeBodies(joint), As<b2PrismaticJoint>(joint)->EnableMotor(on); break;
    case kJointWheel: WakeBodies(joint), As<b2WheelJoint>(joint)->EnableMotor(on); break;
    default: break;
    }
}

void PhysicsJoint::ApplySpring() {
    float stiffness = 0, damping = 0;
    b2Body* a = joint->GetBodyA();
    b2Body* b = joint->GetBodyB();
    switch (kind) {
    case kJointDistance: {
        auto* d = As<b2DistanceJoint>(joint);
        if (frequency > 0) {
            // A spring around the rest length, free of limits.
            b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
            d->SetMinLength(0);
            d->SetMaxLength(FLT_MAX);
        } else {
            SetRigidLength(d, d->GetLength());
        }
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
        break;
    }
    case kJointWheel:
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        As<b2WheelJoint>(joint)->SetStiffness(stiffness);
        As<b2WheelJoint>(joint)->SetDamping(damping);
        break;
    case kJointWeld:
        b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        As<b2WeldJoint>(joint)->SetStiffness(stiffness);
        As<b2WeldJoint>(joint)->SetDamping(damping);
        break;
    default: break;
    }
}

float PhysicsJoint::GetValue(int32_t n) const {
    const float scale = world->scale;
    const float invDt = 1.0f / static_cast<float>(world->updateSpeed);
    b2Joint* j = joint;
    switch (n) {
    case 0: return j->GetAnchorA().x / scale;
    case 1: return j->GetAnchorA().y / scale;
    case 2: return j->GetAnchorB().x / scale;
    case 3: return j->GetAnchorB().y / scale;
    case 4: return j->GetReactionForce(invDt).x;
    case 5: return j->GetReactionForce(invDt).y;
    case 6: return j->GetReactionTorque(invDt);
    case 7:
        if (kind == kJointRevolute) return As<b2RevoluteJoint>(j)->GetMotorSpeed();
        if (kind == kJointPrismatic) return As<b2PrismaticJoint>(j)->GetMotorSpeed();
        if (kind == kJointWheel) return As<b2WheelJoint>(j)->GetMotorSpeed();
        return 0;
    case 8:
        if (kind == kJointRevolute) return As<b2RevoluteJoint>(j)->GetJointAngle();
        if (kind == kJointWeld) return As<b2WeldJoint>(j)->GetReferenceAngle();
        return 0;
    case 9:
        if (kind == kJointRevolute) return As<b2RevoluteJoint>(j)->GetMotorTorque(invDt);
        if (kind == kJointWheel) return As<b2WheelJoint>(j)->GetMotorTorque(invDt);
        return 0;
    case 10:
        if (kind == kJointRevolute) return As<b2RevoluteJoint>(j)->GetMaxMotorTorque();
        if (kind == kJointWheel) return As<b2WheelJoint>(j)->GetMaxMotorTorque();
        return 0;
    case 11:
        if (kind == kJointPrismatic) return As<b2PrismaticJoint>(j)->GetJointTranslation() / scale;
        if (kind == kJointWheel) return As<b2WheelJoint>(j)->GetJointTranslation() / scale;
        return 0;
    case 12:
        if (kind == kJointPrismatic) return As<b2PrismaticJoint>(j)->GetJointSpeed();
        if (kind == kJointWheel) return As<b2WheelJoint>(j)->GetJointLinearSpeed();
        return 0;
    case 13: return kind == kJointPrismatic ? As<b2PrismaticJoint>(j)->GetMotorForce(invDt) : 0;
    case 14: return kind == kJointPrismatic ? As<b2PrismaticJoint>(j)->GetMaxMotorForce() : 0;
    case 15:
        if (kind == kJointDistance) return As<b2DistanceJoint>(j)->GetLength() / scale;
        if (kind == kJointPulley) return As<b2PulleyJoint>(j)->GetLengthA() / scale;
        return 0;
    case 16: return kind == kJointPulley ? As<b2PulleyJoint>(j)->GetLengthB() / scale : 0;
    case 17: return kind == kJointDistance || kind == kJointWheel || kind == kJointWeld ? dampingRatio : 0;
    case 18: return kind == kJointDistance || kind == kJointWheel || kind == kJointWeld ? frequency : 0;
    case 19: return kind == kJointRevolute ? As<b2RevoluteJoint>(j)->GetLowerLimit() * kDegrees : 0;
    case 20: return kind == kJointRevolute ? As<b2RevoluteJoint>(j)->GetUpperLimit() * kDegrees : 0;
    case 21: return kind == kJointRevolute && As<b2RevoluteJoint>(j)->IsLimitEnabled() ? 1 : 0;
    case 22: return kind == kJointRope ? As<b2DistanceJoint>(j)->GetMaxLength() / scale : 0;
    case 23: return kind == kJointFriction ? As<b2FrictionJoint>(j)->GetMaxTorque() : 0;
    case 24: return kind == kJointFriction ? As<b2FrictionJoint>(j)->GetMaxForce() : 0;
    default: return 0;
    }
}

void PhysicsJoint::SetValue(int32_t n, float value) {
    b2Joint* j = joint;
    switch (n) {
    case 7:
        if (kind != kJointRevolute && kind != kJointPrismatic && kind != kJointWheel) return;
        WakeBodies(j);
        if (kind == kJointRevolute) As<b2RevoluteJoint>(j)->SetMotorSpeed(value);
        if (kind == kJointPrismatic) As<b2PrismaticJoint>(j)->SetMotorSpeed(value);
        if (kind == kJointWheel) As<b2WheelJoint>(j)->SetMotorSpeed(value);
        return;
    case 10:
        if (kind == kJointRevolute) As<b2RevoluteJoint>(j)->SetMaxMotorTorque(value);
        if (kind == kJointWheel) As<b2WheelJoint>(j)->SetMaxMotorTorque(value);
        return;
    case 14:
        if (kind == kJointPrismatic) As<b2PrismaticJoint>(j)->SetMaxMotorForce(value);
        return;
    case 15:
        if (kind != kJointDistance) return;
        // Kit metres as given: a rigid joint keeps its limits on the new length.
        if (frequency > 0) As<b2DistanceJoint>(j)->SetLength(value);
        else SetRigidLength(As<b2DistanceJoint>(j), value);
        return;
    case 17:
    case 18:
        if (kind != kJointDistance && kind != kJointWheel && kind != kJointWeld) return;
        (n == 17 ? dampingRatio : frequency) = value;
        ApplySpring();
        return;
    case 19:
    case 20: {
        if (kind != kJointRevolute) return;
        auto* r = As<b2RevoluteJoint>(j);
        float radians = value / kDegrees;
        float lower = n == 19 ? radians : r->GetLowerLimit(), upper = n == 20 ? radians : r->GetUpperLimit();
        // The kit aborts on limits out of order; the check is ours.
        if (!(lower <= upper)) return Physics_KitAssert(false, L"lower <= upper");
        r->SetLimits(lower, upper);
        return;
    }
    case 21:
        if (kind == kJointRevolute) As<b2RevoluteJoint>(j)->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (kind == kJointRope) As<b2DistanceJoint>(j)->SetMaxLength(value);
        return;
    case 23:
        if (kind == kJointFriction && ValidFrictionMaximum(value)) As<b2FrictionJoint>(j)->SetMaxTorque(value);
        return;
    case 24:
        if (kind == kJointFriction && ValidFrictionMaximum(value)) As<b2FrictionJoint>(j)->SetMaxForce(value);
        return;
    default: return;
    }
}
