// The physics built-ins. The world is always the current room's; positions in room pixels are
// multiplied by the world's scale (metres per pixel), other quantities pass unconverted.
#include "Files/Function/Function_Physics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"

#include <box2d/b2_body.h>

#include <algorithm>
#include <vector>
#include <cmath>

namespace {

constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoWorld = "The current room does not have a physics world representation";

int32_t WholeGameSpeed() { return static_cast<int32_t>(GameSpeed_GetFPS()); }

// The current room's world, or null after raising the no-room or no-world error.
CPhysicsWorld* RequireWorld() {
    if (!g_CurrentRoom) {
        RaiseRuntimeErrorText(kNoRoom);
        return nullptr;
    }
    if (!g_CurrentRoom->physicsWorld) RaiseRuntimeErrorText(kNoWorld);
    return g_CurrentRoom->physicsWorld;
}

KW_BUILTIN(F_physics_world_create) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (!g_CurrentRoom) {
        RaiseRuntimeErrorText(kNoRoom);
        return;
    }
    float scale = Arg_GetFloat(args, 0);
    if (CPhysicsWorld* pw = g_CurrentRoom->physicsWorld) {
        pw->scale = scale;
        pw->updateSpeed = WholeGameSpeed();
        return;
    }
    g_CurrentRoom->SetPhysicsWorld(new CPhysicsWorld(scale, WholeGameSpeed()));
    (void)result;
}

KW_BUILTIN(F_physics_world_gravity) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    if (CPhysicsWorld* pw = RequireWorld()) pw->SetGravity(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

KW_BUILTIN(F_physics_world_update_speed) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (CPhysicsWorld* pw = RequireWorld()) pw->updateSpeed = Arg_GetInt32(args, 0);
}

KW_BUILTIN(F_physics_world_update_iterations) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (CPhysicsWorld* pw = RequireWorld()) pw->iterations = Arg_GetInt32(args, 0);
}

KW_BUILTIN(F_physics_pause_enable) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RaiseRuntimeError("physics_pause_enable() %s", kNoWorld);
        return;
    }
    g_CurrentRoom->physicsWorld->paused = Arg_GetBool(args, 0);
}

KW_BUILTIN(F_physics_debug) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    Physics_SetKitAssertions(Arg_GetBool(args, 0));
}


// ---- Bodies ----

constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr uint32_t kNotLive = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING;

// The calling instance's body, or null after the no-body error.
CPhysicsObject* RequireBody(CInstance* self) {
    CPhysicsObject* object = self ? self->physicsBody : nullptr;
    if (!object || !object->body) {
        RaiseRuntimeErrorText(kNoBody);
        return nullptr;
    }
    return object;
}

// The calling instance's body and the world, or null after the first error that applies.
CPhysicsObject* RequireBodyAndWorld(CInstance* self, CPhysicsWorld** world) {
    CPhysicsObject* object = RequireBody(self);
    if (!object) return nullptr;
    *world = g_CurrentRoom ? g_CurrentRoom->physicsWorld : nullptr;
    if (!*world) {
        RaiseRuntimeErrorText(kNoWorld);
        return nullptr;
    }
    return object;
}

// The four force and impulse built-ins: a point scaled to metres and a vector.
template <void (*Apply)(b2Body*, float, float, float, float)>
void PointAndVector(CInstance* self, int argc, RValue* args) {
    KW_ARGS(4);
    CPhysicsWorld* pw = nullptr;
    if (CPhysicsObject* o = RequireBodyAndWorld(self, &pw)) {
        Apply(o->body, Arg_GetFloat(args, 0) * pw->scale, Arg_GetFloat(args, 1) * pw->scale, Arg_GetFloat(args, 2),
              Arg_GetFloat(args, 3));
    }
}

KW_BUILTIN(F_physics_apply_force) { (void)other, (void)result; PointAndVector<PhysicsBody_ApplyForce>(self, argc, args); }
KW_BUILTIN(F_physics_apply_impulse) { (void)other, (void)result; PointAndVector<PhysicsBody_ApplyImpulse>(self, argc, args); }
KW_BUILTIN(F_physics_apply_local_force) {
    (void)other, (void)result;
    PointAndVector<PhysicsBody_ApplyLocalForce>(self, argc, args);
}
KW_BUILTIN(F_physics_apply_local_impulse) {
    (void)other, (void)result;
    PointAndVector<PhysicsBody_ApplyLocalImpulse>(self, argc, args);
}

KW_BUILTIN(F_physics_apply_torque) {
    (void)other, (void)result;
    KW_ARGS(1);
    if (CPhysicsObject* o = RequireBody(self)) PhysicsBody_ApplyTorque(o->body, Arg_GetFloat(args, 0));
}

KW_BUILTIN(F_physics_apply_angular_impulse) {
    (void)other, (void)result;
    KW_ARGS(1);
    CPhysicsWorld* pw = nullptr;
    if (CPhysicsObject* o = RequireBodyAndWorld(self, &pw)) PhysicsBody_ApplyAngularImpulse(o->body, Arg_GetFloat(args, 0));
}

KW_BUILTIN(F_physics_mass_properties) {
    (void)other, (void)result;
    KW_ARGS(4);
    CPhysicsWorld* pw = nullptr;
    if (CPhysicsObject* o = RequireBodyAndWorld(self, &pw)) {
        PhysicsBody_SetMassProperties(o->body, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1) * pw->scale,
                                      Arg_GetFloat(args, 2) * pw->scale, Arg_GetFloat(args, 3));
    }
}

