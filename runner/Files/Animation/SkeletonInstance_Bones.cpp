// A skeleton instance's bones and slots as scripts see them: bone set-up values and the current
// bone pose exchanged through ds_maps, slot colours and the slots' current attachments. Every
// map and list operation holds the DsMutex for its whole run.
#include <cmath>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The map's value under key as a real; false (out untouched) when the key is absent.
bool Skeleton_ReadMapReal(const CDS_Map* map, const char* key, float* out) {
    RValue k;
    k.flags = 0;
    RValue_InitString(&k, key);
    const MapEntry* entry = map->Find(&k);
    RValue_Release(&k);
    if (!entry) return false;
    *out = float(RValue_ToReal(&entry->value));
    return true;
}

void PutReal(CDS_Map* map, const char* key, double value) { map->AddEntry(key, value, nullptr); }
void PutText(CDS_Map* map, const char* key, const char* text) { map->AddEntry(key, 0.0, text); }

// The instance's placement that bone positions are turned and moved by (none without one).
struct Placement {
    double x = 0, y = 0, angle = 0;  // angle in degrees
    explicit Placement(const CInstance* instance) {
        if (!instance) return;
        x = instance->x;
        y = instance->y;
        angle = instance->image_angle;
    }
    // Skeleton space to room: turned by minus the angle, then moved to the instance.
    void ToRoom(double sx, double sy, double* rx, double* ry) const {
        double b = -angle * kDegToRad, c = std::cos(b), s = std::sin(b);
        *rx = c * sx - s * sy + x;
        *ry = s * sx + c * sy + y;
    }
    // Room to skeleton space, the inverse of ToRoom.
    void ToSkeleton(double rx, double ry, double* sx, double* sy) const {
        double a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
        double dx = rx - x, dy = ry - y;
        *sx = c * dx - s * dy;
        *sy = s * dx + c * dy;
    }
};

// Slot colour channel: clamped to 0..1 (NaN as 0), times 255, truncated.
uint32_t Channel(float value) {
    float v = value > 0 ? (value < 1 ? value : 1.0f) : 0.0f;
    return uint32_t(v * 255.0f);
}

} // namespace

// ---- Bones ------------------------------------------------------------------------------------

bool CSkeletonInstance::GetBoneData(const char* bone, int32_t map) {
    DsMutexLock lock;
    const kit::BoneData* data = skeletonData && bone ? skeletonData->FindBone(bone) : nullptr;
    if (!data) return false;
    CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    m->Clear();
    PutReal(m, "length", data->length);
    PutReal(m, "x", data->x);
    PutReal(m, "y", data->y);
    PutReal(m, "angle", data->rotation);
    PutReal(m, "xscale", data->scaleX);
    PutReal(m, "yscale", data->scaleY);
    PutText(m, "parent", data->parent ? data->parent->name.c_str() : "");
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* bone, int32_t map) {
    DsMutexLock lock;
    const kit::BoneData* found = skeletonData && bone ? skeletonData->FindBone(bone) : nullptr;
    if (!found) return false;
    const CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    // Set-up values belong to the sprite's skeleton data: every instance of it sees the change.
    auto* data = const_cast<kit::BoneData*>(found);
    Skeleton_ReadMapReal(m, "length", &data->length);
    Skeleton_ReadMapReal(m, "x", &data->x);
    Skeleton_ReadMapReal(m, "y", &data->y);
    Skeleton_ReadMapReal(m, "angle", &data->rotation);
    Skeleton_ReadMapReal(m, "xscale", &data->scaleX);
    Skeleton_ReadMapReal(m, "yscale", &data->scaleY);
    return true;
}

bool CSkeletonInstance::GetBoneState(CInstance* instance, const char* bone, int32_t map) {
    DsMutexLock lock;
    kit::Bone* b = skeleton && bone ? skeleton->FindBone(bone) : nullptr;
    if (!b) return false;
    CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    // World values from the pose as it stands, local changes since the last update included.
    Skeleton_PrepareKit();
    skeleton->UpdateWorldTransform();
    Placement place(instance);
    double wx = 0, wy = 0;
    place.ToRoom(b->worldX, b->worldY, &wx, &wy);
    m->Clear();
    PutReal(m, "x", b->x);
    PutReal(m, "y", b->y);
    PutReal(m, "angle", b->rotation);
    PutReal(m, "xscale", b->scaleX);
    PutReal(m, "yscale", b->scaleY);
    PutReal(m, "worldX", wx);
    PutReal(m, "worldY", wy);
    PutReal(m, "worldAngleX", double(b->WorldRotationX()) - place.angle);
    PutReal(m, "worldAngleY", double(b->WorldRotationY()) - place.angle);
    PutReal(m, "worldScaleX", b->WorldScaleX());
    PutReal(m, "worldScaleY", b->WorldScaleY());
    // The kit keeps one local rotation, which is also the applied one.
    PutReal(m, "appliedAngle", b->rotation);
    if (b->parent) PutText(m, "parent", b->parent->data->name.c_str());
    return true;
}

