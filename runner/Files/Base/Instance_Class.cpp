#include "Files/Base/Instance_Class.h"

#include <cmath>

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Code/Code_Args.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Base/MemberValuePool.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {
VXObjectBase* g_InstancePrototype = nullptr;

VXObjectBase* InstancePrototype() {
    if (!g_InstancePrototype) {
        g_InstancePrototype = StaticStruct_Create();
        g_InstancePrototype->m_className = "[[Instance]]";
    }
    return g_InstancePrototype;
}

void SelfLink(InstanceListNode* node, CInstance* owner) {
    node->next = node->prev = node;
    node->owner = owner;
}
void UnlinkNode(InstanceListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = node;
}

void SetFlag(uint32_t& flags, uint32_t bit, bool on) {
    if (on) flags |= bit;
    else flags &= ~bit;
}
} // namespace

// The collector forgets the shared prototype with the other shared objects.
void Instance_ForgetPrototype() { g_InstancePrototype = nullptr; }

CInstance::CInstance(float x0, float y0, int32_t id0, int32_t objectIndex, bool addToObjectList)
    : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), createdStep(g_PassCounter) {
    SelfLink(&collisionEventLink, this);
    SelfLink(&pendingBoxLink, this);
    for (int32_t& a : alarm) a = -1;
    SetObjectIndex(objectIndex, addToObjectList);
    x = xstart = xprevious = x0;
    y = ystart = yprevious = y0;
    id = id0;
    image_index = 0;
    image_speed = image_xscale = image_yscale = image_alpha = sequenceSpeed = 1;
    image_angle = 0;
    image_blend = 0xFFFFFF;
    direction = speed = friction = gravity = hspeed = vspeed = 0;
    gravity_direction = 270;
    destroyFrame = -1;
    Register(OBJECT_KIND_INSTANCE);
    m_prototype = InstancePrototype();
}

CInstance::~CInstance() {
    ActivationQueue_Remove(this);
    CPhysicsObject::Free(physicsBody);
    delete physicsBody;
    physicsBody = nullptr;
    delete pathState;
    pathState = nullptr;
    RemoveFromCollision();
    if (collisionEventLink.next != &collisionEventLink) UnlinkNode(&collisionEventLink);
    LeaveObjectLists();
    delete skeleton;
    delete maskSkeleton;
    skeleton = maskSkeleton = nullptr;
    sequenceInstance = nullptr;
    // A map entry must never outlive its instance.
    g_InstanceMap.Remove(id, this);
}

bool CInstance::Mark(uint32_t* bitmap, int32_t bitCount) {
    bool marked = VXObjectBase::Mark(bitmap, bitCount);
    if (marked && sequenceInstance) GC_QueueForMark(sequenceInstance, false, this);
    return marked;
}

void CInstance::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void CInstance::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void CInstance::Detach() {
    ActivationQueue_Remove(this);
    CPhysicsObject::Free(physicsBody);
    delete physicsBody;
    physicsBody = nullptr;
    RemoveFromCollision();
    LeaveObjectLists();
    delete skeleton;
    delete maskSkeleton;
    skeleton = maskSkeleton = nullptr;
    VXObjectBase::Detach();
}

void CInstance::Unlink() {
    ActivationQueue_Remove(this);
    RemoveFromCollision();
    // The binding stays readable (object name in messages); only the lists are left.
    Object_RemoveInstance(objectDef, this);
    if (previousObjectDef) Object_RemoveInstance(previousObjectDef, this);
    previousObjectDef = nullptr;
}

// After an object change the old object's lists still hold the instance until the lists are
// updated: leave both.
void CInstance::LeaveObjectLists() {
    Object_RemoveInstance(objectDef, this);
    objectDef = nullptr;
    if (previousObjectDef) Object_RemoveInstance(previousObjectDef, this);
    previousObjectDef = nullptr;
}

// ---- Object binding ----

