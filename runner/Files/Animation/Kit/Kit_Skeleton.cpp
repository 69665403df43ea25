// The posed skeleton: bones with world transforms, slots, skins, and the world vertices of
// attachments; the skeleton data's look-ups and the atlas attachment loader.
#include <cmath>

#include "Files/Animation/Kit/Kit.h"

namespace kit {

namespace {
bool g_yDown = false;
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979323846f;
} // namespace

void SetYDown(bool yDown) { g_yDown = yDown; }
bool YDown() { return g_yDown; }

// ---- Skeleton data look-ups -------------------------------------------------------------------

template <typename T>
T* FindByName(const std::vector<std::unique_ptr<T>>& items, const std::string& name) {
    for (const auto& item : items)
        if (item->name == name) return item.get();
    return nullptr;
}

BoneData* SkeletonData::FindBone(const std::string& n) const { return FindByName(bones, n); }
SlotData* SkeletonData::FindSlot(const std::string& n) const { return FindByName(slots, n); }
Skin* SkeletonData::FindSkin(const std::string& n) const { return FindByName(skins, n); }
EventData* SkeletonData::FindEvent(const std::string& n) const { return FindByName(events, n); }
Animation* SkeletonData::FindAnimation(const std::string& n) const { return FindByName(animations, n); }

// ---- Skins ------------------------------------------------------------------------------------

Attachment* Skin::GetAttachment(int32_t slotIndex, const std::string& n) const {
    auto it = m_index.find({slotIndex, n});
    return it == m_index.end() ? nullptr : entries[it->second].attachment.get();
}

void Skin::SetAttachment(int32_t slotIndex, const std::string& n, std::shared_ptr<Attachment> attachment) {
    auto it = m_index.find({slotIndex, n});
    if (it != m_index.end()) {
        entries[it->second].attachment = std::move(attachment);
        return;
    }
    m_index[{slotIndex, n}] = entries.size();
    entries.push_back({slotIndex, n, std::move(attachment)});
}

void Skin::AddSkin(const Skin& other) {
    for (const Entry& entry : other.entries) SetAttachment(entry.slotIndex, entry.name, entry.attachment);
}

// ---- Bones ------------------------------------------------------------------------------------

void Bone::SetToSetupPose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

void Bone::WorldToLocal(float wx, float wy, float* lx, float* ly) const {
    float det = a * d - b * c;
    float inv = det != 0 ? 1.0f / det : 0.0f;
    float px = wx - worldX, py = wy - worldY;
    *lx = (px * d - py * b) * inv;
    *ly = (py * a - px * c) * inv;
}

float Bone::WorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::WorldRotationY() const { return std::atan2(d, b) * kRadDeg; }
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

// ---- Slots ------------------------------------------------------------------------------------

void Slot::SetToSetupPose() {
    colour = data->colour;
    hasDark = data->hasDark;
    if (hasDark) dark = data->dark;
    attachment = data->attachmentName.empty() ? nullptr : skeleton->GetAttachment(data->index, data->attachmentName);
}

// ---- Skeleton ---------------------------------------------------------------------------------

Skeleton::Skeleton(const SkeletonData* skeletonData) : data(skeletonData) {
    bones.resize(data->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = data->bones[i].get();
        // Parents always come earlier, so their Bone already exists.
        if (data->bones[i]->parent) bones[i].parent = &bones[size_t(data->bones[i]->parent->index)];
    }
    slots.resize(data->slots.size());
    drawOrder.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = data->slots[i].get();
        slots[i].bone = &bones[size_t(data->slots[i]->bone->index)];
        slots[i].skeleton = this;
        drawOrder[i] = &slots[i];
    }
    SetToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
    // Bone order puts parents first, so one pass suffices.
    float sx = scaleX, sy = g_yDown ? -scaleY : scaleY;
    for (Bone& bone : bones) {
        float r = bone.rotation * kDegRad;
        float cr = std::cos(r), sr = std::sin(r);
        float la = cr * bone.scaleX, lb = -sr * bone.scaleY;
        float lc = sr * bone.scaleX, ld = cr * bone.scaleY;
        if (!bone.parent) {
            bone.a = la * sx;
            bone.b = lb * sx;
            bone.c = lc * sy;
            bone.d = ld * sy;
            bone.worldX = bone.x * sx + x;
            bone.worldY = bone.y * sy + y;
            continue;
        }
        const Bone& p = *bone.parent;
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
    }
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& bone : bones) bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    for (size_t i = 0; i < slots.size(); ++i) {
        drawOrder[i] = &slots[i];
        slots[i].SetToSetupPose();
    }
}

Bone* Skeleton::FindBone(const std::string& n) {
    for (Bone& bone : bones)
        if (bone.data->name == n) return &bone;
    return nullptr;
}

Slot* Skeleton::FindSlot(const std::string& n) {
    for (Slot& slot : slots)
        if (slot.data->name == n) return &slot;
    return nullptr;
}

void Skeleton::SetSkin(Skin* newSkin) {
    if (newSkin == skin) return;
    skin = newSkin;
    if (!skin) return;
    for (Slot& slot : slots)
        if (!slot.attachment && !slot.data->attachmentName.empty())
            if (Attachment* a = skin->GetAttachment(slot.data->index, slot.data->attachmentName)) slot.attachment = a;
}

bool Skeleton::SetSkinByName(const std::string& n) {
    Skin* found = data->FindSkin(n);
    if (!found) return false;
    SetSkin(found);
    return true;
}

