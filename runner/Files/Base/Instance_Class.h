#pragma once
// stable interface
// An instance of an object: a collected object of kind 1 whose built-in instance variables are
// typed fields (floats are single precision), with its flags, its object binding, alarms,
// activation, path state and saved-game record. Motion and paths live in Instance_Motion.cpp.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

struct CObjectDef;
class CPhysicsObject;
class CSkeletonInstance;
class CCode;
class CRoom;
class IBuffer;
struct OrientedBox;
struct CollisionBox;
class CDS_List;

// Instance flags (instanceFlags).
constexpr uint32_t INSTANCE_DESTROYED = 0x1;
constexpr uint32_t INSTANCE_DEACTIVATED = 0x2;
constexpr uint32_t INSTANCE_CREATED = 0x4; // set just before the Create event
constexpr uint32_t INSTANCE_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTANCE_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_SOLID = 0x20;
constexpr uint32_t INSTANCE_PERSISTENT = 0x40;
constexpr uint32_t INSTANCE_PRECISE_BOX = 0x200;
constexpr uint32_t INSTANCE_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTANCE_TIMELINE_LOOP = 0x1000;
constexpr uint32_t INSTANCE_SIMPLE_DRAW = 0x4000;
constexpr uint32_t INSTANCE_IN_TREE = 0x8000;
constexpr uint32_t INSTANCE_SEQUENCE_CREATED = 0x10000;
constexpr uint32_t INSTANCE_IN_SEQUENCE = 0x20000;
constexpr uint32_t INSTANCE_OBJECT_CHANGED = 0x40000;
constexpr uint32_t INSTANCE_IN_DEACTIVATED_LIST = 0x80000;
constexpr uint32_t INSTANCE_DESTROY_PENDING = 0x100000;
constexpr uint32_t INSTANCE_MANAGED = 0x200000;
constexpr uint32_t INSTANCE_DESTROY_WITH_EVENT = 0x400000;
constexpr uint32_t INSTANCE_SEQUENCE_TAKEN = 0x800000;
constexpr uint32_t INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000;
constexpr uint32_t INSTANCE_COLLISION_SPACE_1 = 0x2000000;
constexpr uint32_t INSTANCE_COLLISION_SPACE_2 = 0x4000000;
// Live: none of destroyed, deactivated, destruction pending. Lookups by id skip only the dead.
constexpr uint32_t INSTANCE_NOT_LIVE = 0x100003;
constexpr uint32_t INSTANCE_DEAD = 0x100001;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// Path and timeline state, made by the first setter that needs it.
struct InstancePathState {
    int32_t pathIndex = -1;
    float position = 0;
    float positionPrevious = 0;
    float speed = 0;
    float scale = 0;
    float orientation = 0;
    int32_t endAction = 0; // 0 stop, 1 restart, 2 continue, 3 reverse
    float originX = 0, originY = 0;
    int32_t timelineIndex = -1;
    float timelinePrevPosition = 0;
    float timelinePosition = 0;
    float timelineSpeed = 1;
};

class CInstance;
// A node of an intrusive list; one that is in no list points at itself.
struct InstanceListNode {
    InstanceListNode* next;
    InstanceListNode* prev;
    CInstance* owner;
};

