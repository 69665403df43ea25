#include "Files/Variable/Variable_BuiltIn.h"

#include <box2d/b2_body.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Misc_Date.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Support/Support_Various.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Win32/Win32_Paths.h"

double g_Score = 0;
double g_Lives = -1;
double g_Health = 100;
bool g_ShowScore = true, g_ShowLives = false, g_ShowHealth = false, g_ShowScoreSet = false;
RValueString* g_CaptionScore = nullptr;
RValueString* g_CaptionLives = nullptr;
RValueString* g_CaptionHealth = nullptr;
int32_t g_TransitionKind = 0;
int32_t g_CursorSprite = -1;
int64_t g_FontTexturePageSize = 2048;
bool g_ArgumentRelative = false;

namespace {

constexpr int32_t kTagSprite = 0x1000001;
constexpr int32_t kTagRoom = 0x1000003;
constexpr int32_t kTagPath = 0x1000004;
constexpr int32_t kTagTimeline = 0x1000007;
constexpr int32_t kTagDsMap = 0x2000002;
constexpr int32_t kTagSurface = 0x8000004;
constexpr int32_t kTagLayer = 0x8000006;

std::vector<CInstance*> g_DepthChanged;

// --- Conversions of the common rules ---------------------------------------------------------

void SetReal(RValue* out, double d) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitReal(out, d);
}
void SetRef(RValue* out, int32_t tag, int32_t index) {
    RValue_Release(out);
    out->flags = 0;
    out->v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
    out->kind = VALUE_REF;
}
void SetUndefined(RValue* out) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitUndefined(out);
}
double Real(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }
double Rounded(const RValue* v) { return std::nearbyint(Real(v)); }
int32_t RoundedInt(const RValue* v) { return static_cast<int32_t>(Rounded(v)); }
// visible, solid, persistent: narrowed to single precision, rounded, true unless 0.
bool FlagNarrowed(const RValue* v) { return std::nearbyint(static_cast<float>(Real(v))) != 0.0f; }
// show_*, room_persistent, view_*, timeline_*: rounded, true from 1.
bool FlagRounded(const RValue* v) { return Rounded(v) >= 1.0; }
// Array variables take element 0 outside their range.
int32_t Element(int32_t index, int32_t count) { return static_cast<uint32_t>(index) < static_cast<uint32_t>(count) ? index : 0; }

bool IsInstance(CInstance* self) {
    return self && reinterpret_cast<VXObjectBase*>(self)->m_objectKind == OBJECT_KIND_INSTANCE;
}
void SetFlag(CInstance* self, uint32_t flag, bool on) {
    if (on) self->instanceFlags |= flag;
    else self->instanceFlags &= ~flag;
}
bool HasFlag(const CInstance* self, uint32_t flag) { return (self->instanceFlags & flag) != 0; }

// --- Instance variables ----------------------------------------------------------------------

#define KW_GETTER(name) bool name(CInstance* self, int32_t index, RValue* out)
#define KW_SETTER(name) bool name(CInstance* self, int32_t index, RValue* value)
#define KW_UNUSED (void)index; (void)self

#define KW_FIELD_VARIABLE(var)                                                              \
    KW_GETTER(Get_##var) {                                                                  \
        (void)index;                                                                        \
        SetReal(out, self->var);                                                            \
        return true;                                                                        \
    }                                                                                       \
    KW_SETTER(Set_##var) {                                                                  \
        (void)index;                                                                        \
        self->var = static_cast<decltype(self->var)>(Real(value));                          \
        return true;                                                                        \
    }
KW_FIELD_VARIABLE(xprevious)
KW_FIELD_VARIABLE(yprevious)
KW_FIELD_VARIABLE(xstart)
KW_FIELD_VARIABLE(ystart)
KW_FIELD_VARIABLE(friction)
KW_FIELD_VARIABLE(gravity)
KW_FIELD_VARIABLE(gravity_direction)
KW_FIELD_VARIABLE(image_speed)

#define KW_FIELD_GETTER(var)                                                                \
    KW_GETTER(Get_##var) {                                                                  \
        (void)index;                                                                        \
        SetReal(out, self->var);                                                            \
        return true;                                                                        \
    }
KW_FIELD_GETTER(x)
KW_FIELD_GETTER(y)
KW_FIELD_GETTER(hspeed)
KW_FIELD_GETTER(vspeed)
KW_FIELD_GETTER(direction)
KW_FIELD_GETTER(speed)
KW_FIELD_GETTER(depth)
KW_FIELD_GETTER(image_xscale)
KW_FIELD_GETTER(image_yscale)
KW_FIELD_GETTER(image_angle)

