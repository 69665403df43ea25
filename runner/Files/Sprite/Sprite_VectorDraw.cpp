// Drawing vector frames: the type-1 display list walked with its clip layers kept in the
// stencil (each active clip layer adds one, so the placements inside all of them are where the
// stencil equals their count), and the single shape of a type-3 frame. Every frame leaves the
// sampler and render states it touched as it found them.
#include <algorithm>
#include <cmath>

#include "Files/Code/Code_Nursery.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Sprite/Sprite_VectorCache.h"

namespace {

constexpr uint32_t kStencilAlways = 8, kStencilEqual = 3;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;

// The states a vector frame changes, put back when it is done.
struct SavedStates {
    uint32_t addressU, addressV, ref, enable, func, pass, colourWrite, zWrite;
    SavedStates() {
        const RenderStateManager& r = g_RenderStateManager;
        addressU = r.GetSamplerState(0, SS_ADDRESSU);
        addressV = r.GetSamplerState(0, SS_ADDRESSV);
        ref = r.GetRenderState(RS_STENCILREF);
        enable = r.GetRenderState(RS_STENCILENABLE);
        func = r.GetRenderState(RS_STENCILFUNC);
        pass = r.GetRenderState(RS_STENCILPASS);
        colourWrite = r.GetRenderState(RS_COLORWRITEENABLE);
        zWrite = r.GetRenderState(RS_ZWRITEENABLE);
    }
    ~SavedStates() {
        RenderStateManager& r = g_RenderStateManager;
        r.SetSamplerState(0, SS_ADDRESSU, addressU);
        r.SetSamplerState(0, SS_ADDRESSV, addressV);
        r.SetRenderState(RS_STENCILREF, ref);
        r.SetRenderState(RS_STENCILENABLE, enable);
        r.SetRenderState(RS_STENCILFUNC, func);
        r.SetRenderState(RS_STENCILPASS, pass);
        r.SetRenderState(RS_COLORWRITEENABLE, colourWrite);
        r.SetRenderState(RS_ZWRITEENABLE, zWrite);
    }
    // Stencil only: the clip shape marks the stencil and nothing else.
    void MaskOnly(uint32_t pass) const {
        RenderStateManager& r = g_RenderStateManager;
        r.SetRenderState(RS_STENCILFUNC, kStencilAlways);
        r.SetRenderState(RS_STENCILPASS, pass);
        r.SetRenderState(RS_COLORWRITEENABLE, 0);
        r.SetRenderState(RS_ZWRITEENABLE, 0);
    }
    // Draw where the stencil equals `layers`.
    void InsideLayers(uint32_t layers) const {
        RenderStateManager& r = g_RenderStateManager;
        r.SetRenderState(RS_STENCILREF, layers);
        r.SetRenderState(RS_STENCILFUNC, kStencilEqual);
        r.SetRenderState(RS_STENCILPASS, kStencilKeep);
        r.SetRenderState(RS_COLORWRITEENABLE, colourWrite);
        r.SetRenderState(RS_ZWRITEENABLE, zWrite);
    }
};

uint32_t ColourWord(uint32_t colour, float alpha) {
    float a = alpha * 255.0f;
    uint32_t byte = !(a >= 0.0f) ? 0u : a >= 255.0f ? 255u : uint32_t(a);
    return byte << 24 | (colour & 0xFFFFFFu);
}

void Translate(float m[16], float x, float y) {
    Matrix_Identity(m);
    m[12] = x, m[13] = y;
}

// T(-ox, -oy) x Scale(sx, sy) x Rz(angle) x T(x, y).
void SpriteMatrix(float out[16], float ox, float oy, float sx, float sy, float angle, float x, float y) {
    float t[16], s[16], r[16];
    Translate(out, -ox, -oy);
    Matrix_Identity(s);
    s[0] = sx, s[5] = sy;
    Matrix_Multiply(out, out, s);
    Matrix_BuildRotationZ(r, angle);
    Matrix_Multiply(out, out, r);
    Translate(t, x, y);
    Matrix_Multiply(out, out, t);
}

// Maps the gradient square -16384..16384 onto 0..1.
void UVBase(float b[16]) {
    Matrix_Identity(b);
    b[0] = b[5] = 1.0f / 32768.0f;
    b[12] = b[13] = 0.5f;
}

// The fringe width that gives `level` pixels on screen under M and the current transforms.
float FringeWidth(const float M[16], float level) {
    float wvp[16], F[16];
    GR_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    Matrix_Multiply(F, M, wvp);
    float px[3], py[3];
    const float in[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        float x = in[k][0], y = in[k][1], z = g_GR_Depth;
        float X = x * F[0] + y * F[4] + z * F[8] + F[12];
        float Y = x * F[1] + y * F[5] + z * F[9] + F[13];
        float W = x * F[3] + y * F[7] + z * F[11] + F[15];
        px[k] = X / W * float(g_ViewportW);
        py[k] = Y / W * float(g_ViewportH);
    }
    float d1 = std::hypot(px[1] - px[0], py[1] - py[0]), d2 = std::hypot(px[2] - px[0], py[2] - py[0]);
    float R = 0.5f * std::max(d1, d2);
    return R > 0 ? level / R : level;
}

// The texel solid colours sample when a shader draws: the top-left of the first page item.
struct Texel {
    bool textured = false;
    D3DTexture* texture = nullptr;
    float u = 0, v = 0;
};
Texel SpriteTexel(const CSprite* s) {
    Texel t;
    if (!g_CurrentShader) return t;
    if (!s->frames) {
        if (!g_WhiteTexture.record) return t;
        t.textured = true;
        t.texture = g_WhiteTexture.record->texture;
        return t;
    }
    const TexturePageItem* item = s->frames[0];
    GR_Texture* page = item ? GR_Texture_Get(item->texture, false, false, false, true) : nullptr;
    if (!page || page->width <= 0 || page->height <= 0) return t;
    t.textured = true;
    t.texture = page->texture;
    t.u = float(item->sourceX) / float(page->width);
    t.v = float(item->sourceY) / float(page->height);
    return t;
}

const int32_t kUnitMult[4] = {256, 256, 256, 256};
const int32_t kNoAdd[4] = {0, 0, 0, 0};

} // namespace