template <float (CPhysicsObject::*Get)(int32_t) const>
void FixtureGetter(RValue& result, CInstance* self, int argc, RValue* args) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    if (CPhysicsObject* o = RequireBody(self)) RValue_AssignReal(&result, double((o->*Get)(Arg_GetInt32(args, 0))));
}
template <void (CPhysicsObject::*Set)(int32_t, float), bool kNonNegative = false>
void FixtureSetter(RValue& result, CInstance* self, int argc, RValue* args) {
    KW_ARGS(2);
    RValue_AssignReal(&result, 0);
    CPhysicsObject* o = RequireBody(self);
    if (!o) return;
    float value = Arg_GetFloat(args, 1);
    if (kNonNegative && value < 0) value = 0;
    (o->*Set)(Arg_GetInt32(args, 0), value);
}

KW_BUILTIN(F_physics_get_density) { (void)other; FixtureGetter<&CPhysicsObject::GetDensity>(result, self, argc, args); }
KW_BUILTIN(F_physics_get_friction) { (void)other; FixtureGetter<&CPhysicsObject::GetFriction>(result, self, argc, args); }
KW_BUILTIN(F_physics_get_restitution) {
    (void)other;
    FixtureGetter<&CPhysicsObject::GetRestitution>(result, self, argc, args);
}
KW_BUILTIN(F_physics_set_density) { (void)other; FixtureSetter<&CPhysicsObject::SetDensity>(result, self, argc, args); }
KW_BUILTIN(F_physics_set_friction) {
    (void)other;
    FixtureSetter<&CPhysicsObject::SetFriction, true>(result, self, argc, args);
}
KW_BUILTIN(F_physics_set_restitution) {
    (void)other;
    FixtureSetter<&CPhysicsObject::SetRestitution>(result, self, argc, args);
}

// Calls f on every live instance the target selects; whether any was visited.
template <typename F>
bool ForEachLiveTarget(int32_t target, CInstance* self, CInstance* other, F&& f) {
    InstanceIterator it;
    bool any = false;
    for (it.Init(target, self, other, false); CInstance* i = it.Current(); it.Next()) {
        if (i->instanceFlags & kNotLive) continue;
        any = true;
        if (!f(i)) break;
    }
    return any;
}

KW_BUILTIN(F_physics_remove_fixture) {
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RaiseRuntimeErrorText("Cannot bind a fixture if no physics world exists for the current room");
        return;
    }
    int32_t id = Arg_GetInt32(args, 1);
    ForEachLiveTarget(Arg_GetInt32(args, 0), self, other, [&](CInstance* i) {
        if (i->physicsBody && i->physicsBody->body) RValue_AssignReal(&result, i->physicsBody->RemoveFixture(id) ? 1 : 0);
        return true;
    });
}

KW_BUILTIN(F_physics_test_overlap) {
    KW_ARGS(4);
    RValue_AssignReal(&result, 0);
    if (!RequireBody(self)) return;
    CPhysicsWorld* pw = RequireWorld();
    if (!pw) return;
    int32_t target = Arg_GetInt32(args, 3);
    if (target == -1) target = self->id;
    float x = Arg_GetFloat(args, 0) * pw->scale, y = Arg_GetFloat(args, 1) * pw->scale;
    float angle = static_cast<float>(Arg_GetFloat(args, 2) * M_PI / 180.0);
    ForEachLiveTarget(target, self, other, [&](CInstance* i) {
        if (!pw->TestOverlap(self, i, x, y, angle)) return true;
        RValue_AssignReal(&result, 1);
        return false;
    });
}

// ---- Fixture definitions ----

constexpr const char* kNoFixture = "The physics fixture does not exist";

CPhysicsFixture* RequireFixture(const RValue* args) {
    CPhysicsFixture* f = CPhysicsFixture_Find(Arg_GetInt32(args, 0));
    if (!f) RaiseRuntimeErrorText(kNoFixture);
    return f;
}

// A definition and the world, for the shape built-ins whose lengths are pixels.
CPhysicsFixture* RequireFixtureAndWorld(const RValue* args, float* scale) {
    CPhysicsFixture* f = RequireFixture(args);
    if (!f) return nullptr;
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RaiseRuntimeErrorText(kNoWorld);
        return nullptr;
    }
    *scale = g_CurrentRoom->physicsWorld->scale;
    return f;
}

KW_BUILTIN(F_physics_fixture_create) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, CPhysicsFixture_Create()->id);
}

KW_BUILTIN(F_physics_fixture_delete) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    CPhysicsFixture_Delete(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_physics_fixture_set_circle_shape) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    float scale = 0;
    if (CPhysicsFixture* f = RequireFixtureAndWorld(args, &scale)) f->SetCircleShape(Arg_GetFloat(args, 1) * scale);
}

KW_BUILTIN(F_physics_fixture_set_box_shape) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    float scale = 0;
    if (CPhysicsFixture* f = RequireFixtureAndWorld(args, &scale))
        f->SetBoxShape(Arg_GetFloat(args, 1) * scale, Arg_GetFloat(args, 2) * scale);
}

KW_BUILTIN(F_physics_fixture_set_edge_shape) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    float scale = 0;
    if (CPhysicsFixture* f = RequireFixtureAndWorld(args, &scale)) {
        f->SetEdgeShape(Arg_GetFloat(args, 1) * scale, Arg_GetFloat(args, 2) * scale, Arg_GetFloat(args, 3) * scale,
                        Arg_GetFloat(args, 4) * scale);
    }
}

KW_BUILTIN(F_physics_fixture_set_polygon_shape) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (CPhysicsFixture* f = RequireFixture(args)) f->SetPolygonShape();
}

KW_BUILTIN(F_physics_fixture_set_chain_shape) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    if (CPhysicsFixture* f = RequireFixture(args)) f->SetChainShape(Arg_GetBool(args, 1));
}