void CInstance::SetObjectIndex(int32_t index, bool addToList) {
    object_index = index;
    if (objectDef) {
        Object_RemoveInstance(objectDef, this);
        objectDef = nullptr;
    }
    if (index == -1) object_index = 0;
    CObjectDef* object = Object_FindByIndex(index);
    if (!object) return;
    objectDef = object;
    if (addToList) Object_AddInstance(object, this);
    mask_index = object->maskIndex;
    depth = static_cast<float>(object->depth);
    if (object->flags & OBJECT_SOLID) {
        instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        QueueCollisionUpdate();
    } else {
        instanceFlags &= ~INSTANCE_SOLID;
        if (!KeepAllCollisions && !(object->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES))) RemoveFromCollision();
    }
    SetFlag(instanceFlags, INSTANCE_VISIBLE, object->flags & OBJECT_VISIBLE);
    SetFlag(instanceFlags, INSTANCE_PERSISTENT, object->flags & OBJECT_PERSISTENT);
    SetSpriteIndex(object->spriteIndex);
    SetFlag(instanceFlags, INSTANCE_MANAGED, object->flags & OBJECT_MANAGED);
    MarkBoxDirty();
}

void CInstance::ChangeObject(int32_t index) {
    std::vector<CInstance*>& changed = Instance_ChangedObjectList();
    bool listed = false;
    for (CInstance* i : changed) listed = listed || i == this;
    if (!listed) changed.push_back(this);
    instanceFlags |= INSTANCE_OBJECT_CHANGED;
    if (!previousObjectDef) previousObjectDef = objectDef;
    object_index = index;
    CObjectDef* object = Object_FindByIndex(index);
    objectDef = object;
    if (!object) return;
    mask_index = object->maskIndex;
    if (object->flags & OBJECT_SOLID) {
        instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        QueueCollisionUpdate();
    } else {
        instanceFlags &= ~INSTANCE_SOLID;
        if (!KeepAllCollisions && !(object->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES))) RemoveFromCollision();
    }
    SetFlag(instanceFlags, INSTANCE_VISIBLE, object->flags & OBJECT_VISIBLE);
    SetFlag(instanceFlags, INSTANCE_PERSISTENT, object->flags & OBJECT_PERSISTENT);
    SetSpriteIndex(object->spriteIndex);
    if (physicsBody) {
        CPhysicsObject::Free(physicsBody);
        delete physicsBody;
        physicsBody = nullptr;
    }
    if (object->usesPhysics) CreatePhysicsBody(g_CurrentRoom);
    MarkBoxDirty();
}

void CInstance::MoveToObjectList() {
    if (previousObjectDef) Object_RemoveInstance(previousObjectDef, this);
    previousObjectDef = nullptr;
    Object_AddInstance(objectDef, this);
}

// ---- Activation ----

void CInstance::Activate() {
    uint32_t before = instanceFlags;
    if (instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) Instance_PendingActivationInsert(this);
    if (instanceFlags & INSTANCE_DEACTIVATED) QueueCollisionUpdate();
    instanceFlags &= ~INSTANCE_DEACTIVATED;
    if (instanceFlags != before) {
        g_ActiveListsChanged = g_ActivationChanged = true;
        Instance_MarkSnapshotsStale();
    }
}

void CInstance::Deactivate() {
    uint32_t before = instanceFlags;
    if (!(instanceFlags & INSTANCE_IN_DEACTIVATED_LIST)) Instance_PendingActivationInsert(this);
    instanceFlags |= INSTANCE_DEACTIVATED;
    if (instanceFlags != before) {
        g_ActiveListsChanged = g_ActivationChanged = true;
        Instance_MarkSnapshotsStale();
    }
}

void CInstance::SetDeactivatedFlag(bool deactivated) {
    uint32_t before = instanceFlags;
    if (!deactivated && (instanceFlags & INSTANCE_DEACTIVATED)) QueueCollisionUpdate();
    SetFlag(instanceFlags, INSTANCE_DEACTIVATED, deactivated);
    if (instanceFlags != before) {
        g_ActiveListsChanged = g_ActivationChanged = true;
        Instance_MarkSnapshotsStale();
    }
}