KW_SETTER(Set_x) { KW_UNUSED; self->SetPosition(static_cast<float>(Real(value)), self->y); return true; }
KW_SETTER(Set_y) { KW_UNUSED; self->SetPosition(self->x, static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_hspeed) { KW_UNUSED; self->SetHSpeed(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_vspeed) { KW_UNUSED; self->SetVSpeed(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_speed) { KW_UNUSED; self->SetSpeed(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_direction) { KW_UNUSED; self->SetDirection(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_image_xscale) { KW_UNUSED; self->SetImageXScale(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_image_yscale) { KW_UNUSED; self->SetImageYScale(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_image_angle) { KW_UNUSED; self->SetImageAngle(static_cast<float>(Real(value))); return true; }

KW_GETTER(Get_alarm) { SetReal(out, self->GetAlarm(Element(index, INSTANCE_ALARM_COUNT))); return true; }
KW_SETTER(Set_alarm) {
    self->SetAlarm(Element(index, INSTANCE_ALARM_COUNT), static_cast<int32_t>(std::trunc(Real(value))));
    return true;
}

int32_t CollisionSpace(const CInstance* self) {
    if (HasFlag(self, INSTANCE_COLLISION_SPACE_2)) return 2;
    return HasFlag(self, INSTANCE_COLLISION_SPACE_1) ? 1 : 0;
}

KW_SETTER(Set_depth) {
    KW_UNUSED;
    if (CollisionSpace(self) == 1) {
        RaiseRuntimeError("Can't set depth on instance on ui layers");
        return false;
    }
    float depth = static_cast<float>(Real(value));
    if (depth == self->depth) return true;
    self->depth = depth;
    for (CInstance* queued : g_DepthChanged)
        if (queued == self) return true;
    g_DepthChanged.push_back(self);
    return true;
}

#define KW_FLAG_GETTER(name, flag)                                                          \
    KW_GETTER(Get_##name) {                                                                 \
        (void)index;                                                                        \
        SetReal(out, HasFlag(self, flag) ? 1.0 : 0.0);                                      \
        return true;                                                                        \
    }
KW_FLAG_GETTER(in_collision_tree, INSTANCE_IN_TREE)
KW_FLAG_GETTER(solid, INSTANCE_SOLID)
KW_FLAG_GETTER(visible, INSTANCE_VISIBLE)
KW_FLAG_GETTER(managed, INSTANCE_MANAGED)
KW_FLAG_GETTER(persistent, INSTANCE_PERSISTENT)
KW_FLAG_GETTER(timeline_running, INSTANCE_TIMELINE_RUNNING)
KW_FLAG_GETTER(timeline_loop, INSTANCE_TIMELINE_LOOP)
KW_FLAG_GETTER(in_sequence, INSTANCE_IN_SEQUENCE)
KW_FLAG_GETTER(drawn_by_sequence, INSTANCE_DRAWN_BY_SEQUENCE)

KW_SETTER(Set_visible) { KW_UNUSED; SetFlag(self, INSTANCE_VISIBLE, FlagNarrowed(value)); return true; }
KW_SETTER(Set_persistent) { KW_UNUSED; SetFlag(self, INSTANCE_PERSISTENT, FlagNarrowed(value)); return true; }
KW_SETTER(Set_solid) {
    KW_UNUSED;
    if (FlagNarrowed(value)) {
        self->instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        self->QueueCollisionUpdate();
        return true;
    }
    self->instanceFlags &= ~INSTANCE_SOLID;
    bool objectNeedsTree = self->objectDef && (self->objectDef->flags & OBJECT_IN_TREES);
    if (!KeepAllCollisions && !objectNeedsTree) self->RemoveFromCollision();
    return true;
}
KW_SETTER(Set_timeline_running) { KW_UNUSED; SetFlag(self, INSTANCE_TIMELINE_RUNNING, FlagRounded(value)); return true; }
KW_SETTER(Set_timeline_loop) { KW_UNUSED; SetFlag(self, INSTANCE_TIMELINE_LOOP, FlagRounded(value)); return true; }
KW_SETTER(Set_drawn_by_sequence) { KW_UNUSED; SetFlag(self, INSTANCE_DRAWN_BY_SEQUENCE, RValue_ToBool(value)); return true; }

KW_GETTER(Get_collision_space) { KW_UNUSED; SetReal(out, CollisionSpace(self)); return true; }
KW_GETTER(Get_id) {
    (void)index;
    if (!IsInstance(self)) SetReal(out, -1.0);
    else SetRef(out, REFTAG_INSTANCE, self->id);
    return true;
}
KW_GETTER(Get_object_index) { KW_UNUSED; SetRef(out, REFTAG_OBJECT, self->object_index); return true; }

// A box marked out of date is recomputed before its side is read.
#define KW_BBOX_GETTER(side)                                                                \
    KW_GETTER(Get_##side) {                                                                 \
        (void)index;                                                                        \
        self->EnsureBoundingBox(true);                                                      \
        SetReal(out, self->side);                                                           \
        return true;                                                                        \
    }
KW_BBOX_GETTER(bbox_left)
KW_BBOX_GETTER(bbox_right)
KW_BBOX_GETTER(bbox_top)
KW_BBOX_GETTER(bbox_bottom)

KW_GETTER(Get_sprite_index) { KW_UNUSED; SetRef(out, kTagSprite, self->sprite_index); return true; }
KW_SETTER(Set_sprite_index) { KW_UNUSED; self->SetSpriteIndex(RValue_ToInt32(value)); return true; }
KW_GETTER(Get_mask_index) { KW_UNUSED; SetRef(out, kTagSprite, self->mask_index); return true; }
KW_SETTER(Set_mask_index) { KW_UNUSED; self->SetMaskIndex(RValue_ToInt32(value)); return true; }
KW_GETTER(Get_image_index) { KW_UNUSED; SetReal(out, self->GetImageIndex()); return true; }
KW_SETTER(Set_image_index) {
    KW_UNUSED;
    self->image_index = static_cast<float>(Real(value));
    self->imageIndexCarry = 0;
    return true;
}
KW_GETTER(Get_image_single) {
    KW_UNUSED;
    SetReal(out, self->image_speed != 0 ? -1.0 : self->GetImageIndex());
    return true;
}
KW_SETTER(Set_image_single) {
    KW_UNUSED;
    double d = Real(value);
    if (d < 0) {
        self->image_speed = 1;
        return true;
    }
    self->image_index = static_cast<float>(d);
    self->imageIndexCarry = 0;
    self->image_speed = 0;
    return true;
}
KW_GETTER(Get_image_number) { KW_UNUSED; SetReal(out, self->GetImageNumber()); return true; }
KW_FIELD_GETTER(image_alpha)
KW_SETTER(Set_image_alpha) {
    KW_UNUSED;
    self->image_alpha = static_cast<float>(Real(value));
    self->UpdateSimpleDrawFlag();
    return true;
}
KW_GETTER(Get_image_blend) { KW_UNUSED; SetReal(out, self->image_blend); return true; }
KW_SETTER(Set_image_blend) {
    KW_UNUSED;
    self->image_blend = static_cast<uint32_t>(RValue_ToInt64(value));
    self->UpdateSimpleDrawFlag();
    return true;
}
// Sprite sizes come from the sprite table; an index that names no sprite reads 0.
KW_GETTER(Get_sprite_size) { KW_UNUSED; SetReal(out, 0); return true; }

// Path and timeline record: getters read defaults without one, setters make it.
KW_GETTER(Get_path_index) {
    (void)index;
    SetRef(out, kTagPath, self->pathState ? self->pathState->pathIndex : -1);
    return true;
}
#define KW_PATH_GETTER(name, field, absent)                                                 \
    KW_GETTER(Get_##name) {                                                                 \
        (void)index;                                                                        \
        SetReal(out, self->pathState ? self->pathState->field : (absent));                 \
        return true;                                                                        \
    }
KW_PATH_GETTER(path_position, position, 0)
KW_PATH_GETTER(path_positionprevious, positionPrevious, 0)
KW_PATH_GETTER(path_speed, speed, 0)
KW_PATH_GETTER(path_orientation, orientation, 0)
KW_PATH_GETTER(path_scale, scale, 1)
KW_PATH_GETTER(path_endaction, endAction, 0)
KW_PATH_GETTER(timeline_position, timelinePosition, -1)
KW_PATH_GETTER(timeline_speed, timelineSpeed, -1)
KW_GETTER(Get_timeline_index) {
    (void)index;
    SetRef(out, kTagTimeline, self->pathState ? self->pathState->timelineIndex : -1);
    return true;
}
KW_SETTER(Set_path_position) { KW_UNUSED; self->SetPathPosition(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_path_positionprevious) { KW_UNUSED; self->SetPathPositionPrevious(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_path_speed) { KW_UNUSED; self->SetPathSpeed(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_path_scale) { KW_UNUSED; self->SetPathScale(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_path_orientation) { KW_UNUSED; self->SetPathOrientation(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_path_endaction) {
    KW_UNUSED;
    self->SetPathEndAction(static_cast<int32_t>(std::nearbyint(static_cast<float>(Real(value)))));
    return true;
}
KW_SETTER(Set_timeline_index) {
    KW_UNUSED;
    self->SetTimelineIndex(static_cast<int32_t>(std::nearbyint(static_cast<float>(Real(value)))));
    return true;
}
KW_SETTER(Set_timeline_position) { KW_UNUSED; self->SetTimelinePosition(static_cast<float>(Real(value))); return true; }
KW_SETTER(Set_timeline_speed) { KW_UNUSED; self->SetTimelineSpeed(static_cast<float>(Real(value))); return true; }

// Layers: the instance's layer id; the layer system validates it once it exists.
KW_GETTER(Get_layer) { KW_UNUSED; SetRef(out, kTagLayer, self->layer); return true; }
KW_SETTER(Set_layer) {
    KW_UNUSED;
    int32_t layer = RValue_Kind(value) == VALUE_REF ? Ref_Index(value->v64) : RValue_ToInt32(value);
    self->layer = layer;
    return true;
}
KW_GETTER(Get_on_ui_layer) { KW_UNUSED; SetReal(out, 0.0); return true; }
KW_GETTER(Get_sequence_instance) {
    KW_UNUSED;
    if (self->sequenceInstance) {
        RValue_Release(out);
        out->flags = 0;
        RValue_InitObject(out, self->sequenceInstance);
    } else {
        SetUndefined(out);
    }
    return true;
}

// Physics: without a body every getter reads undefined and every setter raises. Positions and
// velocities are room pixels (kit metres over the world's scale); angles are degrees.
bool PhysicsBodyMissing(CInstance* self) {
    if (self->physicsBody && self->physicsBody->body) return false;
    RaiseRuntimeError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                      Object_GetName(self->object_index));
    return true;
}
CPhysicsWorld* PhysicsRoomWorld() { return g_CurrentRoom ? g_CurrentRoom->physicsWorld : nullptr; }
// Position, velocity and speed setters need a room with a physics world first.
bool PhysicsWorldMissing(CInstance* self) {
    if (!g_CurrentRoom->physicsWorld) {
        RaiseRuntimeError("Can not set any physics properties as physics has not been in this room.");
        return true;
    }
    return PhysicsBodyMissing(self);
}
double PhysicsFrameRate() {
    double fps = GameSpeed_GetFPS();
    return fps != 0 ? fps : 1;
}
constexpr double kDegrees = 180.0 / M_PI;

// A getter reading the body through `expr` (with `body`, `object` and `scale` in reach).
#define KW_PHYSICS_GETTER(name, expr)                                                       \
    KW_GETTER(Get_##name) {                                                                 \
        (void)index;                                                                        \
        CPhysicsWorld* world = PhysicsRoomWorld();                                          \
        CPhysicsObject* object = self->physicsBody;                                         \
        if (!world || !object || !object->body) {                                           \
            SetUndefined(out);                                                              \
            return true;                                                                    \
        }                                                                                   \
        b2Body* body = object->body;                                                        \
        float scale = world->scale;                                                         \
        (void)body, (void)scale;                                                            \
        SetReal(out, static_cast<double>(expr));                                            \
        return true;                                                                        \
    }
// A setter running `stmt` with `v` the new value; `needsWorld` for pixel quantities.
#define KW_PHYSICS_SETTER(name, needsWorld, stmt)                                          \
    KW_SETTER(Set_##name) {                                                                 \
        (void)index;                                                                        \
        if (needsWorld && !g_CurrentRoom) return true;                                      \
        if (needsWorld ? PhysicsWorldMissing(self) : PhysicsBodyMissing(self)) return false; \
        CPhysicsObject* object = self->physicsBody;                                         \
        b2Body* body = object->body;                                                        \
        CPhysicsWorld* world = PhysicsRoomWorld();                                          \
        float scale = world ? world->scale : 1.0f;                                          \
        float v = static_cast<float>(Real(value));                                          \
        (void)body, (void)scale;                                                            \
        stmt;                                                                               \
        return true;                                                                        \
    }
KW_PHYSICS_GETTER(phy_position_x, body->GetPosition().x / scale)
KW_PHYSICS_GETTER(phy_position_y, body->GetPosition().y / scale)
KW_PHYSICS_SETTER(phy_position_x, true, object->SetPosition(v * scale, body->GetPosition().y))
KW_PHYSICS_SETTER(phy_position_y, true, object->SetPosition(body->GetPosition().x, v * scale))
KW_PHYSICS_GETTER(phy_position_xprevious, object->previousX / scale)
KW_PHYSICS_GETTER(phy_position_yprevious, object->previousY / scale)
KW_PHYSICS_GETTER(phy_rotation, body->GetAngle() * kDegrees)
KW_PHYSICS_SETTER(phy_rotation, false, PhysicsBody_SetAngle(body, v))
KW_PHYSICS_GETTER(phy_linear_velocity_x, body->GetLinearVelocity().x / scale)
KW_PHYSICS_GETTER(phy_linear_velocity_y, body->GetLinearVelocity().y / scale)
KW_PHYSICS_SETTER(phy_linear_velocity_x, true, object->SetLinearVelocity(v * scale, body->GetLinearVelocity().y))
KW_PHYSICS_SETTER(phy_linear_velocity_y, true, object->SetLinearVelocity(body->GetLinearVelocity().x, v * scale))
KW_PHYSICS_GETTER(phy_speed_x, body->GetLinearVelocity().x / scale / PhysicsFrameRate())
KW_PHYSICS_GETTER(phy_speed_y, body->GetLinearVelocity().y / scale / PhysicsFrameRate())
KW_PHYSICS_SETTER(phy_speed_x, true,
                  object->SetLinearVelocity(static_cast<float>(v * scale * PhysicsFrameRate()), body->GetLinearVelocity().y))
KW_PHYSICS_SETTER(phy_speed_y, true,
                  object->SetLinearVelocity(body->GetLinearVelocity().x, static_cast<float>(v * scale * PhysicsFrameRate())))
KW_PHYSICS_GETTER(phy_speed, body->GetLinearVelocity().Length() / scale / PhysicsFrameRate())
KW_PHYSICS_GETTER(phy_angular_velocity, body->GetAngularVelocity() * kDegrees)
KW_PHYSICS_SETTER(phy_angular_velocity, false, PhysicsBody_SetAngularVelocity(body, v))
KW_PHYSICS_GETTER(phy_linear_damping, body->GetLinearDamping())
KW_PHYSICS_SETTER(phy_linear_damping, false, body->SetLinearDamping(v))
KW_PHYSICS_GETTER(phy_angular_damping, body->GetAngularDamping())
KW_PHYSICS_SETTER(phy_angular_damping, false, body->SetAngularDamping(v))
KW_PHYSICS_GETTER(phy_mass, body->GetMass())
// About the body's origin: the inertia about the centre of mass plus mass times its distance squared.
KW_PHYSICS_GETTER(phy_inertia, body->GetInertia())
KW_PHYSICS_GETTER(phy_com_x, body->GetWorldCenter().x / scale)
KW_PHYSICS_GETTER(phy_com_y, body->GetWorldCenter().y / scale)
KW_PHYSICS_GETTER(phy_active, body->IsEnabled() ? 1 : 0)
KW_PHYSICS_SETTER(phy_active, false, body->SetEnabled(v != 0))
KW_PHYSICS_GETTER(phy_bullet, body->IsBullet() ? 1 : 0)
KW_PHYSICS_SETTER(phy_bullet, false, body->SetBullet(v != 0))
KW_PHYSICS_GETTER(phy_fixed_rotation, body->IsFixedRotation() ? 1 : 0)
KW_PHYSICS_SETTER(phy_fixed_rotation, false, body->SetFixedRotation(v != 0))
KW_PHYSICS_GETTER(phy_dynamic, body->GetType() == b2_dynamicBody ? 1 : 0)
KW_PHYSICS_GETTER(phy_kinematic, body->GetType() == b2_kinematicBody ? 1 : 0)
KW_PHYSICS_GETTER(phy_sleeping, body->IsAwake() ? 0 : 1)
KW_PHYSICS_GETTER(phy_collision_points, world->GetCollisionPointCount(self))
// The current contact's points and normals at an index; outside a contact nothing is written.
#define KW_COLLISION_GETTER(name, query, component)                                         \
    KW_GETTER(Get_##name) {                                                                 \
        if (index < 0) {                                                                    \
            RaiseRuntimeError("Invalid index passed to " #name " %d", index);               \
            return false;                                                                   \
        }                                                                                   \
        CPhysicsWorld* world = PhysicsRoomWorld();                                          \
        float xy[2];                                                                        \
        if (world && world->query(self, index, &xy[0], &xy[1])) SetReal(out, xy[component]); \
        return true;                                                                        \
    }
KW_COLLISION_GETTER(phy_collision_x, GetCollisionPoint, 0)
KW_COLLISION_GETTER(phy_collision_y, GetCollisionPoint, 1)
KW_COLLISION_GETTER(phy_col_normal_x, GetCollisionNormal, 0)
KW_COLLISION_GETTER(phy_col_normal_y, GetCollisionNormal, 1)

KW_GETTER(Get_async_load) { KW_UNUSED; SetRef(out, kTagDsMap, CurrentAsyncMap); return true; }
KW_GETTER(Get_event_data) { KW_UNUSED; SetRef(out, kTagDsMap, g_GestureEventMap); return true; }
KW_GETTER(Get_delta_time) { KW_UNUSED; SetReal(out, static_cast<double>(delta_time)); return true; }
KW_GETTER(Get_display_aa) { KW_UNUSED; SetReal(out, 0); return true; }
KW_GETTER(Get_webgl_enabled) { KW_UNUSED; SetReal(out, 1.0); return true; }

// --- Global variables ------------------------------------------------------------------------

KW_GETTER(Get_argument_relative) { KW_UNUSED; SetReal(out, g_ArgumentRelative ? 1.0 : 0.0); return true; }
KW_GETTER(Get_argument_count) { KW_UNUSED; SetReal(out, VMCurrentArgCount); return true; }
KW_GETTER(Get_argument) {
    (void)self;
    if (index < 0 || index >= VMCurrentArgCount || !VMCurrentArgs) {
        RaiseRuntimeError("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue_Release(out);
    RValue_Copy(out, &VMCurrentArgs[index]);
    return true;
}
KW_SETTER(Set_argument) {
    (void)self;
    int32_t i = Element(index, 16);
    if (!VMCurrentArgs || i >= VMCurrentArgCount) return true; // no storage for it
    RValue_Release(&VMCurrentArgs[i]);
    RValue_Copy(&VMCurrentArgs[i], value);
    return true;
}
template <int K>
KW_GETTER(Get_argumentK) {
    if (VMCurrentArgCount <= K || !VMCurrentArgs) {
        SetUndefined(out);
        return true;
    }
    if (index == INT_MIN) {
        RValue_Release(out);
        RValue_Copy(out, &VMCurrentArgs[K]);
        return true;
    }
    return RValue_ReadIndexed(out, &VMCurrentArgs[K], self, index, false, false);
}
template <int K>
KW_SETTER(Set_argumentK) {
    if (VMCurrentArgCount <= K || !VMCurrentArgs) return true;
    RValue_WriteIndexed(&VMCurrentArgs[K], value, self, index);
    return true;
}

KW_GETTER(Get_debug_mode) { KW_UNUSED; SetReal(out, g_Header && !(g_Header[0] & 1) ? 1.0 : 0.0); return true; }
KW_GETTER(Get_pointer_invalid) {
    KW_UNUSED;
    RValue_Release(out);
    out->flags = 0;
    out->v64 = -1;
    out->kind = VALUE_PTR;
    return true;
}
KW_GETTER(Get_pointer_null) {
    KW_UNUSED;
    RValue_Release(out);
    out->flags = 0;
    out->v64 = 0;
    out->kind = VALUE_PTR;
    return true;
}
KW_GETTER(Get_undefined) { KW_UNUSED; SetUndefined(out); return true; }
double FromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
KW_GETTER(Get_NaN) { KW_UNUSED; SetReal(out, FromBits(0x7FF8000000000000ull)); return true; }
KW_GETTER(Get_infinity) { KW_UNUSED; SetReal(out, FromBits(0x7FF0000000000000ull)); return true; }

KW_GETTER(Get_room) { KW_UNUSED; SetRef(out, kTagRoom, g_CurrentRoomIndex); return true; }
KW_SETTER(Set_room) {
    KW_UNUSED;
    Command_RoomGoto(RValue_ToInt32(value));
    return true;
}
KW_GETTER(Get_room_first) { KW_UNUSED; SetRef(out, kTagRoom, Room_First()); return true; }
KW_GETTER(Get_room_last) {
    KW_UNUSED;
    SetRef(out, kTagRoom, g_RoomOrder.empty() ? -1 : g_RoomOrder.back());
    return true;
}
KW_GETTER(Get_transition_kind) { KW_UNUSED; SetReal(out, g_TransitionKind); return true; }
KW_SETTER(Set_transition_kind) {
    KW_UNUSED;
    (void)value;
    g_DebugConsole.Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_TransitionKind = 0;
    return true;
}
KW_GETTER(Get_transition_steps) { KW_UNUSED; SetReal(out, 0); return true; }
KW_SETTER(Set_transition_steps) { KW_UNUSED; (void)value; return true; }

KW_GETTER(Get_score) { KW_UNUSED; SetReal(out, g_Score); return true; }
KW_SETTER(Set_score) { KW_UNUSED; g_Score = Rounded(value); return true; }
KW_GETTER(Get_lives) { KW_UNUSED; SetReal(out, g_Lives); return true; }
KW_SETTER(Set_lives) {
    KW_UNUSED;
    double previous = g_Lives;
    g_Lives = Rounded(value);
    if (previous > 0 && g_Lives < 1) PerformEventAllInstances(7, 6);
    return true;
}
KW_GETTER(Get_health) { KW_UNUSED; SetReal(out, g_Health); return true; }
KW_SETTER(Set_health) {
    KW_UNUSED;
    double previous = g_Health;
    g_Health = Real(value);
    if (previous > 0 && g_Health <= 0) PerformEventAllInstances(7, 9);
    return true;
}
#define KW_BOOL_GLOBAL(name, var)                                                           \
    KW_GETTER(Get_##name) {                                                                 \
        KW_UNUSED;                                                                          \
        SetReal(out, var ? 1.0 : 0.0);                                                      \
        return true;                                                                        \
    }                                                                                       \
    KW_SETTER(Set_##name) {                                                                 \
        KW_UNUSED;                                                                          \
        var = FlagRounded(value);                                                           \
        return true;                                                                        \
    }
KW_BOOL_GLOBAL(show_lives, g_ShowLives)
KW_BOOL_GLOBAL(show_health, g_ShowHealth)
KW_GETTER(Get_show_score) { KW_UNUSED; SetReal(out, g_ShowScore ? 1.0 : 0.0); return true; }
KW_SETTER(Set_show_score) {
    KW_UNUSED;
    g_ShowScore = FlagRounded(value);
    g_ShowScoreSet = true;
    return true;
}

void GetText(RValue* out, RValueString* record) {
    RValue_Release(out);
    out->flags = 0;
    if (record) {
        // The value holds the stored record with one more reference, so both share the text.
        ++record->refCount;
        out->str = record;
        out->kind = VALUE_STRING;
    } else {
        RValue_InitUndefined(out);
        RValue_SetString(out, "");
    }
}
void SetText(RValueString*& record, const RValue* value) {
    RValueString* held = nullptr;
    if (RValue_Kind(value) == VALUE_STRING && value->str) {
        held = value->str;
        ++held->refCount;
    }
    if (record) RValueString_Release(record);
    record = held;
}
#define KW_TEXT_GLOBAL(name, var)                                                           \
    KW_GETTER(Get_##name) {                                                                 \
        KW_UNUSED;                                                                          \
        GetText(out, var);                                                                  \
        return true;                                                                        \
    }                                                                                       \
    KW_SETTER(Set_##name) {                                                                 \
        KW_UNUSED;                                                                          \
        SetText(var, value);                                                                \
        return true;                                                                        \
    }
KW_TEXT_GLOBAL(caption_score, g_CaptionScore)
KW_TEXT_GLOBAL(caption_lives, g_CaptionLives)
KW_TEXT_GLOBAL(caption_health, g_CaptionHealth)
KW_TEXT_GLOBAL(error_last, error_last)
KW_GETTER(Get_error_occurred) { KW_UNUSED; SetReal(out, error_occurred ? 1.0 : 0.0); return true; }
KW_SETTER(Set_error_occurred) { KW_UNUSED; error_occurred = Real(value) >= 0.5; return true; }

KW_GETTER(Get_game_id) { KW_UNUSED; SetReal(out, g_GameId); return true; }
void GetConstText(RValue* out, const char* text) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitUndefined(out);
    RValue_SetString(out, text ? text : "");
}
KW_GETTER(Get_game_display_name) {
    KW_UNUSED;
    GetConstText(out, g_DisplayName && *g_DisplayName ? g_DisplayName : "Made with Kilnworks");
    return true;
}
KW_GETTER(Get_game_project_name) { KW_UNUSED; GetConstText(out, g_GameName); return true; }
KW_GETTER(Get_working_directory) { KW_UNUSED; GetConstText(out, GetWorkingDirectory(nullptr)); return true; }

KW_GETTER(Get_game_save_id) { KW_UNUSED; Path_EnsureTrailingSeparator(out, GetSavePrePend()); return true; }
// The runner's own folders; undefined when there is none.
static void GetOptionalFolder(RValue* out, const char* folder) {
    if (folder) Path_EnsureTrailingSeparator(out, folder);
    else SetUndefined(out);
}
KW_GETTER(Get_temp_directory) { KW_UNUSED; GetOptionalFolder(out, GetTempDirectory()); return true; }
KW_GETTER(Get_cache_directory) { KW_UNUSED; GetOptionalFolder(out, GetCacheDirectory()); return true; }
KW_GETTER(Get_program_directory) {
    KW_UNUSED;
    std::string path = GetExecutablePathUTF8();
    size_t slash = path.find_last_of('/');
    Path_EnsureTrailingSeparator(out, slash == std::string::npos ? "." : path.substr(0, slash).c_str());
    return true;
}

KW_GETTER(Get_instance_count) {
    KW_UNUSED;
    SetReal(out, g_CurrentRoom ? static_cast<double>(g_CurrentRoom->active.count) : -1.0);
    return true;
}
KW_GETTER(Get_instance_id) {
    (void)self;
    int32_t id = -4;
    if (CInstance* instance = g_CurrentRoom ? g_CurrentRoom->active.At(index) : nullptr) id = instance->id;
    SetRef(out, REFTAG_INSTANCE, id);
    return true;
}
KW_GETTER(Get_room_width) { KW_UNUSED; SetReal(out, g_CurrentRoom ? g_CurrentRoom->width : -1); return true; }
KW_SETTER(Set_room_width) {
    KW_UNUSED;
    if (g_CurrentRoom) g_CurrentRoom->width = RoundedInt(value);
    return true;
}
KW_GETTER(Get_room_height) { KW_UNUSED; SetReal(out, g_CurrentRoom ? g_CurrentRoom->height : -1); return true; }
KW_SETTER(Set_room_height) {
    KW_UNUSED;
    if (g_CurrentRoom) g_CurrentRoom->height = RoundedInt(value);
    return true;
}
KW_GETTER(Get_room_persistent) {
    KW_UNUSED;
    SetReal(out, g_CurrentRoom ? (g_CurrentRoom->persistent ? 1.0 : 0.0) : -1.0);
    return true;
}
KW_SETTER(Set_room_persistent) {
    KW_UNUSED;
    if (g_CurrentRoom) g_CurrentRoom->persistent = FlagRounded(value);
    return true;
}
KW_GETTER(Get_room_speed) { KW_UNUSED; SetReal(out, GameSpeed_GetFPS()); return true; }
KW_SETTER(Set_room_speed) {
    KW_UNUSED;
    double fps = Real(value);
    if (std::nearbyint(fps) <= 0) {
        RaiseRuntimeError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    GameSpeed_SetFPS(fps);
    return true;
}
KW_GETTER(Get_view_enabled) {
    KW_UNUSED;
    SetReal(out, g_CurrentRoom ? (g_CurrentRoom->enableViews ? 1.0 : 0.0) : -1.0);
    return true;
}
KW_SETTER(Set_view_enabled) {
    KW_UNUSED;
    if (g_CurrentRoom) g_CurrentRoom->enableViews = FlagRounded(value);
    return true;
}
KW_GETTER(Get_zero) { KW_UNUSED; SetReal(out, 0); return true; }

// --- Keyboard and mouse: the step's input state, the mouse through the views ---------------
// Screen-space instances see the window position through the mouse transform.
double MouseCoordinate(CInstance* self, bool y) {
    if (IsInstance(self) && CollisionSpace(self) == 2) {
        float wx = float(Window_MouseGetX()), wy = float(Window_MouseGetY());
        return y ? TransformMouseY(wx, wy) : TransformMouseX(wx, wy);
    }
    return y ? Window_ViewsMouseGetY(0) : Window_ViewsMouseGetX(0);
}
KW_GETTER(Get_mouse_x) { (void)index; SetReal(out, MouseCoordinate(self, false)); return true; }
KW_GETTER(Get_mouse_y) { (void)index; SetReal(out, MouseCoordinate(self, true)); return true; }
KW_GETTER(Get_mouse_button) { KW_UNUSED; SetReal(out, IO_MouseButton(0)); return true; }
KW_SETTER(Set_mouse_button) { KW_UNUSED; IO_SetMouseButton(RoundedInt(value), 0); return true; }
KW_GETTER(Get_mouse_lastbutton) { KW_UNUSED; SetReal(out, IO_MouseLastButton(0)); return true; }
KW_SETTER(Set_mouse_lastbutton) { KW_UNUSED; IO_SetMouseLastButton(RoundedInt(value), 0); return true; }
KW_GETTER(Get_keyboard_key) { KW_UNUSED; SetReal(out, IO_KeyboardKey()); return true; }
KW_SETTER(Set_keyboard_key) { KW_UNUSED; IO_SetKeyboardKey(RoundedInt(value)); return true; }
KW_GETTER(Get_keyboard_lastkey) { KW_UNUSED; SetReal(out, IO_KeyboardLastKey()); return true; }
KW_SETTER(Set_keyboard_lastkey) { KW_UNUSED; IO_SetKeyboardLastKey(RoundedInt(value)); return true; }
KW_GETTER(Get_keyboard_lastchar) {
    KW_UNUSED;
    char text[8] = {};
    char* cursor = text;
    Utf8PutChar(&cursor, uint32_t(IO_KeyboardLastChar()));
    *cursor = 0;
    GetConstText(out, text);
    return true;
}
KW_SETTER(Set_keyboard_lastchar) {
    KW_UNUSED;
    if (RValue_Kind(value) == VALUE_STRING) IO_SetKeyboardLastChar(uint8_t(RValue_StringOrEmpty(value)[0]));
    return true;
}
KW_GETTER(Get_keyboard_string) { KW_UNUSED; GetConstText(out, IO_KeyboardString()); return true; }
KW_SETTER(Set_keyboard_string) {
    KW_UNUSED;
    IO_SetKeyboardString(RValue_Kind(value) == VALUE_STRING ? RValue_StringOrEmpty(value) : nullptr);
    return true;
}
KW_GETTER(Get_room_caption) {
    KW_UNUSED;
    GetConstText(out, g_CurrentRoom ? g_CurrentRoom->caption.c_str() : "");
    return true;
}
KW_SETTER(Set_room_caption) {
    KW_UNUSED;
    if (!g_CurrentRoom) return true;
    if (RValue_Kind(value) == VALUE_STRING) g_CurrentRoom->caption = RValue_StringOrEmpty(value);
    else g_CurrentRoom->caption.clear();
    return true;
}
KW_GETTER(Get_view_current) { KW_UNUSED; SetReal(out, g_CurrentRoom ? g_CurrentView : -1); return true; }
// The views' own values go through the getters and setters the view_* built-ins use.
#define KW_VIEW_VARIABLE(var, field)                                                        \
    KW_GETTER(Get_##var) {                                                                  \
        (void)self;                                                                         \
        View_Get(field, index, out);                                                        \
        return true;                                                                        \
    }                                                                                       \
    KW_SETTER(Set_##var) {                                                                  \
        (void)self;                                                                         \
        View_Set(field, index, value);                                                      \
        return true;                                                                        \
    }
KW_VIEW_VARIABLE(view_camera, ViewField::Camera)
KW_VIEW_VARIABLE(view_visible, ViewField::Visible)
KW_VIEW_VARIABLE(view_xport, ViewField::XPort)
KW_VIEW_VARIABLE(view_yport, ViewField::YPort)
KW_VIEW_VARIABLE(view_wport, ViewField::WPort)
KW_VIEW_VARIABLE(view_hport, ViewField::HPort)
KW_VIEW_VARIABLE(view_surface_id, ViewField::SurfaceId)
KW_VIEW_VARIABLE(view_xview, ViewField::XView)
KW_VIEW_VARIABLE(view_yview, ViewField::YView)
KW_VIEW_VARIABLE(view_wview, ViewField::WView)
KW_VIEW_VARIABLE(view_hview, ViewField::HView)
KW_VIEW_VARIABLE(view_angle, ViewField::Angle)
KW_VIEW_VARIABLE(view_hborder, ViewField::HBorder)
KW_VIEW_VARIABLE(view_vborder, ViewField::VBorder)
KW_VIEW_VARIABLE(view_hspeed, ViewField::HSpeed)
KW_VIEW_VARIABLE(view_vspeed, ViewField::VSpeed)
KW_VIEW_VARIABLE(view_object, ViewField::Object)
#undef KW_VIEW_VARIABLE
KW_GETTER(Get_application_surface) { KW_UNUSED; SetRef(out, kTagSurface, 0); return true; }
KW_GETTER(Get_cursor_sprite) { KW_UNUSED; SetReal(out, g_CursorSprite); return true; }
KW_SETTER(Set_cursor_sprite) { KW_UNUSED; g_CursorSprite = RoundedInt(value); return true; }
KW_GETTER(Get_fps) { KW_UNUSED; SetReal(out, g_FPS); return true; }
KW_GETTER(Get_fps_real) { KW_UNUSED; SetReal(out, g_DebugOverlayFrameRate); return true; }
KW_GETTER(Get_current_time) { KW_UNUSED; SetReal(out, static_cast<double>(GetTimeMicroseconds() / 1000)); return true; }
template <int Field>
KW_GETTER(Get_date) {
    KW_UNUSED;
    std::tm parts{};
    GetCurrentDateTime(&parts);
    const int values[] = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    SetReal(out, values[Field]);
    return true;
}
KW_GETTER(Get_event_object) { KW_UNUSED; SetRef(out, REFTAG_OBJECT, g_EventObject); return true; }
KW_GETTER(Get_event_type) { KW_UNUSED; SetReal(out, g_EventType); return true; }
KW_GETTER(Get_event_number) { KW_UNUSED; SetReal(out, g_EventNumber); return true; }
KW_GETTER(Get_font_texture_page_size) {
    KW_UNUSED;
    RValue_Release(out);
    out->flags = 0;
    RValue_InitInt64(out, g_FontTexturePageSize);
    return true;
}
KW_SETTER(Set_font_texture_page_size) { KW_UNUSED; g_FontTexturePageSize = RValue_ToInt32(value); return true; }
// A struct value holding no object before audio start-up and with audio off.
KW_GETTER(Get_audio_bus_main) {
    KW_UNUSED;
    RValue_Release(out);
    out->flags = 0;
    RValue_InitObject(out, GetMainAudioBusStruct());
    return true;
}

std::string g_WorkingDirectory;
bool g_WorkingDirectoryFixed = false;

} // namespace

std::vector<CInstance*>& Instance_DepthChangedList() { return g_DepthChanged; }

const char* GetWorkingDirectory(const char* gameFilePath) {
    if (!g_WorkingDirectoryFixed && gameFilePath) {
        g_WorkingDirectoryFixed = true;
        std::string path = gameFilePath;
        size_t cut = path.find_last_of('/');
        if (cut == std::string::npos) cut = path.find_last_of('\\');
        g_WorkingDirectory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
        std::string rule(73, '#');
        g_SilentConsole.Output("%s\n", rule.c_str());
        g_SilentConsole.Output("####!!!!$$$$$$ pwd - %s\n", g_WorkingDirectory.c_str());
        g_SilentConsole.Output("%s\n", rule.c_str());
    }
    return g_WorkingDirectory.c_str();
}

void BuiltinVariables_RegisterInstance() {
    struct Row {
        const char* name;
        BuiltinVariableGetter get;
        BuiltinVariableSetter set;
    };
    static const Row rows[] = {
        {"x", Get_x, Set_x}, {"y", Get_y, Set_y}, {"xprevious", Get_xprevious, Set_xprevious},
        {"yprevious", Get_yprevious, Set_yprevious}, {"xstart", Get_xstart, Set_xstart},
        {"ystart", Get_ystart, Set_ystart}, {"hspeed", Get_hspeed, Set_hspeed}, {"vspeed", Get_vspeed, Set_vspeed},
        {"direction", Get_direction, Set_direction}, {"speed", Get_speed, Set_speed},
        {"friction", Get_friction, Set_friction}, {"gravity", Get_gravity, Set_gravity},
        {"gravity_direction", Get_gravity_direction, Set_gravity_direction},
        {"in_collision_tree", Get_in_collision_tree, nullptr}, {"object_index", Get_object_index, nullptr},
        {"id", Get_id, nullptr}, {"alarm", Get_alarm, Set_alarm}, {"solid", Get_solid, Set_solid},
        {"visible", Get_visible, Set_visible}, {"managed", Get_managed, nullptr},
        {"collision_space", Get_collision_space, nullptr}, {"persistent", Get_persistent, Set_persistent},
        {"depth", Get_depth, Set_depth}, {"bbox_left", Get_bbox_left, nullptr}, {"bbox_right", Get_bbox_right, nullptr},
        {"bbox_top", Get_bbox_top, nullptr}, {"bbox_bottom", Get_bbox_bottom, nullptr},
        {"sprite_index", Get_sprite_index, Set_sprite_index}, {"image_index", Get_image_index, Set_image_index},
        {"image_single", Get_image_single, Set_image_single}, {"image_number", Get_image_number, nullptr},
        {"sprite_width", Get_sprite_size, nullptr}, {"sprite_height", Get_sprite_size, nullptr},
        {"sprite_xoffset", Get_sprite_size, nullptr}, {"sprite_yoffset", Get_sprite_size, nullptr},
        {"image_xscale", Get_image_xscale, Set_image_xscale}, {"image_yscale", Get_image_yscale, Set_image_yscale},
        {"image_angle", Get_image_angle, Set_image_angle}, {"image_alpha", Get_image_alpha, Set_image_alpha},
        {"image_blend", Get_image_blend, Set_image_blend}, {"image_speed", Get_image_speed, Set_image_speed},
        {"mask_index", Get_mask_index, Set_mask_index}, {"path_index", Get_path_index, nullptr},
        {"path_position", Get_path_position, Set_path_position},
        {"path_positionprevious", Get_path_positionprevious, Set_path_positionprevious},
        {"path_speed", Get_path_speed, Set_path_speed}, {"path_scale", Get_path_scale, Set_path_scale},
        {"path_orientation", Get_path_orientation, Set_path_orientation},
        {"path_endaction", Get_path_endaction, Set_path_endaction},
        {"timeline_index", Get_timeline_index, Set_timeline_index},
        {"timeline_position", Get_timeline_position, Set_timeline_position},
        {"timeline_speed", Get_timeline_speed, Set_timeline_speed},
        {"timeline_running", Get_timeline_running, Set_timeline_running},
        {"timeline_loop", Get_timeline_loop, Set_timeline_loop}, {"async_load", Get_async_load, nullptr},
        {"event_data", Get_event_data, nullptr}, {"phy_rotation", Get_phy_rotation, Set_phy_rotation},
        {"phy_position_x", Get_phy_position_x, Set_phy_position_x},
        {"phy_position_y", Get_phy_position_y, Set_phy_position_y},
        {"phy_angular_velocity", Get_phy_angular_velocity, Set_phy_angular_velocity},
        {"phy_linear_velocity_x", Get_phy_linear_velocity_x, Set_phy_linear_velocity_x},
        {"phy_linear_velocity_y", Get_phy_linear_velocity_y, Set_phy_linear_velocity_y},
        {"phy_speed_x", Get_phy_speed_x, Set_phy_speed_x}, {"phy_speed_y", Get_phy_speed_y, Set_phy_speed_y},
        {"phy_angular_damping", Get_phy_angular_damping, Set_phy_angular_damping},
        {"phy_linear_damping", Get_phy_linear_damping, Set_phy_linear_damping},
        {"phy_bullet", Get_phy_bullet, Set_phy_bullet},
        {"phy_fixed_rotation", Get_phy_fixed_rotation, Set_phy_fixed_rotation},
        {"phy_active", Get_phy_active, Set_phy_active}, {"phy_mass", Get_phy_mass, nullptr},
        {"phy_inertia", Get_phy_inertia, nullptr}, {"phy_com_x", Get_phy_com_x, nullptr},
        {"phy_com_y", Get_phy_com_y, nullptr}, {"phy_speed", Get_phy_speed, nullptr},
        {"phy_dynamic", Get_phy_dynamic, nullptr}, {"phy_kinematic", Get_phy_kinematic, nullptr},
        {"phy_sleeping", Get_phy_sleeping, nullptr},
        {"phy_position_xprevious", Get_phy_position_xprevious, nullptr},
        {"phy_position_yprevious", Get_phy_position_yprevious, nullptr},
        {"phy_collision_points", Get_phy_collision_points, nullptr}, {"phy_collision_x", Get_phy_collision_x, nullptr},
        {"phy_collision_y", Get_phy_collision_y, nullptr}, {"phy_col_normal_x", Get_phy_col_normal_x, nullptr},
        {"phy_col_normal_y", Get_phy_col_normal_y, nullptr}, {"display_aa", Get_display_aa, nullptr},
        {"delta_time", Get_delta_time, nullptr}, {"webgl_enabled", Get_webgl_enabled, nullptr},
        {"layer", Get_layer, Set_layer}, {"on_ui_layer", Get_on_ui_layer, nullptr},
        {"in_sequence", Get_in_sequence, nullptr}, {"sequence_instance", Get_sequence_instance, nullptr},
        {"drawn_by_sequence", Get_drawn_by_sequence, Set_drawn_by_sequence},
    };
    static_assert(sizeof rows / sizeof rows[0] == 92, "92 instance variables");
    for (const Row& r : rows) BuiltinVariable_Add(r.name, r.get, r.set);
}

void BuiltinVariables_RegisterGlobal() {
    FirstGlobalBuiltinVariable = BuiltinVariableCount;
    struct Row {
        const char* name;
        BuiltinVariableGetter get;
        BuiltinVariableSetter set;
    };
    static const Row rows[] = {
        {"argument_relative", Get_argument_relative, nullptr}, {"argument", Get_argument, Set_argument},
        {"argument0", Get_argumentK<0>, Set_argumentK<0>}, {"argument1", Get_argumentK<1>, Set_argumentK<1>},
        {"argument2", Get_argumentK<2>, Set_argumentK<2>}, {"argument3", Get_argumentK<3>, Set_argumentK<3>},
        {"argument4", Get_argumentK<4>, Set_argumentK<4>}, {"argument5", Get_argumentK<5>, Set_argumentK<5>},
        {"argument6", Get_argumentK<6>, Set_argumentK<6>}, {"argument7", Get_argumentK<7>, Set_argumentK<7>},
        {"argument8", Get_argumentK<8>, Set_argumentK<8>}, {"argument9", Get_argumentK<9>, Set_argumentK<9>},
        {"argument10", Get_argumentK<10>, Set_argumentK<10>}, {"argument11", Get_argumentK<11>, Set_argumentK<11>},
        {"argument12", Get_argumentK<12>, Set_argumentK<12>}, {"argument13", Get_argumentK<13>, Set_argumentK<13>},
        {"argument14", Get_argumentK<14>, Set_argumentK<14>}, {"argument15", Get_argumentK<15>, Set_argumentK<15>},
        {"argument_count", Get_argument_count, nullptr}, {"debug_mode", Get_debug_mode, nullptr},
        {"pointer_invalid", Get_pointer_invalid, nullptr}, {"pointer_null", Get_pointer_null, nullptr},
        {"undefined", Get_undefined, nullptr}, {"NaN", Get_NaN, nullptr}, {"infinity", Get_infinity, nullptr},
        {"room", Get_room, Set_room}, {"room_first", Get_room_first, nullptr}, {"room_last", Get_room_last, nullptr},
        {"transition_kind", Get_transition_kind, Set_transition_kind},
        {"transition_steps", Get_transition_steps, Set_transition_steps}, {"score", Get_score, Set_score},
        {"lives", Get_lives, Set_lives}, {"health", Get_health, Set_health}, {"game_id", Get_game_id, nullptr},
        {"game_display_name", Get_game_display_name, nullptr}, {"game_project_name", Get_game_project_name, nullptr},
        {"game_save_id", Get_game_save_id, nullptr}, {"working_directory", Get_working_directory, nullptr},
        {"temp_directory", Get_temp_directory, nullptr}, {"cache_directory", Get_cache_directory, nullptr},
        {"program_directory", Get_program_directory, nullptr}, {"instance_count", Get_instance_count, nullptr},
        {"instance_id", Get_instance_id, nullptr}, {"room_width", Get_room_width, Set_room_width},
        {"room_height", Get_room_height, Set_room_height}, {"room_caption", Get_room_caption, Set_room_caption},
        {"room_speed", Get_room_speed, Set_room_speed}, {"room_persistent", Get_room_persistent, Set_room_persistent},
        {"view_enabled", Get_view_enabled, Set_view_enabled}, {"view_current", Get_view_current, nullptr},
        {"view_visible", Get_view_visible, Set_view_visible}, {"view_xview", Get_view_xview, Set_view_xview},
        {"view_yview", Get_view_yview, Set_view_yview}, {"view_wview", Get_view_wview, Set_view_wview},
        {"view_hview", Get_view_hview, Set_view_hview}, {"view_xport", Get_view_xport, Set_view_xport},
        {"view_yport", Get_view_yport, Set_view_yport}, {"view_wport", Get_view_wport, Set_view_wport},
        {"view_hport", Get_view_hport, Set_view_hport}, {"view_angle", Get_view_angle, Set_view_angle},
        {"view_hborder", Get_view_hborder, Set_view_hborder}, {"view_vborder", Get_view_vborder, Set_view_vborder},
        {"view_hspeed", Get_view_hspeed, Set_view_hspeed}, {"view_vspeed", Get_view_vspeed, Set_view_vspeed},
        {"view_object", Get_view_object, Set_view_object}, {"view_surface_id", Get_view_surface_id, Set_view_surface_id},
        {"view_camera", Get_view_camera, Set_view_camera}, {"mouse_x", Get_mouse_x, nullptr}, {"mouse_y", Get_mouse_y, nullptr},
        {"mouse_button", Get_mouse_button, Set_mouse_button},
        {"mouse_lastbutton", Get_mouse_lastbutton, Set_mouse_lastbutton},
        {"keyboard_key", Get_keyboard_key, Set_keyboard_key},
        {"keyboard_lastkey", Get_keyboard_lastkey, Set_keyboard_lastkey},
        {"keyboard_lastchar", Get_keyboard_lastchar, Set_keyboard_lastchar},
        {"keyboard_string", Get_keyboard_string, Set_keyboard_string},
        {"cursor_sprite", Get_cursor_sprite, Set_cursor_sprite}, {"show_score", Get_show_score, Set_show_score},
        {"show_lives", Get_show_lives, Set_show_lives}, {"show_health", Get_show_health, Set_show_health},
        {"caption_score", Get_caption_score, Set_caption_score}, {"caption_lives", Get_caption_lives, Set_caption_lives},
        {"caption_health", Get_caption_health, Set_caption_health}, {"fps", Get_fps, nullptr},
        {"fps_real", Get_fps_real, nullptr}, {"current_time", Get_current_time, nullptr},
        {"current_year", Get_date<0>, nullptr}, {"current_month", Get_date<1>, nullptr},
        {"current_day", Get_date<2>, nullptr}, {"current_weekday", Get_date<3>, nullptr},
        {"current_hour", Get_date<4>, nullptr}, {"current_minute", Get_date<5>, nullptr},
        {"current_second", Get_date<6>, nullptr}, {"event_type", Get_event_type, nullptr},
        {"event_number", Get_event_number, nullptr}, {"event_object", Get_event_object, nullptr},
        {"event_action", Get_zero, nullptr}, {"error_occurred", Get_error_occurred, Set_error_occurred},
        {"error_last", Get_error_last, Set_error_last}, {"application_surface", Get_application_surface, nullptr},
        {"font_texture_page_size", Get_font_texture_page_size, Set_font_texture_page_size},
        {"audio_bus_main", Get_audio_bus_main, nullptr},
    };
    static_assert(sizeof rows / sizeof rows[0] == 101, "101 global variables");
    for (const Row& r : rows) BuiltinVariable_Add(r.name, r.get, r.set);
    OS_RegisterVariables();
    BuiltinVariables_RegisterRollback();
    BuiltinVariables_RegisterWallpaper();
}