KW_BUILTIN(F_physics_fixture_add_point) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    float scale = 0;
    CPhysicsFixture* f = RequireFixtureAndWorld(args, &scale);
    if (f && !f->AddPoint(Arg_GetFloat(args, 1) * scale, Arg_GetFloat(args, 2) * scale))
        RaiseRuntimeErrorText("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// The material and flag setters: each changes one field of the definition.
template <typename Apply>
void SetOnFixture(int argc, RValue* args, Apply apply) {
    KW_ARGS(2);
    if (CPhysicsFixture* f = RequireFixture(args)) apply(f, args);
}

KW_BUILTIN(F_physics_fixture_set_density) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->density = Arg_GetFloat(a, 1); });
}
KW_BUILTIN(F_physics_fixture_set_restitution) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->restitution = Arg_GetFloat(a, 1); });
}
KW_BUILTIN(F_physics_fixture_set_friction) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->friction = std::max(0.0f, Arg_GetFloat(a, 1)); });
}
KW_BUILTIN(F_physics_fixture_set_collision_group) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->group = static_cast<int16_t>(Arg_GetInt32(a, 1)); });
}
KW_BUILTIN(F_physics_fixture_set_sensor) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->sensor = Arg_GetBool(a, 1); });
}
KW_BUILTIN(F_physics_fixture_set_linear_damping) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->linearDamping = Arg_GetFloat(a, 1); });
}
KW_BUILTIN(F_physics_fixture_set_angular_damping) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->angularDamping = Arg_GetFloat(a, 1); });
}
KW_BUILTIN(F_physics_fixture_set_awake) {
    (void)self, (void)other, (void)result;
    SetOnFixture(argc, args, [](CPhysicsFixture* f, RValue* a) { f->awake = Arg_GetBool(a, 1); });
}
KW_BUILTIN(F_physics_fixture_set_kinematic) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (CPhysicsFixture* f = RequireFixture(args)) f->kinematic = true;
}

KW_BUILTIN(F_physics_fixture_bind) {
    (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    RValue_AssignReal(&result, Physics_BindFixture(self, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), 0, 0));
}

KW_BUILTIN(F_physics_fixture_bind_ext) {
    (void)other;
    KW_ARGS(4);
    RValue_AssignReal(&result, -1);
    RValue_AssignReal(&result, Physics_BindFixture(self, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                                   Arg_GetFloat(args, 2), Arg_GetFloat(args, 3)));
}


// ---- Joints ----

constexpr const char* kNoJoint = "A joint does not exist";

b2Body* BodyOf(const CInstance* instance) {
    return instance && instance->physicsBody ? instance->physicsBody->body : nullptr;
}

// The two instances of a joint creator (its first two arguments) and their bodies, or false
// after the first error.
bool JointBodies(const char* name, CInstance* self, CInstance* other, const RValue* args, b2Body** a, b2Body** b) {
    int32_t first = Arg_GetInt32(args, 0), second = Arg_GetInt32(args, 1);
    CInstance* ia = Physics_FindInstance(first, self, other);
    if (!ia) {
        RaiseRuntimeError("Unable to find instance: %d", first);
        return false;
    }
    CInstance* ib = Physics_FindInstance(second, self, other);
    if (!ib) {
        RaiseRuntimeError("Unable to find instance: %d", second);
        return false;
    }
    *a = BodyOf(ia), *b = BodyOf(ib);
    if (!*a || !*b) {
        if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) RaiseRuntimeErrorText(kNoWorld);
        else RaiseRuntimeError("%s: An instance does not have an associated physics representation", name);
        return false;
    }
    return true;
}

// Runs a joint creator once its bodies and the world are there; the result is its id, else -1.
template <typename Create>
void CreateJoint(const char* name, RValue& result, CInstance* self, CInstance* other, const RValue* args,
                 Create create) {
    RValue_AssignReal(&result, -1);
    b2Body *a = nullptr, *b = nullptr;
    if (!JointBodies(name, self, other, args, &a, &b)) return;
    CPhysicsWorld* pw = g_CurrentRoom ? g_CurrentRoom->physicsWorld : nullptr;
    if (!pw) {
        RaiseRuntimeErrorText(kNoWorld);
        return;
    }
    RValue_AssignReal(&result, create(pw, a, b, pw->scale));
}

float Radians(float degrees) { return static_cast<float>(degrees * M_PI / 180.0); }

KW_BUILTIN(F_physics_joint_distance_create) {
    KW_ARGS(7);
    CreateJoint("physics_joint_distance_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreateDistanceJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                                   Arg_GetFloat(args, 4) * s, Arg_GetFloat(args, 5) * s,
                                                   Arg_GetBool(args, 6));
                });
}

KW_BUILTIN(F_physics_joint_rope_create) {
    KW_ARGS(8);
    CreateJoint("physics_joint_rope_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreateRopeJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                               Arg_GetFloat(args, 4) * s, Arg_GetFloat(args, 5) * s,
                                               Arg_GetFloat(args, 6) * s, Arg_GetBool(args, 7));
                });
}

KW_BUILTIN(F_physics_joint_revolute_create) {
    KW_ARGS(11);
    CreateJoint("physics_joint_revolute_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreateRevoluteJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                                   Radians(Arg_GetFloat(args, 4)), Radians(Arg_GetFloat(args, 5)),
                                                   Arg_GetBool(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                                                   Arg_GetBool(args, 9), Arg_GetBool(args, 10));
                });
}

KW_BUILTIN(F_physics_joint_prismatic_create) {
    KW_ARGS(13);
    CreateJoint("physics_joint_prismatic_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreatePrismaticJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                                    Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                                    Arg_GetFloat(args, 6) * s, Arg_GetFloat(args, 7) * s,
                                                    Arg_GetBool(args, 8), Arg_GetFloat(args, 9), Arg_GetFloat(args, 10),
                                                    Arg_GetBool(args, 11), Arg_GetBool(args, 12));
                });
}

