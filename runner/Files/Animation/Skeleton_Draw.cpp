// The skeleton renderer and the four skeleton drawers (a sprite's skeleton by frame and by time,
// its collision outlines, and a copy of an instance's skeleton), plus the outline lines.
#include "Files/Animation/Skeleton_Draw.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

SkeletonTintBlack Skeleton_TintBlackState;
SkeletonVertexBuffer Skeleton_VertexBuffer;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::align_val_t kBufferAlignment{128};

// Blend factors as the back end's render states take them.
constexpr uint32_t kOne = 2, kInvSrcColour = 4, kSrcAlpha = 5, kInvSrcAlpha = 6, kDestColour = 9;
constexpr int32_t kBlendStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};

// The batcher's 24-byte textured 2-D vertex.
struct SkeletonVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(SkeletonVertex) == 24, "the batcher's 2-D vertex");

constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

void SetBlend(uint32_t source, uint32_t destination) {
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, source);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, destination);
    g_RenderStateManager.SetRenderState(RS_SRCBLENDALPHA, source);
    g_RenderStateManager.SetRenderState(RS_DESTBLENDALPHA, destination);
}

// Source and destination factors of a slot blend mode for a plain or a premultiplied page.
void SlotBlend(kit::BlendMode mode, bool premultiplied, uint32_t* source, uint32_t* destination) {
    switch (mode) {
    case kit::BlendMode::Normal: *source = premultiplied ? kOne : kSrcAlpha, *destination = kInvSrcAlpha; return;
    case kit::BlendMode::Additive: *source = premultiplied ? kOne : kSrcAlpha, *destination = kOne; return;
    case kit::BlendMode::Multiply: *source = kDestColour, *destination = kInvSrcAlpha; return;
    case kit::BlendMode::Screen: *source = kOne, *destination = kInvSrcColour; return;
    }
    *source = kSrcAlpha, *destination = kInvSrcAlpha;
}

// A channel 0..1 as a byte; values outside (a script's alpha of 2 or -1) are held at the ends.
uint32_t ChannelByte(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return uint32_t(scaled);
}

// The texture of an atlas page: its page item's when it has one, else its own texture id.
D3DTexture* PageTexture(const kit::AtlasPage* page) {
    if (!page || !page->rendererObject) return nullptr;
    const auto* record = static_cast<const SkeletonPageTexture*>(page->rendererObject);
    int32_t id = record->pageItem ? record->pageItem->texture : record->textureId;
    if (id < 0) return nullptr;
    GR_Texture* texture = GR_Texture_Get(id, false, false, false, true);
    return texture ? texture->texture : nullptr;
}

// The tint-black uniform of the current shader: looked up again only when the shader changed.
void FollowShader() {
    SkeletonTintBlack& t = Skeleton_TintBlackState;
    if (g_CurrentShader == t.shader) return;
    t.shader = g_CurrentShader;
    t.uniform = t.shader ? Shader_GetUniform(t.shader, kSkeletonTintBlackUniform) : -1;
    t.forceUpload = true;
}

// Uploads the slot's dark colour when it differs from what the shader holds; the vertices
// already batched keep the old values.
void UploadTintBlack(const kit::Slot& slot, float r, float g, float b, float alpha) {
    SkeletonTintBlack& t = Skeleton_TintBlackState;
    if (!g_CurrentShader || t.uniform == -1) return;
    float values[4] = {0, 0, 0, alpha};
    if (slot.hasDark) {
        values[0] = slot.dark.r * r;
        values[1] = slot.dark.g * g;
        values[2] = slot.dark.b * b;
    }
    if (!t.forceUpload && std::memcmp(values, t.values, sizeof values) == 0) return;
    GR_Batch_Flush();
    std::memcpy(t.values, values, sizeof values);
    t.forceUpload = false;
    Shader_SetUniformFArray(t.uniform, 4, t.values);
}

// Serves skeletons drawn without a sprite record (none found for a copied instance).
kit::SkeletonClipping* SharedClipper() {
    static kit::SkeletonClipping clipper;
    return &clipper;
}

// A temporary skeleton instance, destroyed with its holder.
struct TemporaryDeleter {
    void operator()(CSkeletonInstance* s) const { s->Destroy(); }
};
using Temporary = std::unique_ptr<CSkeletonInstance, TemporaryDeleter>;

Temporary TemporaryFrom(const CSkeletonSprite* record) {
    Temporary t(new CSkeletonInstance());
    t->Init(record);
    return t;
}