Attachment* Skeleton::GetAttachment(int32_t slotIndex, const std::string& n) const {
    if (skin)
        if (Attachment* a = skin->GetAttachment(slotIndex, n)) return a;
    return data->defaultSkin ? data->defaultSkin->GetAttachment(slotIndex, n) : nullptr;
}

// ---- Attachments ------------------------------------------------------------------------------

void RegionAttachment::UpdateOffset() {
    float ow = region && region->originalWidth > 0 ? float(region->originalWidth) : width;
    float oh = region && region->originalHeight > 0 ? float(region->originalHeight) : height;
    float rw = region ? float(region->width) : width, rh = region ? float(region->height) : height;
    float ox = region ? region->offsetX : 0, oy = region ? region->offsetY : 0;
    // The region's packed rectangle inside the untrimmed image, scaled to the attachment size.
    float rsx = ow != 0 ? width / ow * scaleX : 0, rsy = oh != 0 ? height / oh * scaleY : 0;
    float lx = -width / 2 * scaleX + ox * rsx, ly = -height / 2 * scaleY + oy * rsy;
    float lx2 = lx + rw * rsx, ly2 = ly + rh * rsy;
    float r = rotation * kDegRad, cr = std::cos(r), sr = std::sin(r);
    auto put = [&](int k, float px, float py) {
        offset[2 * k] = px * cr - py * sr + x;
        offset[2 * k + 1] = px * sr + py * cr + y;
    };
    put(0, lx, ly);
    put(1, lx, ly2);
    put(2, lx2, ly2);
    put(3, lx2, ly);
    float u = region ? region->u : 0, v = region ? region->v : 0;
    float u2 = region ? region->u2 : 1, v2 = region ? region->v2 : 1;
    // Texture v runs down the page while local y runs up.
    const float uv[8] = {u, v2, u, v, u2, v, u2, v2};
    for (int k = 0; k < 8; ++k) uvs[k] = uv[k];
}

void RegionAttachment::ComputeWorldVertices(const Slot& slot, float* out, int32_t at, int32_t stride) const {
    const Bone& bone = *slot.bone;
    for (int k = 0; k < 4; ++k) {
        float ox = offset[2 * k], oy = offset[2 * k + 1];
        out[at + k * stride] = ox * bone.a + oy * bone.b + bone.worldX;
        out[at + k * stride + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

void VertexAttachment::ComputeWorldVertices(const Slot& slot, int32_t start, int32_t count, float* out, int32_t at,
                                            int32_t stride) const {
    // start and count are in floats (2 per vertex), as worldVerticesLength is.
    int32_t first = start / 2, n = count / 2;
    if (bones.empty()) {
        const Bone& bone = *slot.bone;
        for (int32_t k = 0; k < n; ++k) {
            float vx = vertices[size_t(2 * (first + k))], vy = vertices[size_t(2 * (first + k) + 1)];
            out[at + k * stride] = vx * bone.a + vy * bone.b + bone.worldX;
            out[at + k * stride + 1] = vx * bone.c + vy * bone.d + bone.worldY;
        }
        return;
    }
    const std::vector<Bone>& skeletonBones = slot.skeleton->bones;
    size_t b = 0, f = 0;  // position in bones (counts and indices) and in vertices (triples)
    for (int32_t k = 0; k < first; ++k) {
        int32_t weights = bones[b];
        b += size_t(weights) + 1;
        f += size_t(weights) * 3;
    }
    for (int32_t k = 0; k < n; ++k) {
        int32_t weights = bones[b++];
        float wx = 0, wy = 0;
        for (int32_t w = 0; w < weights; ++w, ++b, f += 3) {
            const Bone& bone = skeletonBones[size_t(bones[b])];
            float vx = vertices[f], vy = vertices[f + 1], weight = vertices[f + 2];
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[at + k * stride] = wx;
        out[at + k * stride + 1] = wy;
    }
}

void MeshAttachment::UpdateUVs() {
    uvs.resize(regionUVs.size());
    float u = region ? region->u : 0, v = region ? region->v : 0;
    float w = region ? region->u2 - region->u : 1, h = region ? region->v2 - region->v : 1;
    for (size_t k = 0; k + 1 < regionUVs.size(); k += 2) {
        uvs[k] = u + regionUVs[k] * w;
        uvs[k + 1] = v + regionUVs[k + 1] * h;
    }
}

std::shared_ptr<Attachment> AtlasAttachmentLoader::NewAttachment(AttachmentType type, const std::string& n,
                                                                 const std::string& path, std::string* error) {
    auto findRegion = [&](const char* kind) -> AtlasRegion* {
        AtlasRegion* region = m_atlas ? m_atlas->FindRegion(path) : nullptr;
        if (!region && error) *error = "Region not found in atlas: " + path + " (" + kind + " attachment: " + n + ")";
        return region;
    };
    switch (type) {
    case AttachmentType::Region: {
        AtlasRegion* region = findRegion("region");
        if (!region) return nullptr;
        auto a = std::make_shared<RegionAttachment>(n);
        a->path = path;
        a->region = region;
        return a;
    }
    case AttachmentType::Mesh: {
        AtlasRegion* region = findRegion("mesh");
        if (!region) return nullptr;
        auto a = std::make_shared<MeshAttachment>(n);
        a->path = path;
        a->region = region;
        return a;
    }
    case AttachmentType::BoundingBox: return std::make_shared<BoundingBoxAttachment>(n);
    case AttachmentType::Clipping: return std::make_shared<ClippingAttachment>(n);
    case AttachmentType::Path: return std::make_shared<PathAttachment>(n);
    case AttachmentType::Point: return std::make_shared<PointAttachment>(n);
    }
    return nullptr;
}

} // namespace kit