// ---- Sprite and image ----

void CInstance::SetSpriteIndex(int32_t sprite) {
    if (sprite == sprite_index) return;
    lastFrameCount = -1;
    sprite_index = sprite;
    delete skeleton;
    skeleton = nullptr;
    if (Sprite_Exists(sprite)) {
        const CSprite* record = Sprite_GetByIndex(sprite);
        int32_t frames = record->frameCount;
        GetSkeletonInstance();
        if (static_cast<int64_t>(image_index) >= frames) {
            // A sprite that plays its sequence starts again from its first keyframe.
            const CSequenceSpriteFramesTrack* track = CSequenceSpriteFramesTrack::OfSequence(record->sequence);
            const CKeyFrameStoreBase* store = track ? track->keyframeStore : nullptr;
            if (store && store->GetNumKeyframes() > 0) sequenceHead = store->At(0)->frame;
            image_index = 0;
        }
    }
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    imageIndexCarry = 0;
    QueueCollisionUpdate();
}

void CInstance::SetMaskIndex(int32_t sprite) {
    if (sprite == mask_index) return;
    mask_index = sprite;
    MarkBoxDirty();
}

void CInstance::SetImageXScale(float v) {
    if (v == image_xscale) return;
    image_xscale = v;
    UpdateSimpleDrawFlag();
    MarkBoxDirty();
}

void CInstance::SetImageYScale(float v) {
    if (v == image_yscale) return;
    image_yscale = v;
    UpdateSimpleDrawFlag();
    MarkBoxDirty();
}

void CInstance::SetImageAngle(float v) {
    if (std::isnan(v)) RaiseRuntimeError("Attempting to set image angle to NaN");
    if (v == image_angle) return;
    image_angle = v;
    UpdateSimpleDrawFlag();
    MarkBoxDirty();
}

void CInstance::UpdateSimpleDrawFlag() {
    bool simple = image_xscale == 1 && image_yscale == 1 && image_angle == 0 && image_blend == 0xFFFFFF && image_alpha == 1;
    SetFlag(instanceFlags, INSTANCE_SIMPLE_DRAW, simple);
}

namespace {
// The skeleton data of a sprite index naming a skeleton sprite that has it; null otherwise.
CSkeletonSprite* SkeletonDataOf(int32_t sprite) {
    CSprite* s = Sprite_GetByIndex(sprite);
    return s && s->type == SPRITE_SKELETON ? s->skeleton : nullptr;
}
}  // namespace

CSkeletonInstance* CInstance::GetSkeletonInstance() {
    ValidateSkeleton();
    if (!skeleton)
        if (CSkeletonSprite* data = SkeletonDataOf(sprite_index)) skeleton = data->CreateInstance();
    return skeleton;
}

bool CInstance::ValidateSkeleton() {
    if (!skeleton) return false;
    // The state must still belong to the sprite's record: a sprite replaced or reloaded
    // since then has freed the data the state was built from.
    CSkeletonSprite* data = SkeletonDataOf(sprite_index);
    if (data && skeleton->skeletonData == data->skeletonData) return true;
    delete skeleton;
    skeleton = nullptr;
    return false;
}

float CInstance::GetImageNumber() {
    if (!Sprite_Exists(sprite_index)) return 0;
    return static_cast<float>(Sprite_GetByIndex(sprite_index)->frameCount);
}

float CInstance::GetImageIndex() {
    if (m_objectKind != OBJECT_KIND_INSTANCE) return 0;
    // A skeleton's frame count follows its animation: when it changed, the index (and the
    // skeleton's own frame) keep their place in the animation.
    CSprite* sprite = Sprite_GetByIndex(sprite_index);
    if (sprite && sprite->type == SPRITE_SKELETON && sprite->skeleton)
        if (CSkeletonInstance* state = GetSkeletonInstance()) {
            float count = state->GetFrameCount(sprite, 0);
            if (count != lastFrameCount) {
                if (lastFrameCount > 0 && count > 0) {
                    float ratio = count / lastFrameCount;
                    image_index *= ratio;
                    state->time *= ratio;
                }
                lastFrameCount = count;
            }
        }
    return image_index;
}