// The sprite whose skeleton record this is; null when no sprite holds it.
CSprite* SpriteOfRecord(const CSkeletonSprite* record) {
    for (int32_t i = 0; i < g_SpriteCount; ++i)
        if (CSprite* s = g_SpriteTable[i]; s && s->type == SPRITE_SKELETON && s->skeleton == record) return s;
    return nullptr;
}

// The record that built this skeleton data; null when no sprite holds it.
CSkeletonSprite* RecordOfData(const kit::SkeletonData* data) {
    if (!data) return nullptr;
    for (int32_t i = 0; i < g_SpriteCount; ++i)
        if (CSprite* s = g_SpriteTable[i]; s && s->type == SPRITE_SKELETON && s->skeleton && s->skeleton->skeletonData == data)
            return s->skeleton;
    return nullptr;
}

const char* TrackZeroName(CSkeletonInstance* s) { return s->GetAnimation(0); }
const char* SkinName(const CSkeletonInstance* s) {
    return s->skeleton && s->skeleton->skin ? s->skeleton->skin->name.c_str() : "";
}

} // namespace

// ---- Vertex buffer ----------------------------------------------------------------------------

float* Skeleton_GetVertexBuffer(int32_t n) {
    SkeletonVertexBuffer& b = Skeleton_VertexBuffer;
    if (n < 0) return nullptr;
    if (b.data && b.capacity >= n) return b.data;
    int64_t capacity = 1;
    while (capacity < n) capacity <<= 1;
    ::operator delete[](b.data, kBufferAlignment);
    b.data = nullptr;
    b.capacity = 0;
    b.data = static_cast<float*>(::operator new[](size_t(capacity) * 2 * sizeof(float), kBufferAlignment, std::nothrow));
    if (b.data) b.capacity = int32_t(capacity);
    return b.data;
}

// ---- Renderer ---------------------------------------------------------------------------------

void Skeleton_ForgetShader() {
    Skeleton_TintBlackState.shader = nullptr;
    Skeleton_TintBlackState.uniform = -1;
}