bool CSkeletonInstance::SetBoneState(CInstance* instance, const char* bone, int32_t map) {
    DsMutexLock lock;
    kit::Bone* b = skeleton && bone ? skeleton->FindBone(bone) : nullptr;
    if (!b) return false;
    const CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    Skeleton_PrepareKit();
    skeleton->UpdateWorldTransform();
    Skeleton_ReadMapReal(m, "angle", &b->rotation);
    Skeleton_ReadMapReal(m, "xscale", &b->scaleX);
    Skeleton_ReadMapReal(m, "yscale", &b->scaleY);

    // Where the bone is in the room now, unless the map places it elsewhere.
    Placement place(instance);
    double rx = 0, ry = 0;
    place.ToRoom(b->worldX, b->worldY, &rx, &ry);
    float fx = float(rx), fy = float(ry);
    Skeleton_ReadMapReal(m, "worldX", &fx);
    Skeleton_ReadMapReal(m, "worldY", &fy);
    double sx = 0, sy = 0;
    place.ToSkeleton(fx, fy, &sx, &sy);

    if (std::fabs(sx - b->worldX) < 0.01 && std::fabs(sy - b->worldY) < 0.01) {
        // The world position did not move: a plain local move.
        Skeleton_ReadMapReal(m, "x", &b->x);
        Skeleton_ReadMapReal(m, "y", &b->y);
        return true;
    }
    if (b->parent) {
        b->parent->WorldToLocal(float(sx), float(sy), &b->x, &b->y);
        return true;
    }
    // A root bone's parent space is the skeleton's own: its position and scale (y flipped in
    // y-down mode), which the root's world position is made from.
    float scaleX = skeleton->scaleX, scaleY = kit::YDown() ? -skeleton->scaleY : skeleton->scaleY;
    if (scaleX != 0) b->x = float((sx - double(skeleton->x)) / double(scaleX));
    if (scaleY != 0) b->y = float((sy - double(skeleton->y)) / double(scaleY));
    return true;
}

// ---- Slots ------------------------------------------------------------------------------------

uint32_t CSkeletonInstance::GetSlotColour(const char* slot) {
    const kit::Slot* s = skeleton && slot ? skeleton->FindSlot(slot) : nullptr;
    if (!s) return 0xFFFFFFFFu;
    return 0xFF000000u | Channel(s->colour.b) << 16 | Channel(s->colour.g) << 8 | Channel(s->colour.r);
}

float CSkeletonInstance::GetSlotAlpha(const char* slot) {
    const kit::Slot* s = skeleton && slot ? skeleton->FindSlot(slot) : nullptr;
    return s ? s->colour.a : 1.0f;
}

void CSkeletonInstance::SetSlotColour(const char* slot, int32_t colour) {
    kit::Slot* s = skeleton && slot ? skeleton->FindSlot(slot) : nullptr;
    if (!s) return;
    uint32_t c = uint32_t(colour);
    s->colour.r = float(c & 0xFF) / 255.0f;
    s->colour.g = float((c >> 8) & 0xFF) / 255.0f;
    s->colour.b = float((c >> 16) & 0xFF) / 255.0f;
}

void CSkeletonInstance::SetSlotAlpha(const char* slot, float alpha) {
    kit::Slot* s = skeleton && slot ? skeleton->FindSlot(slot) : nullptr;
    if (s) s->colour.a = alpha;
}

void CSkeletonInstance::GetSlotData(int32_t list) {
    DsMutexLock lock;
    if (!skeleton || !g_DsLists.Get(list)) return;
    for (const kit::Slot& slot : skeleton->slots) {
        if (!slot.data) continue;
        const char* attachment = slot.attachment ? slot.attachment->name.c_str() : "(none)";
        int32_t map = BuildDsMap(3, "name", 0.0, slot.data->name.c_str(), "bone", 0.0, slot.data->bone->name.c_str(),
                                 "attachment", 0.0, attachment);
        DsList_AddMap(list, map);
    }
}