KW_BUILTIN(F_physics_joint_pulley_create) {
    KW_ARGS(12);
    CreateJoint("physics_joint_pulley_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreatePulleyJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                                 Arg_GetFloat(args, 4) * s, Arg_GetFloat(args, 5) * s,
                                                 Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                                                 Arg_GetFloat(args, 9), Arg_GetFloat(args, 10), Arg_GetBool(args, 11));
                });
}

KW_BUILTIN(F_physics_joint_wheel_create) {
    KW_ARGS(12);
    CreateJoint("physics_joint_wheel_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreateWheelJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                                Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetBool(args, 6),
                                                Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetFloat(args, 9),
                                                Arg_GetFloat(args, 10), Arg_GetBool(args, 11));
                });
}

KW_BUILTIN(F_physics_joint_gear_create) {
    KW_ARGS(5);
    RValue_AssignReal(&result, -1);
    b2Body *a = nullptr, *b = nullptr;
    if (!JointBodies("physics_joint_gear_create", self, other, args, &a, &b)) return;
    PhysicsJoint* j1 = PhysicsJoint_Find(Arg_GetInt32(args, 2));
    PhysicsJoint* j2 = PhysicsJoint_Find(Arg_GetInt32(args, 3));
    CPhysicsWorld* pw = g_CurrentRoom ? g_CurrentRoom->physicsWorld : nullptr;
    // A gear cannot reach into another room's world.
    if (!j1 || !j2 || (pw && (j1->world != pw || j2->world != pw))) {
        RaiseRuntimeErrorText(kNoJoint);
        return;
    }
    if (!pw) {
        RaiseRuntimeErrorText(kNoWorld);
        return;
    }
    RValue_AssignReal(&result, pw->CreateGearJoint(a, b, j1, j2, Arg_GetFloat(args, 4)));
}

KW_BUILTIN(F_physics_joint_weld_create) {
    KW_ARGS(8);
    CreateJoint("physics_joint_weld_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreateWeldJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                               -Radians(Arg_GetFloat(args, 4)), Arg_GetFloat(args, 5),
                                               Arg_GetFloat(args, 6), Arg_GetBool(args, 7));
                });
}

KW_BUILTIN(F_physics_joint_friction_create) {
    KW_ARGS(7);
    CreateJoint("physics_joint_friction_create", result, self, other, args,
                [&](CPhysicsWorld* pw, b2Body* a, b2Body* b, float s) {
                    return pw->CreateFrictionJoint(a, b, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                                   Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetBool(args, 6));
                });
}

PhysicsJoint* RequireJoint(const RValue* args) {
    PhysicsJoint* joint = PhysicsJoint_Find(Arg_GetInt32(args, 0));
    if (!joint) RaiseRuntimeErrorText(kNoJoint);
    return joint;
}

KW_BUILTIN(F_physics_joint_enable_motor) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    if (PhysicsJoint* joint = RequireJoint(args)) joint->EnableMotor(Arg_GetBool(args, 1));
}

KW_BUILTIN(F_physics_joint_get_value) {
    (void)self, (void)other;
    KW_ARGS(2);
    if (PhysicsJoint* joint = RequireJoint(args)) RValue_AssignReal(&result, joint->GetValue(Arg_GetInt32(args, 1)));
}

KW_BUILTIN(F_physics_joint_set_value) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    if (PhysicsJoint* joint = RequireJoint(args)) joint->SetValue(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
}

KW_BUILTIN(F_physics_joint_delete) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RaiseRuntimeErrorText(kNoWorld);
        return;
    }
    g_CurrentRoom->physicsWorld->DeleteJoint(Arg_GetInt32(args, 0));
}


// ---- Particles ----

// The current room's world, or null after "<prefix> The current room does not have a physics
// world representation" (each particle built-in names itself, or a neighbour, as its prefix).
CPhysicsWorld* ParticleWorld(const char* prefix) {
    CPhysicsWorld* pw = g_CurrentRoom ? g_CurrentRoom->physicsWorld : nullptr;
    if (!pw) RaiseRuntimeError("%s %s", prefix, kNoWorld);
    return pw;
}

// Built-ins that act on the world with their arguments and return nothing.
#define KW_PARTICLE_ACTION(name, count, prefix, body)                                                   \
    KW_BUILTIN(F_##name) {                                                                             \
        (void)self, (void)other, (void)result;                                                         \
        KW_ARGS((count > 0 ? count : 1));                                                              \
        if (CPhysicsWorld* pw = ParticleWorld(prefix)) body;                                           \
    }
// Built-ins that answer a number, -1 when there is no world.
#define KW_PARTICLE_QUERY(name, count, prefix, expression)                                              \
    KW_BUILTIN(F_##name) {                                                                             \
        (void)self, (void)other;                                                                       \
        KW_ARGS((count > 0 ? count : 1));                                                              \
        RValue_AssignReal(&result, -1);                                                                \
        if (CPhysicsWorld* pw = ParticleWorld(prefix)) RValue_AssignReal(&result, double(expression)); \
    }

// The buffer of argument i, or null after "Illegal Buffer Index".
IBuffer* ParticleBuffer(const RValue* args, int32_t i) {
    int32_t slots = g_BufferSlots.load(std::memory_order_acquire);
    int32_t id = Arg_GetRefIndex(args, i, REFTAG_BUFFER, slots, nullptr, false, false);
    IBuffer* buffer = id >= 0 && id < slots ? GetBufferByIndex(id) : nullptr;
    if (!buffer) RaiseRuntimeErrorText("Illegal Buffer Index");
    return buffer;
}

constexpr int32_t kSpriteTag = 0x1000001;
// A sprite index; one without a sprite draws nothing.
int32_t ParticleSprite(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, nullptr, true, false);
}

KW_PARTICLE_QUERY(physics_particle_create, 8, "physics_particle_create()",
                  pw->CreateParticle(Arg_GetUInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                     Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetInt32(args, 5),
                                     Arg_GetFloat(args, 6), Arg_GetInt32(args, 7)))