void CSprite::DrawVectorPlacement(const VectorPlacement& p, const float S[16], const float B[16], uint32_t colour,
                                  bool fringes) const {
    VectorItem** items = VectorItems(this);
    if (!p.present || !items[p.item] || items[p.item]->kind != VECTOR_ITEM_SHAPE) return;
    float M[16];
    Matrix_Multiply(M, p.matrix, S);
    float w = fringes ? FringeWidth(M, g_SwfAALevel) : 1.0f;
    Texel texel = SpriteTexel(this);
    VectorShape_Draw(this, &items[p.item]->shape, M, w, fringes, texel.textured, B, colour, p.transform.mult,
                     p.transform.add, texel.texture, texel.u, texel.v);
}

void CSprite::DrawVectorFrame(int32_t frame, float ox, float oy, float x, float y, float sx, float sy, float angle,
                              uint32_t colour, float alpha) {
    VectorTimeline* timeline = VectorTimelineOf(this);
    if (!vectorItems || !timeline || timeline->frameCount <= 0) return;
    SavedStates saved;
    uint32_t c = ColourWord(colour, alpha);
    int32_t f = frame % timeline->frameCount;
    if (f < 0) f += timeline->frameCount;
    const VectorFrame& fr = timeline->frames[f];
    float S[16], B[16];
    SpriteMatrix(S, ox / 0.05f, oy / 0.05f, sx * 0.05f, sy * 0.05f, angle, x, y);
    UVBase(B);

    RenderStateManager& r = g_RenderStateManager;
    auto* stack = static_cast<const VectorPlacement**>(
        Nursery_Alloc(sizeof(VectorPlacement*) * size_t(std::max(fr.placementCount, 1))));
    int32_t depth = 0;  // stacked clip layers = active clip layers
    for (int32_t i = 0; i < fr.placementCount; ++i) {
        const VectorPlacement& p = fr.placements[i];
        for (int32_t k = 0; k < depth;) {
            const VectorPlacement& clip = *stack[k];
            if (clip.clipDepth >= p.depth) {
                ++k;
                continue;
            }
            saved.MaskOnly(kStencilDecrement);
            DrawVectorPlacement(clip, S, B, c, false);
            saved.InsideLayers(uint32_t(depth - 1));
            std::copy(stack + k + 1, stack + depth, stack + k);
            --depth;
        }
        bool isClip = p.clipDepth > 0;
        if (isClip) {
            stack[depth++] = &p;
            r.SetRenderState(RS_STENCILENABLE, 1);
            saved.MaskOnly(kStencilIncrement);
        }
        if (depth == 0) r.SetRenderState(RS_STENCILENABLE, 0);
        DrawVectorPlacement(p, S, B, c, isClip ? false : g_SwfAAEnabled);
        if (isClip) saved.InsideLayers(uint32_t(depth));
    }
    for (int32_t k = 0; k < depth; ++k) {
        saved.MaskOnly(kStencilDecrement);
        DrawVectorPlacement(*stack[k], S, B, c, false);
    }
}

void CSprite::DrawFrameListShape(VectorShape* shape, const float S[16], const float B[16], uint32_t colour,
                                 bool fringes) const {
    float w = fringes ? FringeWidth(S, g_SvgAALevel) : 1.0f;
    Texel texel = SpriteTexel(this);
    VectorShape_Draw(this, shape, S, w, fringes, texel.textured, B, colour, kUnitMult, kNoAdd, texel.texture, texel.u,
                     texel.v);
}

void CSprite::DrawFrameListFrame(int32_t frame, float ox, float oy, float x, float y, float sx, float sy, float angle,
                                 uint32_t colour, float alpha) {
    VectorShape** shapes = VectorFrameShapes(this);
    if (!shapes || !vectorFrameMap || frame < 0 || frame >= frameCount) return;
    SavedStates saved;
    uint32_t c = ColourWord(colour, alpha);
    float S[16], B[16];
    SpriteMatrix(S, ox, oy, sx, sy, angle, x, y);
    UVBase(B);
    DrawFrameListShape(shapes[vectorFrameMap[frame]], S, B, c, g_SvgAAEnabled);
}