void Skeleton_Render(CSkeletonSprite* sprite, kit::Skeleton* skeleton, float x, float y, uint32_t colour, float alpha,
                     float angle) {
    if (!skeleton) return;
    const bool slotModes = g_SkeletonBlendModes, overrideOn = g_SkeletonBlendOverride;
    uint32_t saved[4] = {};
    bool standard = false;
    if (slotModes || overrideOn) {
        for (int i = 0; i < 4; ++i) saved[i] = g_RenderStateManager.GetRenderState(kBlendStates[i]);
        standard = slotModes || (saved[0] == kSrcAlpha && saved[1] == kInvSrcAlpha && saved[2] == kSrcAlpha &&
                                 saved[3] == kInvSrcAlpha);
    }
    const float R = float(colour & 0xFF) / 255.0f, G = float((colour >> 8) & 0xFF) / 255.0f,
                B = float((colour >> 16) & 0xFF) / 255.0f;
    FollowShader();
    const double radians = -double(angle) * kPi / 180.0;
    const float c = float(std::cos(radians)), s = float(std::sin(radians));
    kit::SkeletonClipping* clipper = sprite ? sprite->clipper : SharedClipper();
    bool lastPremultiplied = false;
    const kit::Colour& sc = skeleton->colour;

    for (kit::Slot* slot : skeleton->drawOrder) {
        kit::Attachment* attachment = slot->attachment;
        if (!attachment) {
            if (clipper) clipper->ClipEnd(*slot);
            continue;
        }
        kit::Colour ac;
        const kit::AtlasPage* page = nullptr;
        if (attachment->type == kit::AttachmentType::Region) {
            const auto* region = static_cast<const kit::RegionAttachment*>(attachment);
            ac = region->colour;
            page = region->region ? region->region->page : nullptr;
        } else if (attachment->type == kit::AttachmentType::Mesh) {
            const auto* mesh = static_cast<const kit::MeshAttachment*>(attachment);
            ac = mesh->colour;
            page = mesh->region ? mesh->region->page : nullptr;
        }
        const bool premultiplied = page && page->premultiplied;
        float r = sc.r * slot->colour.r * ac.r * R, g = sc.g * slot->colour.g * ac.g * G,
              b = sc.b * slot->colour.b * ac.b * B, a = sc.a * slot->colour.a * ac.a * alpha;

        if (slotModes) {
            uint32_t source, destination;
            SlotBlend(slot->data->blendMode, premultiplied, &source, &destination);
            SetBlend(source, destination);
            if (premultiplied) r *= a, g *= a, b *= a;
        } else if (standard && overrideOn) {
            if (premultiplied != lastPremultiplied) {
                SetBlend(premultiplied ? kOne : kSrcAlpha, kInvSrcAlpha);
                lastPremultiplied = premultiplied;
            }
            if (premultiplied) r *= a, g *= a, b *= a;
        }
        const uint32_t packed = ChannelByte(r) | ChannelByte(g) << 8 | ChannelByte(b) << 16 | ChannelByte(a) << 24;
        UploadTintBlack(*slot, R, G, B, alpha);

        const float* vertices = nullptr;
        const float* uvs = nullptr;
        const uint16_t* indices = nullptr;
        int32_t indexCount = 0;
        switch (attachment->type) {
        case kit::AttachmentType::Region: {
            const auto* region = static_cast<const kit::RegionAttachment*>(attachment);
            float* buffer = Skeleton_GetVertexBuffer(4);
            if (!buffer) break;
            region->ComputeWorldVertices(*slot, buffer, 0, 2);
            vertices = buffer, uvs = region->uvs, indices = kQuadIndices, indexCount = 6;
            break;
        }
        case kit::AttachmentType::Mesh: {
            const auto* mesh = static_cast<const kit::MeshAttachment*>(attachment);
            float* buffer = Skeleton_GetVertexBuffer(mesh->worldVerticesLength / 2);
            if (!buffer) break;
            mesh->ComputeWorldVertices(*slot, 0, mesh->worldVerticesLength, buffer, 0, 2);
            vertices = buffer, uvs = mesh->uvs.data(), indices = mesh->triangles.data();
            indexCount = int32_t(mesh->triangles.size());
            break;
        }
        case kit::AttachmentType::Clipping:
            if (!clipper) {
                if (!sprite) break;
                sprite->clipper = new kit::SkeletonClipping();
                clipper = sprite->clipper;
            }
            clipper->ClipStart(*slot, static_cast<const kit::ClippingAttachment*>(attachment));
            continue;
        default: break;
        }

        D3DTexture* texture = indexCount > 0 ? PageTexture(page) : nullptr;
        if (texture && clipper && clipper->IsClipping()) {
            clipper->ClipTriangles(vertices, indices, indexCount / 3, uvs);
            vertices = clipper->clippedVertices.data();
            uvs = clipper->clippedUVs.data();
            indices = clipper->clippedTriangles.data();
            indexCount = int32_t(clipper->clippedTriangles.size());
        }
        if (texture && indexCount > 0) {
            auto* out = static_cast<SkeletonVertex*>(GR_Batch_Reserve(PrimType_TriangleList, texture, 24, indexCount));
            if (out) {
                const float z = g_GR_Depth;
                for (int32_t k = 0; k < indexCount; ++k) {
                    const size_t i = indices[k];
                    const float vx = vertices[2 * i], vy = vertices[2 * i + 1];
                    out[k] = {uvs[2 * i], uvs[2 * i + 1], packed, c * vx - s * vy + x, s * vx + c * vy + y, z};
                }
            }
        }
        if (clipper) clipper->ClipEnd(*slot);
    }
    if (clipper) clipper->ClipEnd();
    if (standard && (slotModes || lastPremultiplied))
        for (int i = 0; i < 4; ++i) g_RenderStateManager.SetRenderState(kBlendStates[i], saved[i]);
}

// ---- Lines ------------------------------------------------------------------------------------

void Skeleton_DrawLine(float x1, float y1, float x2, float y2) {
    if (!g_CurrentShader) {
        Draw_Line(x1, y1, x2, y2);
        return;
    }
    if (!g_WhiteTexture.record) return;
    auto* v = static_cast<SkeletonVertex*>(GR_Batch_Reserve(PrimType_LineList, g_WhiteTexture.record->texture, 24, 2));
    if (!v) return;
    const uint32_t colour = GR_GetDrawColour();
    v[0] = {0, 0, colour, x1, y1, g_GR_Depth};
    v[1] = {0, 0, colour, x2, y2, g_GR_Depth};
}

void Skeleton_DrawBounds(const kit::SkeletonBounds* bounds, float x, float y) {
    if (!bounds || bounds->polygons.empty()) return;
    const float left = bounds->minX + x, top = bounds->minY + y, right = bounds->maxX + x, bottom = bounds->maxY + y;
    Skeleton_DrawLine(left, top, left, bottom);
    Skeleton_DrawLine(left, bottom, right, bottom);
    Skeleton_DrawLine(right, bottom, right, top);
    Skeleton_DrawLine(right, top, left, top);
    for (const std::vector<float>& polygon : bounds->polygons) {
        const size_t n = polygon.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            const size_t j = (k + 1) % n;
            Skeleton_DrawLine(polygon[2 * k] + x, polygon[2 * k + 1] + y, polygon[2 * j] + x, polygon[2 * j + 1] + y);
        }
    }
}