KW_PARTICLE_ACTION(physics_particle_delete, 1, "physics_particle_delete()", pw->DeleteParticle(Arg_GetInt32(args, 0)))
KW_PARTICLE_ACTION(physics_particle_delete_region_circle, 3, "physics_particle_delete_region_circle()",
                   pw->DeleteParticlesInCircle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2)))
KW_PARTICLE_ACTION(physics_particle_delete_region_box, 4, "physics_particle_delete_region_box()",
                   pw->DeleteParticlesInBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                            Arg_GetFloat(args, 3)))

KW_BUILTIN(F_physics_particle_delete_region_poly) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    CPhysicsWorld* pw = ParticleWorld("physics_particle_delete_region_poly()");
    if (!pw) return;
    CDS_List* list = GetDsList(Arg_GetInt32(args, 0));
    if (!list || list->Size() == 0) return;
    // Pairs of items; a last odd item is ignored.
    std::vector<float> points(size_t(list->Size() / 2) * 2);
    for (size_t k = 0; k < points.size(); ++k) points[k] = float(RValue_AsReal(list->GetItem(int32_t(k))));
    pw->DeleteParticlesInPolygon(points.data(), int32_t(points.size() / 2));
}

KW_PARTICLE_ACTION(physics_particle_set_flags, 2, "physics_particle_group_delete()",
                   pw->SetParticleFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1)))
KW_PARTICLE_ACTION(physics_particle_set_category_flags, 2, "physics_particle_group_delete()",
                   pw->SetCategoryParticleFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1)))
KW_PARTICLE_ACTION(physics_particle_draw, 4, "physics_particles_draw()",
                   pw->DrawParticles(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), ParticleSprite(args, 2),
                                     Arg_GetInt32(args, 3)))
KW_PARTICLE_ACTION(physics_particle_draw_ext, 9, "physics_particles_draw()",
                   pw->DrawParticlesExt(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), ParticleSprite(args, 2),
                                        Arg_GetInt32(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                        Radians(Arg_GetFloat(args, 6)), Arg_GetInt32(args, 7), Arg_GetFloat(args, 8)))
KW_PARTICLE_QUERY(physics_particle_count, 0, "physics_particle_count()", pw->Particles()->Count())

// The data built-ins always answer -1.
KW_BUILTIN(F_physics_particle_get_data) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    CPhysicsWorld* pw = ParticleWorld("physics_particle_data()");
    if (IBuffer* buffer = pw ? ParticleBuffer(args, 0) : nullptr) pw->GetParticleData(buffer, Arg_GetUInt32(args, 1));
}
KW_BUILTIN(F_physics_particle_get_data_particle) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    CPhysicsWorld* pw = ParticleWorld("physics_particle_get_data_particle()");
    if (IBuffer* buffer = pw ? ParticleBuffer(args, 1) : nullptr)
        pw->GetParticleDataOne(Arg_GetInt32(args, 0), buffer, Arg_GetUInt32(args, 2));
}

KW_PARTICLE_ACTION(physics_particle_group_begin, 12, "physics_particle_group_begin()",
                   pw->BeginParticleGroup(Arg_GetUInt32(args, 0), Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2),
                                          Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                          Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetInt32(args, 8),
                                          Arg_GetFloat(args, 9), Arg_GetFloat(args, 10), Arg_GetInt32(args, 11)))
KW_PARTICLE_ACTION(physics_particle_group_circle, 1, "physics_particle_group_circle()",
                   pw->SetParticleGroupCircle(Arg_GetFloat(args, 0)))
KW_PARTICLE_ACTION(physics_particle_group_box, 2, "physics_particle_group_box()",
                   pw->SetParticleGroupBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)))
KW_PARTICLE_ACTION(physics_particle_group_polygon, 0, "physics_particle_group_polygon()", pw->SetParticleGroupPolygon())
KW_PARTICLE_ACTION(physics_particle_group_add_point, 2, "physics_particle_group_add_point()",
                   pw->AddParticleGroupPoint(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)))
KW_PARTICLE_QUERY(physics_particle_group_end, 0, "physics_particle_group_end()", pw->EndParticleGroup())
KW_PARTICLE_ACTION(physics_particle_group_join, 2, "physics_particle_group_join()",
                   pw->JoinParticleGroups(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)))
KW_PARTICLE_ACTION(physics_particle_group_delete, 1, "physics_particle_group_delete()",
                   pw->DeleteParticleGroup(Arg_GetInt32(args, 0)))
KW_PARTICLE_QUERY(physics_particle_group_count, 1, "physics_particle_group_count()",
                  pw->GetParticleGroupCount(Arg_GetInt32(args, 0)))

KW_BUILTIN(F_physics_particle_group_get_data) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    CPhysicsWorld* pw = ParticleWorld("physics_particle_group_get_data()");
    if (IBuffer* buffer = pw ? ParticleBuffer(args, 1) : nullptr)
        pw->GetParticleGroupData(Arg_GetInt32(args, 0), buffer, Arg_GetUInt32(args, 2));
}

#define KW_GROUP_QUERY(name, prefix, method) \
    KW_PARTICLE_QUERY(name, 1, prefix, pw->method(Arg_GetInt32(args, 0)))