class CInstance : public VXObjectBase {
public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectList);
    // An instance bound to no object (tests and stand-ins).
    explicit CInstance(int32_t id) : CInstance(0, 0, id, -1, false) {}
    ~CInstance() override;

    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;
    void Detach() override;
    void Unlink();
    void LeaveObjectLists();

    bool IsLive() const { return (instanceFlags & INSTANCE_NOT_LIVE) == 0; }
    bool IsDead() const { return (instanceFlags & INSTANCE_DEAD) != 0; }

    // Object binding.
    void SetObjectIndex(int32_t objectIndex, bool addToList);
    void ChangeObject(int32_t objectIndex);
    void MoveToObjectList();

    // Activation.
    void Activate();
    void Deactivate();
    void SetDeactivatedFlag(bool deactivated);

    // Sprite and image.
    void SetSpriteIndex(int32_t sprite);
    void SetMaskIndex(int32_t sprite);
    void SetImageXScale(float v);
    void SetImageYScale(float v);
    void SetImageAngle(float v);
    void UpdateSimpleDrawFlag();
    float GetImageIndex();
    float GetImageNumber();
    CSkeletonInstance* GetSkeletonInstance();
    bool ValidateSkeleton();
    float GetDrawDepth() const;
    int32_t GetAlarm(int32_t i) const;
    void SetAlarm(int32_t i, int32_t v);

    // Copying and saved state.
    void CopyFrom(CInstance* source, bool addToList);
    void SaveToBuffer(IBuffer* buffer);
    // False when the record is cut short or corrupt (the fields read so far stay).
    bool LoadFromBuffer(IBuffer* buffer, bool addToList);

    // Physics.
    void CreatePhysicsBody(CRoom* room);
    void RebuildPhysicsBody(CRoom* room);

    // Collision bookkeeping (the collision subsystem's operations).
    void QueueCollisionUpdate();
    // The box no longer fits the instance: recompute it before the next query.
    void MarkBoxDirty() {
        instanceFlags |= INSTANCE_BBOX_DIRTY;
        QueueCollisionUpdate();
    }
    void RemoveFromCollision();
    // Into the collision-event list (when its object takes part in collision events).
    void LinkCollisionEventList();
    void InitCollision();

    // Bounding box and shape tests (Instance_Bounds.cpp).
    void EnsureBoundingBox(bool updateTree);
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionSkeletonPair(CInstance* other, bool precise);
    OrientedBox GetOrientedBox();
    bool UsesSkeletonCollision();
    CSkeletonInstance* GetMaskSkeleton();
    CSkeletonInstance* GetCollisionSkeleton();
    float GetCollisionFrame(bool consumeCarry);
    // Moves the collision-tree entry from the old box to the current one (Object_Collision.cpp).
    void UpdateCollisionTree(const CollisionBox& oldBox);

    // Place tests and motion commands (Run_Command.cpp). With a list, every hit is appended to it.
    CInstance* InstancePlace(float px, float py, int32_t target, CDS_List* list);
    bool PlaceEmpty(float px, float py, int32_t target);
    bool PlaceFree(float px, float py);
    bool PlaceMeetingForMotion(float px, float py, int32_t target);
    void MoveContact(float direction, float maxDistance, bool all);
    void MoveOutside(float direction, float maxDistance, bool all);
    void Bounce(bool precise, bool all);
    void MoveTowardsPoint(float tx, float ty, float sp);
    void MoveSnap(float hsnap, float vsnap);

    // Motion (Instance_Motion.cpp).
    void ComputeDirectionSpeed();
    void ComputeHVSpeed();
    void SetDirection(float d);
    void SetSpeed(float s);
    void SetHSpeed(float h);
    void SetVSpeed(float v);
    void AddMotion(float direction, float length);
    void ApplyFriction();
    void SetPosition(float x, float y);

    // Path and timeline state setters: each makes the record when missing.
    InstancePathState* GetPathState();
    void SetPathIndex(int32_t v);
    void SetPathPosition(float v);
    void SetPathPositionPrevious(float v);
    void SetPathSpeed(float v);
    void SetPathScale(float v);
    void SetPathOrientation(float v);
    void SetPathEndAction(int32_t v);
    void SetPathOriginX(float v);
    void SetPathOriginY(float v);
    void SetTimelineIndex(int32_t v);
    void SetTimelinePrevPosition(float v);
    void SetTimelinePosition(float v);
    void SetTimelineSpeed(float v);
    void StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative, int32_t endAction);
    bool AdvancePath();

    // Linear and potential-field stepping (Motion/Motion_Planning.cpp). A target of -3 means
    // none given: then checkAll chooses between "no instance" and "no solid instance" as free.
    bool MpLinearStep(float xg, float yg, float stepSize, int32_t target, bool checkAll);
    bool MpLinearPath(int32_t path, float xg, float yg, float stepSize, int32_t target, bool checkAll);
    bool MpPotentialStep(float xg, float yg, float stepSize, int32_t target, bool checkAll);
    bool MpPotentialPath(int32_t path, float xg, float yg, float stepSize, float factor, int32_t target, bool checkAll);

    int64_t createdStep;
    CObjectDef* objectDef = nullptr;
    CPhysicsObject* physicsBody = nullptr;
    CSkeletonInstance* skeleton = nullptr;
    CSkeletonInstance* maskSkeleton = nullptr;
    VXObjectBase* sequenceInstance = nullptr;
    uint32_t instanceFlags = INSTANCE_DRAWN_BY_SEQUENCE;
    // The mouse enter and leave test: bits 0..1 its last result (1 inside, 2 outside, 0 never
    // tested), bits 2..3 how that result changed at the last test.
    uint16_t hoverState = 0;
    int32_t id = 0;
    int32_t object_index = 0;
    int32_t sprite_index = -1;
    float sequenceHead = 0;
    float sequenceHeadPrevious = 0;
    float sequenceSpeed = 1;
    float image_index = 0;
    float imageIndexCarry = 0;
    float image_speed = 1;
    float image_xscale = 1, image_yscale = 1;
    float image_angle = 0;
    float image_alpha = 1;
    uint32_t image_blend = 0xFFFFFF;
    float x = 0, y = 0;
    float xstart = 0, ystart = 0;
    float xprevious = 0, yprevious = 0;
    float direction = 0, speed = 0;
    float friction = 0;
    float gravity_direction = 270;
    float gravity = 0;
    float hspeed = 0, vspeed = 0;
    float bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    int32_t alarm[INSTANCE_ALARM_COUNT];
    int64_t destroyFrame = -1;
    InstancePathState* pathState = nullptr;
    CCode* creationCode = nullptr;
    CCode* preCreateCode = nullptr;
    CObjectDef* previousObjectDef = nullptr;
    int32_t layer = -1;
    int32_t mask_index = -1;
    CInstance* roomNext = nullptr;
    CInstance* roomPrev = nullptr;
    InstanceListNode collisionEventLink;
    InstanceListNode pendingBoxLink;
    float depth = 0;
    float lastFrameCount = -1;
    int32_t collisionStamp = -1;
};

// The bounding box from the sprite or mask (refresh: also move the collision-tree entry).
void Compute_BoundingBox(CInstance* instance, bool refresh);
// Forgets the shared "[[Instance]]" prototype (with the other shared objects).
void Instance_ForgetPrototype();
// Game end: deletes every instance of the instance-id map and empties it.
void Instances_DeleteAll();