float CInstance::GetDrawDepth() const { return m_objectKind == OBJECT_KIND_INSTANCE ? depth : g_GR_Depth; }

int32_t CInstance::GetAlarm(int32_t i) const {
    return static_cast<uint32_t>(i) < INSTANCE_ALARM_COUNT ? alarm[i] : -1;
}

void CInstance::SetAlarm(int32_t i, int32_t v) {
    if (static_cast<uint32_t>(i) < INSTANCE_ALARM_COUNT) alarm[i] = v;
}

// ---- Copying ----

void CInstance::CopyFrom(CInstance* source, bool addToList) {
    LeaveObjectLists();
    lastFrameCount = -1;
    id = source->id;
    sprite_index = source->sprite_index;
    sequenceHead = source->sequenceHead;
    sequenceHeadPrevious = source->sequenceHeadPrevious;
    sequenceSpeed = source->sequenceSpeed;
    image_index = source->image_index;
    imageIndexCarry = source->imageIndexCarry;
    image_speed = source->image_speed;
    image_xscale = source->image_xscale;
    image_yscale = source->image_yscale;
    image_angle = source->image_angle;
    image_alpha = source->image_alpha;
    image_blend = source->image_blend;
    mask_index = source->mask_index;
    depth = source->depth;
    x = source->x, y = source->y, xstart = source->xstart, ystart = source->ystart;
    xprevious = source->xprevious, yprevious = source->yprevious;
    direction = source->direction, speed = source->speed, friction = source->friction;
    gravity_direction = source->gravity_direction, gravity = source->gravity;
    hspeed = source->hspeed, vspeed = source->vspeed;
    if (source->instanceFlags & INSTANCE_BBOX_DIRTY) {
        MarkBoxDirty();
    } else {
        instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    bbox_left = source->bbox_left, bbox_top = source->bbox_top;
    bbox_right = source->bbox_right, bbox_bottom = source->bbox_bottom;
    object_index = source->object_index;
    objectDef = source->objectDef;
    if (addToList && objectDef) Object_AddInstance(objectDef, this);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) alarm[i] = source->alarm[i];
    // The skeleton's animation state is copied; a mask skeleton is made again when needed.
    delete skeleton;
    delete maskSkeleton;
    skeleton = maskSkeleton = nullptr;
    if (source->ValidateSkeleton()) {
        skeleton = new CSkeletonInstance();
        skeleton->CopyFrom(source->skeleton);
    }
    // Members one level deep: arrays, structs and methods of the source get copies of their own.
    CopyObjectMembers(this, source, 1, MemberValuePool_Alloc);
    instanceFlags = source->instanceFlags;
    if (const InstancePathState* p = source->pathState) {
        SetPathIndex(p->pathIndex);
        SetPathPosition(p->position);
        SetPathPositionPrevious(p->positionPrevious);
        SetPathSpeed(p->speed);
        SetPathScale(p->scale);
        SetPathOrientation(p->orientation);
        SetPathEndAction(p->endAction);
        SetTimelineIndex(p->timelineIndex);
        SetTimelinePrevPosition(p->timelinePrevPosition);
        SetTimelinePosition(p->timelinePosition);
        SetTimelineSpeed(p->timelineSpeed);
    }
    creationCode = source->creationCode;
    preCreateCode = source->preCreateCode;
    layer = source->layer;
}

// ---- Saved state ----

namespace {
struct RecordWriter {
    IBuffer* buffer;
    void Put(int32_t type, double value) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, value);
        buffer->Write(type, &v);
    }
    void S32(int32_t v) { Put(eBuffer_S32, v); }
    void U32(uint32_t v) { Put(eBuffer_U32, v); }
    void F32(float v) { Put(eBuffer_F32, v); }
};