KW_GROUP_QUERY(physics_particle_group_get_mass, "physics_particle_group_get_mass()", GetParticleGroupMass)
KW_GROUP_QUERY(physics_particle_group_get_inertia, "physics_particle_group_get_inertia()", GetParticleGroupInertia)
KW_GROUP_QUERY(physics_particle_group_get_centre_x, "physics_particle_group_get_centre_x()", GetParticleGroupCentreX)
KW_GROUP_QUERY(physics_particle_group_get_centre_y, "physics_particle_group_get_centre_y()", GetParticleGroupCentreY)
KW_GROUP_QUERY(physics_particle_group_get_vel_x, "physics_particle_group_get_vel_x()", GetParticleGroupVelocityX)
KW_GROUP_QUERY(physics_particle_group_get_vel_y, "physics_particle_group_get_vel_y()", GetParticleGroupVelocityY)
KW_GROUP_QUERY(physics_particle_group_get_ang_vel, "physics_particle_group_get_x()", GetParticleGroupAngularVelocity)
KW_GROUP_QUERY(physics_particle_group_get_x, "physics_particle_group_get_x()", GetParticleGroupX)
KW_GROUP_QUERY(physics_particle_group_get_y, "physics_particle_group_get_y()", GetParticleGroupY)
KW_GROUP_QUERY(physics_particle_group_get_angle, "physics_particle_group_get_angle()", GetParticleGroupAngle)
KW_GROUP_QUERY(physics_particle_get_group_flags, "physics_particle_create()", GetParticleGroupFlags)
#undef KW_GROUP_QUERY
KW_PARTICLE_ACTION(physics_particle_set_group_flags, 2, "physics_particle_group_delete()",
                   pw->SetParticleGroupFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1)))

// The particle system's settings; the radius is in pixels.
KW_PARTICLE_QUERY(physics_particle_get_max_count, 0, "physics_particle_max_count()", pw->Particles()->maxCount)
KW_PARTICLE_QUERY(physics_particle_get_radius, 0, "physics_particle_radius()", pw->Particles()->radius / pw->scale)
KW_PARTICLE_QUERY(physics_particle_get_density, 0, "physics_particle_density()", pw->Particles()->density)
KW_PARTICLE_QUERY(physics_particle_get_damping, 0, "physics_particle_damping()", pw->Particles()->damping)
KW_PARTICLE_QUERY(physics_particle_get_gravity_scale, 0, "physics_particle_gravity_scale()",
                  pw->Particles()->gravityScale)
KW_PARTICLE_ACTION(physics_particle_set_max_count, 1, "physics_particle_set_max_count()",
                   pw->Particles()->maxCount = Arg_GetInt32(args, 0))
KW_PARTICLE_ACTION(physics_particle_set_radius, 1, "physics_particle_set_radius()",
                   pw->Particles()->radius = Arg_GetFloat(args, 0) * pw->scale)
KW_PARTICLE_ACTION(physics_particle_set_density, 1, "physics_particle_set_radius()",
                   pw->Particles()->density = Arg_GetFloat(args, 0))
KW_PARTICLE_ACTION(physics_particle_set_damping, 1, "physics_particle_set_damping()",
                   pw->Particles()->damping = Arg_GetFloat(args, 0))
KW_PARTICLE_ACTION(physics_particle_set_gravity_scale, 1, "physics_particle_set_gravity_scale()",
                   pw->Particles()->gravityScale = Arg_GetFloat(args, 0))
#undef KW_PARTICLE_ACTION
#undef KW_PARTICLE_QUERY


// ---- Debug drawing and raycasts ----

KW_BUILTIN(F_physics_world_draw_debug) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RaiseRuntimeErrorText(kNoWorld);
        return;
    }
    g_CurrentRoom->physicsWorld->DrawDebug(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_physics_draw_debug) {
    (void)other, (void)result, (void)argc, (void)args;
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RaiseRuntimeErrorText(kNoWorld);
        return;
    }
    if (self && self->physicsBody && self->physicsBody->body)
        PhysicsBody_DrawDebug(self->physicsBody->body, 1.0f / g_CurrentRoom->physicsWorld->scale);
}

KW_BUILTIN(F_physics_raycast) {
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RaiseRuntimeError("physics_raycast() %s", kNoWorld);
        return;
    }
    if (argc < 5) {
        RaiseRuntimeErrorText("physics_raycast() :: must have at least 5 parameters");
        return;
    }
    CPhysicsWorld* pw = g_CurrentRoom->physicsWorld;
    double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1), x2 = Arg_GetReal(args, 2), y2 = Arg_GetReal(args, 3);
    bool all = argc > 5 && RValue_Kind(&args[5]) != VALUE_UNDEFINED && Arg_GetBool(args, 5);
    double maxFraction = argc > 6 && RValue_Kind(&args[6]) != VALUE_UNDEFINED ? Arg_GetReal(args, 6) : 1.0;
    std::vector<int32_t> targets;
    if (RValue_Kind(&args[4]) == VALUE_ARRAY) {
        RValueArray* array = Arg_GetArray(args, 4, false);
        for (int32_t k = 0, n = array ? array->length : 0; k < n; ++k) targets.push_back(Arg_GetInt32(array->items, k));
    } else {
        targets.push_back(Arg_GetInt32(args, 4));
    }
    float s = pw->scale;
    float bestFraction = 2, bestX = 0, bestY = 0;
    int32_t bestId = -1;
    for (int32_t target : targets) {
        InstanceIterator it;
        for (it.Init(target, self, other, false); CInstance* i = it.Current(); it.Next()) {
            constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING;
            if ((i->instanceFlags & kGone) == kGone || !i->physicsBody || !i->physicsBody->body) continue;
            float nx = 0, ny = 0, fraction = 0;
            if (!PhysicsBody_RayCast(i->physicsBody->body, float(x1 * s), float(y1 * s), float(x2 * s), float(y2 * s),
                                     float(maxFraction), &nx, &ny, &fraction))
                continue;
            if (!(fraction < bestFraction)) continue;
            if (all) {
                Physics_AddRaycastResult(result, self, other, x1, y1, x2, y2, nx, ny, fraction, i->id);
            } else {
                bestFraction = fraction, bestX = nx, bestY = ny, bestId = i->id;
            }
        }
    }
    if (!all && bestId != -1) Physics_AddRaycastResult(result, self, other, x1, y1, x2, y2, bestX, bestY, bestFraction, bestId);
}
} // namespace