// ---- Drawers ----------------------------------------------------------------------------------

void CSkeletonSprite::Draw(const char* animation, const char* skin, float frame, float x, float y, float xScale,
                           float yScale, float angle, uint32_t colour, float alpha, CInstance* instance,
                           CSprite* sprite) {
    Skeleton_PrepareKit();
    CSkeletonInstance* state = instance ? instance->GetSkeletonInstance() : nullptr;
    Temporary temporary;
    if (!state) {
        temporary = TemporaryFrom(this);
        state = temporary.get();
    }
    const kit::Animation* before = state->currentAnimation;
    if (!animation) state->SetAnimation(nullptr, true, nullptr);
    else if (std::strcmp(animation, TrackZeroName(state)) != 0) state->SetAnimation(animation, true, nullptr);
    if (!skin) state->SetSkinByName(nullptr);
    else if (std::strcmp(skin, SkinName(state)) != 0) state->SetSkinByName(skin);
    if (state->currentAnimation != before) state->dirty = true;
    state->Update(frame, xScale, yScale, angle, nullptr, sprite);
    if (state->skeleton) Skeleton_Render(this, state->skeleton, x, y, colour, alpha, angle);
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y, float xScale,
                               float yScale, float angle, uint32_t colour, float alpha) {
    Skeleton_PrepareKit();
    Temporary state = TemporaryFrom(this);
    // Without an animation there is no length to turn the time into a frame: nothing is drawn.
    if (!state->skeleton || !skeletonData || skeletonData->animations.empty()) return;
    state->SetAnimation(animation, true, nullptr);
    // A state fresh from the sprite holds no skin struct, so there is none to drop here.
    const char* name = skin ? skin : (skeletonData->defaultSkin ? skeletonData->defaultSkin->name.c_str() : nullptr);
    if (name && (!state->skeleton->skin || state->skeleton->skin->name != name)) {
        state->skeleton->SetSkinByName(name);
        Skeleton_SetSlotsToSetupPose(state->skeleton);
    }
    const kit::TrackEntry* track = state->state->GetCurrent(0);
    const double fps = GameSpeed_GetFPS();
    const double frames = track && track->animation ? double(track->animation->duration) * fps : 0.0;
    const double duration = state->currentAnimation ? double(state->currentAnimation->duration) : 0.0;
    // An animation of no length shows its first frame.
    const float frame = duration > 0 ? float(std::floor(double(time) / duration * frames + 0.5)) : 0.0f;
    state->Update(frame, xScale, yScale, angle, nullptr, nullptr);
    Skeleton_Render(this, state->skeleton, x, y, colour, alpha, angle);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xScale, float yScale,
                                    float angle, uint32_t) {
    Skeleton_PrepareKit();
    Temporary state = TemporaryFrom(this);
    if (!state->skeleton) return;
    state->SetAnimation(animation, true, nullptr);
    state->Update(frame, xScale, yScale, angle, nullptr, SpriteOfRecord(this));
    Skeleton_DrawBounds(state->rotatedBounds, x, y);
}

void CSkeletonInstance::DrawInstance(const char* animation, const char* skin, float frame, float x, float y,
                                     float xScale, float yScale, float angle, uint32_t colour, float alpha) {
    Skeleton_PrepareKit();
    Temporary copy(new CSkeletonInstance());
    copy->CopyFrom(this);
    copy->SetAnimation(animation, true, nullptr);
    copy->ReleaseSkinStruct();
    const char* name = skin;
    if (!name && copy->skeletonData && copy->skeletonData->defaultSkin) name = copy->skeletonData->defaultSkin->name.c_str();
    if (name && copy->skeleton && (!copy->skeleton->skin || copy->skeleton->skin->name != name)) {
        copy->skeleton->SetSkinByName(name);
        Skeleton_SetSlotsToSetupPose(copy->skeleton);
    }
    copy->Update(frame, xScale, yScale, angle, nullptr, nullptr);
    // Slots the source shows empty, or showing an attachment made from a sprite, show the same on
    // the copy; the others keep the copy's pose.
    if (skeleton)
        for (const kit::Slot& from : skeleton->slots) {
            const char* slotName = from.data->name.c_str();
            if (!from.attachment) {
                copy->SetAttachment(slotName, nullptr, true);
                continue;
            }
            for (int32_t i = 0; i < copy->customCount; ++i)
                if (copy->customAttachments[i] && copy->customAttachments[i]->name == from.attachment->name) {
                    copy->SetAttachment(slotName, from.attachment->name.c_str(), true);
                    break;
                }
        }
    Skeleton_Render(RecordOfData(skeletonData), copy->skeleton, x, y, colour, alpha, angle);
}