// Reads stop at the first failure; every later read then fails too.
struct RecordReader {
    IBuffer* buffer;
    bool ok = true;
    RValue v{};
    RecordReader(IBuffer* b) : buffer(b) {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~RecordReader() { RValue_Release(&v); }
    RValue* Take(int32_t type) {
        if (ok && buffer->Read(type, &v) != 0) ok = false;
        if (!ok) {
            RValue_Release(&v);
            RValue_InitReal(&v, 0);
        }
        return &v;
    }
    int32_t S32() { return RValue_ToInt32(Take(eBuffer_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(RValue_ToInt64(Take(eBuffer_U32))); }
    float F32() { return static_cast<float>(RValue_ToReal(Take(eBuffer_F32))); }
    bool Bool() { return Arg_GetBool(Take(eBuffer_S32), 0); }
};
} // namespace

void CInstance::SaveToBuffer(IBuffer* buffer) {
    if (instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(this, true);
    RecordWriter w{buffer};
    w.S32(id);
    w.U32(instanceFlags);
    w.S32(object_index);
    w.S32(sprite_index);
    w.F32(image_index);
    w.F32(image_speed);
    for (float f : {image_xscale, image_yscale, image_angle, image_alpha}) w.F32(f);
    w.U32(image_blend);
    w.S32(mask_index);
    w.F32(depth);
    for (float f : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction, gravity, hspeed, vspeed})
        w.F32(f);
    for (float f : {bbox_left, bbox_right, bbox_top, bbox_bottom}) w.F32(f);
    w.S32((instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    w.S32((instanceFlags & INSTANCE_VISIBLE) ? 1 : 0);
    for (int32_t a : alarm) w.S32(a);
    w.S32(pathState ? 1 : 0);
    if (const InstancePathState* p = pathState) {
        w.S32(p->pathIndex);
        for (float f : {p->position, p->positionPrevious, p->speed, p->scale, p->orientation}) w.F32(f);
        w.S32(p->endAction);
        w.F32(p->originX);
        w.F32(p->originY);
        w.S32(p->timelineIndex);
        for (float f : {p->timelinePrevPosition, p->timelinePosition, p->timelineSpeed}) w.F32(f);
    }
    w.S32(layer);
    int32_t count = 0;
    if (m_members)
        for (int32_t k = 0; k < m_members->capacity; ++k) count += m_members->entries[k].hash > 0;
    w.S32(count);
    if (!m_members) return;
    for (int32_t k = 0; k < m_members->capacity; ++k) {
        const MemberMapEntry& e = m_members->entries[k];
        if (e.hash <= 0) continue;
        w.S32(e.key);
        RValue_WriteToBuffer(e.value, buffer);
    }
}

bool CInstance::LoadFromBuffer(IBuffer* buffer, bool addToList) {
    RecordReader r(buffer);
    id = r.S32();
    uint32_t flags = r.U32();
    instanceFlags = (flags & ~INSTANCE_ON_LAYER) | (instanceFlags & INSTANCE_ON_LAYER);
    int32_t objectIndex = r.S32();
    if (!r.ok) return false;
    SetObjectIndex(objectIndex, addToList && !(instanceFlags & INSTANCE_DEACTIVATED));
    lastFrameCount = -1;
    sprite_index = r.S32();
    image_index = r.F32();
    image_speed = r.F32();
    for (float* f : {&image_xscale, &image_yscale, &image_angle, &image_alpha}) *f = r.F32();
    image_blend = r.U32();
    mask_index = r.S32();
    depth = r.F32();
    for (float* f : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction, &gravity_direction,
                     &gravity, &hspeed, &vspeed})
        *f = r.F32();
    for (float* f : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *f = r.F32();
    SetFlag(instanceFlags, INSTANCE_PERSISTENT, r.Bool());
    SetFlag(instanceFlags, INSTANCE_VISIBLE, r.Bool());
    for (int32_t& a : alarm) a = r.S32();
    if (r.Bool()) {
        SetPathIndex(r.S32());
        SetPathPosition(r.F32());
        SetPathPositionPrevious(r.F32());
        SetPathSpeed(r.F32());
        SetPathScale(r.F32());
        SetPathOrientation(r.F32());
        SetPathEndAction(r.S32());
        SetPathOriginX(r.F32());
        SetPathOriginY(r.F32());
        SetTimelineIndex(r.S32());
        SetTimelinePrevPosition(r.F32());
        SetTimelinePosition(r.F32());
        SetTimelineSpeed(r.F32());
    }
    layer = r.S32();
    int32_t count = r.S32();
    if (!r.ok || count < 0) return false;
    GCContainerScope scope(this);
    for (int32_t i = 0; i < count; ++i) {
        int32_t slot = r.S32();
        // A negative slot has no member cell: the record is corrupt.
        if (!r.ok || slot < 0) return false;
        RValue* cell = GetOrAddOwnMember(slot);
        RValue_ReadFromBuffer(cell, buffer);
    }
    return r.ok;
}

// ---- Physics ----

// The object's own physics settings become a temporary fixture definition, bound with its offset
// kept on the body.
void CInstance::CreatePhysicsBody(CRoom* room) {
    if (!objectDef || !objectDef->usesPhysics || !Sprite_Exists(sprite_index) || !room || !room->physicsWorld) return;
    int32_t count = objectDef->pointCount;
    if (count == 0) {
        g_DebugConsole.Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    CPhysicsWorld* world = room->physicsWorld;
    float offsetX = 0, offsetY = 0;
    CPhysicsFixture* def = CPhysicsFixture_Create();
    if (objectDef->shape == 0) {
        if (count < 2) {
            CPhysicsFixture_Delete(def->id);
            RaiseRuntimeError("Corrupt shape data for %s\n", objectDef->name);
            return;
        }
        if (!(std::fabs(image_xscale - image_yscale) < 0.0001f)) {
            CPhysicsFixture_Delete(def->id);
            RaiseRuntimeError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                              objectDef->name);
            return;
        }
        def->SetCircleShape(world->scale * objectDef->shapePoints[1].x * image_xscale);
        offsetX = -objectDef->shapePoints[0].x * image_xscale;
        offsetY = -objectDef->shapePoints[0].y * image_xscale;
    } else {
        def->SetPolygonShape();
        // A mirror on one axis reverses the winding: the points go in backwards to keep it.
        bool reversed = (image_xscale < 0) != (image_yscale < 0);
        for (int32_t k = 0; k < count; ++k) {
            const ShapePoint& p = objectDef->shapePoints[reversed ? count - 1 - k : k];
            def->AddPoint(p.x * world->scale * image_xscale, p.y * world->scale * image_yscale);
        }
    }
    def->density = objectDef->density;
    def->restitution = objectDef->restitution;
    def->friction = objectDef->friction;
    def->group = static_cast<int16_t>(objectDef->group);
    def->sensor = objectDef->sensor;
    def->linearDamping = objectDef->linearDamping;
    def->angularDamping = objectDef->angularDamping;
    def->awake = objectDef->awake;
    def->kinematic = objectDef->kinematic;
    int32_t id = def->id;
    // The definition goes even when the bind raises.
    struct Drop {
        int32_t id;
        ~Drop() { CPhysicsFixture_Delete(id); }
    } drop{id};
    world->CreateBody(def, this, offsetX, offsetY, true);
}

void CInstance::RebuildPhysicsBody(CRoom* room) {
    if (physicsBody) {
        CPhysicsObject::Free(physicsBody);
        delete physicsBody;
        physicsBody = nullptr;
    }
    if (objectDef && objectDef->usesPhysics) CreatePhysicsBody(room);
}

void Instances_DeleteAll() {
    for (int32_t b = 0; b < InstanceIdMap::kBuckets; ++b) {
        while (InstanceMapNode* node = g_InstanceMap.buckets[b]) {
            CInstance* instance = node->value;
            g_InstanceMap.Remove(node->key, instance);
            delete instance;
        }
    }
    g_InstanceMap.Clear();
}