void Physics_AddRaycastResult(RValue& result, CInstance* self, CInstance* other, double x1, double y1, double x2,
                              double y2, float normalX, float normalY, float fraction, int32_t instanceId) {
    (void)other;
    RValue hit;
    hit.flags = 0;
    RValue_InitUndefined(&hit);
    RValue_NewPlainStruct(&hit);
    InitStructObject(&hit);
    auto member = [&](const char* name, double value) {
        RValue* slot = VXObjectBase_GetOrAddNamedMember(hit.obj, name);
        RValue_InitReal(slot, value);
    };
    member("normalX", normalX);
    member("normalY", normalY);
    member("hitpointX", x1 + (x2 - x1) * fraction);
    member("hitpointY", y1 + (y2 - y1) * fraction);
    member("fraction", fraction);
    RValue_InitInt32(VXObjectBase_GetOrAddNamedMember(hit.obj, "instance"), instanceId);
    int32_t index = RValue_Kind(&result) == VALUE_ARRAY && result.arr ? result.arr->length : 0;
    RValue_WriteIndexed(&result, &hit, self, index);
    RValue_Release(&hit);
}

int32_t Physics_BindFixture(CInstance* self, int32_t fixtureId, int32_t target, float offsetX, float offsetY) {
    CPhysicsFixture* def = CPhysicsFixture_Find(fixtureId);
    if (!def) {
        RaiseRuntimeErrorText(kNoFixture);
        return -1;
    }
    CPhysicsWorld* pw = g_CurrentRoom ? g_CurrentRoom->physicsWorld : nullptr;
    if (!pw) {
        RaiseRuntimeErrorText("Cannot bind a fixture if no physics world exists for the current room");
        return -1;
    }
    int32_t last = -1;
    ForEachLiveTarget(target, self, self, [&](CInstance* i) {
        last = pw->CreateBody(def, i, offsetX, offsetY, false);
        return true;
    });
    return last;
}

void Physics_RegisterFunctions() {
    Function_Add("physics_world_create", F_physics_world_create, 1, false);
    Function_Add("physics_world_gravity", F_physics_world_gravity, 2, false);
    Function_Add("physics_world_update_speed", F_physics_world_update_speed, 1, false);
    Function_Add("physics_world_update_iterations", F_physics_world_update_iterations, 1, false);
    Function_Add("physics_world_draw_debug", F_physics_world_draw_debug, 1, false);
    Function_Add("physics_pause_enable", F_physics_pause_enable, 1, false);
    Function_Add("physics_fixture_create", F_physics_fixture_create, 0, false);
    Function_Add("physics_fixture_set_kinematic", F_physics_fixture_set_kinematic, 1, false);
    Function_Add("physics_fixture_set_awake", F_physics_fixture_set_awake, 2, false);
    Function_Add("physics_fixture_set_density", F_physics_fixture_set_density, 2, false);
    Function_Add("physics_fixture_set_restitution", F_physics_fixture_set_restitution, 2, false);
    Function_Add("physics_fixture_set_friction", F_physics_fixture_set_friction, 2, false);
    Function_Add("physics_fixture_set_collision_group", F_physics_fixture_set_collision_group, 2, false);
    Function_Add("physics_fixture_set_sensor", F_physics_fixture_set_sensor, 2, false);
    Function_Add("physics_fixture_set_linear_damping", F_physics_fixture_set_linear_damping, 2, false);
    Function_Add("physics_fixture_set_angular_damping", F_physics_fixture_set_angular_damping, 2, false);
    Function_Add("physics_fixture_set_circle_shape", F_physics_fixture_set_circle_shape, 2, false);
    Function_Add("physics_fixture_set_box_shape", F_physics_fixture_set_box_shape, 3, false);
    Function_Add("physics_fixture_set_edge_shape", F_physics_fixture_set_edge_shape, 5, false);
    Function_Add("physics_fixture_set_polygon_shape", F_physics_fixture_set_polygon_shape, 1, false);
    Function_Add("physics_fixture_set_chain_shape", F_physics_fixture_set_chain_shape, 2, false);
    Function_Add("physics_fixture_add_point", F_physics_fixture_add_point, 3, false);
    Function_Add("physics_fixture_bind", F_physics_fixture_bind, 2, false);
    Function_Add("physics_fixture_bind_ext", F_physics_fixture_bind_ext, 4, false);
    Function_Add("physics_fixture_delete", F_physics_fixture_delete, 1, false);
    Function_Add("physics_apply_force", F_physics_apply_force, 4, false);
    Function_Add("physics_apply_impulse", F_physics_apply_impulse, 4, false);
    Function_Add("physics_apply_angular_impulse", F_physics_apply_angular_impulse, 1, false);
    Function_Add("physics_apply_local_force", F_physics_apply_local_force, 4, false);
    Function_Add("physics_apply_local_impulse", F_physics_apply_local_impulse, 4, false);
    Function_Add("physics_apply_torque", F_physics_apply_torque, 1, false);
    Function_Add("physics_mass_properties", F_physics_mass_properties, 4, false);
    Function_Add("physics_draw_debug", F_physics_draw_debug, 0, false);
    Function_Add("physics_test_overlap", F_physics_test_overlap, 4, false);
    Function_Add("physics_remove_fixture", F_physics_remove_fixture, 2, false);
    Function_Add("physics_get_friction", F_physics_get_friction, 1, false);
    Function_Add("physics_get_density", F_physics_get_density, 1, false);
    Function_Add("physics_get_restitution", F_physics_get_restitution, 1, false);
    Function_Add("physics_set_friction", F_physics_set_friction, 2, false);
    Function_Add("physics_set_density", F_physics_set_density, 2, false);
    Function_Add("physics_set_restitution", F_physics_set_restitution, 2, false);
    Function_Add("physics_joint_distance_create", F_physics_joint_distance_create, 7, false);
    Function_Add("physics_joint_rope_create", F_physics_joint_rope_create, 8, false);
    Function_Add("physics_joint_revolute_create", F_physics_joint_revolute_create, 11, false);
    Function_Add("physics_joint_prismatic_create", F_physics_joint_prismatic_create, 13, false);
    Function_Add("physics_joint_pulley_create", F_physics_joint_pulley_create, 12, false);
    Function_Add("physics_joint_wheel_create", F_physics_joint_wheel_create, 12, false);
    Function_Add("physics_joint_gear_create", F_physics_joint_gear_create, 5, false);
    Function_Add("physics_joint_weld_create", F_physics_joint_weld_create, 8, false);
    Function_Add("physics_joint_friction_create", F_physics_joint_friction_create, 7, false);
    Function_Add("physics_joint_enable_motor", F_physics_joint_enable_motor, 2, false);
    Function_Add("physics_joint_get_value", F_physics_joint_get_value, 2, false);
    Function_Add("physics_joint_set_value", F_physics_joint_set_value, 3, false);
    Function_Add("physics_joint_delete", F_physics_joint_delete, 1, false);
    Function_Add("physics_particle_create", F_physics_particle_create, 8, false);
    Function_Add("physics_particle_delete", F_physics_particle_delete, 1, false);
    Function_Add("physics_particle_delete_region_circle", F_physics_particle_delete_region_circle, 3, false);
    Function_Add("physics_particle_delete_region_box", F_physics_particle_delete_region_box, 4, false);
    Function_Add("physics_particle_delete_region_poly", F_physics_particle_delete_region_poly, 1, false);
    Function_Add("physics_particle_set_flags", F_physics_particle_set_flags, 2, false);
    Function_Add("physics_particle_set_category_flags", F_physics_particle_set_category_flags, 2, false);
    Function_Add("physics_particle_draw", F_physics_particle_draw, 4, false);
    Function_Add("physics_particle_draw_ext", F_physics_particle_draw_ext, 9, false);
    Function_Add("physics_particle_count", F_physics_particle_count, 0, false);
    Function_Add("physics_particle_get_data", F_physics_particle_get_data, 2, false);
    Function_Add("physics_particle_get_data_particle", F_physics_particle_get_data_particle, 2, false);
    Function_Add("physics_particle_group_begin", F_physics_particle_group_begin, 12, false);
    Function_Add("physics_particle_group_circle", F_physics_particle_group_circle, 2, false);
    Function_Add("physics_particle_group_box", F_physics_particle_group_box, 3, false);
    Function_Add("physics_particle_group_polygon", F_physics_particle_group_polygon, 1, false);
    Function_Add("physics_particle_group_add_point", F_physics_particle_group_add_point, 3, false);
    Function_Add("physics_particle_group_end", F_physics_particle_group_end, 0, false);
    Function_Add("physics_particle_group_join", F_physics_particle_group_join, 2, false);
    Function_Add("physics_particle_group_delete", F_physics_particle_group_delete, 1, false);
    Function_Add("physics_particle_group_count", F_physics_particle_group_count, 1, false);
    Function_Add("physics_particle_group_get_data", F_physics_particle_group_get_data, 3, false);
    Function_Add("physics_particle_group_get_mass", F_physics_particle_group_get_mass, 1, false);
    Function_Add("physics_particle_group_get_inertia", F_physics_particle_group_get_inertia, 1, false);
    Function_Add("physics_particle_group_get_centre_x", F_physics_particle_group_get_centre_x, 1, false);
    Function_Add("physics_particle_group_get_centre_y", F_physics_particle_group_get_centre_y, 1, false);
    Function_Add("physics_particle_group_get_vel_x", F_physics_particle_group_get_vel_x, 1, false);
    Function_Add("physics_particle_group_get_vel_y", F_physics_particle_group_get_vel_y, 1, false);
    Function_Add("physics_particle_group_get_ang_vel", F_physics_particle_group_get_ang_vel, 1, false);
    Function_Add("physics_particle_group_get_x", F_physics_particle_group_get_x, 1, false);
    Function_Add("physics_particle_group_get_y", F_physics_particle_group_get_y, 1, false);
    Function_Add("physics_particle_group_get_angle", F_physics_particle_group_get_angle, 1, false);
    Function_Add("physics_particle_set_group_flags", F_physics_particle_set_group_flags, 2, false);
    Function_Add("physics_particle_get_group_flags", F_physics_particle_get_group_flags, 1, false);
    Function_Add("physics_particle_get_max_count", F_physics_particle_get_max_count, 0, false);
    Function_Add("physics_particle_get_radius", F_physics_particle_get_radius, 0, false);
    Function_Add("physics_particle_get_density", F_physics_particle_get_density, 0, false);
    Function_Add("physics_particle_get_damping", F_physics_particle_get_damping, 0, false);
    Function_Add("physics_particle_get_gravity_scale", F_physics_particle_get_gravity_scale, 0, false);
    Function_Add("physics_particle_set_max_count", F_physics_particle_set_max_count, 1, false);
    Function_Add("physics_particle_set_radius", F_physics_particle_set_radius, 1, false);
    Function_Add("physics_particle_set_density", F_physics_particle_set_density, 1, false);
    Function_Add("physics_particle_set_damping", F_physics_particle_set_damping, 1, false);
    Function_Add("physics_particle_set_gravity_scale", F_physics_particle_set_gravity_scale, 1, false);
    Function_Add("physics_raycast", F_physics_raycast, 5, false);
    Function_Add("physics_debug", F_physics_debug, 1, false);
}

void InitFunctions_Physics() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("physics_world_create", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Physics_RegisterFunctions();
}
