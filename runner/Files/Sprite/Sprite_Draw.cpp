// Sprite drawing: a frame of a sprite becomes a quad of the batch (bitmap frames), nine-slice
// geometry or a skeleton draw. Every operation picks its frame, culls against the view unless
// culling is off, and reports a missing page or a failed quad on the error console. Nothing
// here allocates: the quads go straight into the batch's reserved vertices.
#include <algorithm>
#include <cmath>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Physics/Physics_Skeleton.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_NineSlice.h"

uint8_t g_SpriteCullOff = 0;
CInstance* g_DrawingInstance = nullptr;

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kNoPage = "Error: Texture page for %s is not loaded\n";
constexpr const char* kNineSliceRefused = "This function can't be used to draw sprites that have nine-slice drawing enabled";

int32_t Wrap(int64_t f, int32_t count) {
    int32_t r = static_cast<int32_t>(f % count);
    return r < 0 ? r + count : r;
}

// Image indices far outside the int range are brought into it before the frame is taken.
int64_t Whole(float v) { return static_cast<int64_t>(std::clamp(v, -9.2e18f, 9.2e18f)); }

bool Culled(const CSprite* s, float x, float y, float radius) {
    return !g_SpriteCullOff && s->type != SPRITE_SKELETON && !Sprite_SphereInView(x, y, g_GR_Depth, radius);
}

const char* NameOf(const CSprite* s) { return s->name ? s->name : ""; }

// Vector frames go to their own drawers; false for the other types.
bool DrawVector(CSprite* s, int32_t f, float ox, float oy, float x, float y, float sx, float sy, float a,
                uint32_t colour, float alpha) {
    if (s->type == SPRITE_VECTOR) s->DrawVectorFrame(f, ox, oy, x, y, sx, sy, a, colour, alpha);
    else if (s->type == SPRITE_VECTOR_FRAMES) s->DrawFrameListFrame(f, ox, oy, x, y, sx, sy, a, colour, alpha);
    else return false;
    return true;
}
bool IsVector(const CSprite* s) { return s->type == SPRITE_VECTOR || s->type == SPRITE_VECTOR_FRAMES; }

// Tiles of the frame across the area from the one that covers (x, y), each drawn with the origin.
void DrawVectorTiled(CSprite* s, int32_t f, float x, float y, float sx, float sy, bool across, bool down, float L,
                     float T, float AW, float AH, uint32_t colour, float alpha) {
    if (sx == 0 || sy == 0) return;
    float w = std::fabs(sx) * static_cast<float>(s->width), h = std::fabs(sy) * static_cast<float>(s->height);
    float ox = static_cast<float>(s->xOrigin) * sx, oy = static_cast<float>(s->yOrigin) * sy;
    if (ox < 0) ox += w;
    if (oy < 0) oy += h;
    if (!across) L = 0;
    if (!down) T = 0;
    auto wrap = [](float c, float size) {
        if (size > 0 && (c < 0 || c >= size)) c = std::fmod(std::fmod(c, size) + size, size);
        return c;
    };
    float cx = wrap(x - L - ox, w), cy = wrap(y - T - oy, h);
    float x0 = ox + L + (cx > 0 ? cx - w : cx), y0 = oy + T + (cy > 0 ? cy - h : cy);
    // Far more tiles than a view can show mean a degenerate size: draw none rather than hang.
    double columns = across && w > 0 ? std::ceil(double(AW) / w) + 1 : 1;
    double rows = down && h > 0 ? std::ceil(double(AH) / h) + 1 : 1;
    if (!(columns >= 0 && rows >= 0) || columns * rows > 1e6) return;
    for (int32_t r = 0; r < static_cast<int32_t>(rows); ++r)
        for (int32_t c = 0; c < static_cast<int32_t>(columns); ++c)
            DrawVector(s, f, static_cast<float>(s->xOrigin), static_cast<float>(s->yOrigin), x0 + float(c) * w,
                       y0 + float(r) * h, sx, sy, 0, colour, alpha);
}

// The bitmap draw of frame f with the shared messages; `failure` names the operation.
void DrawBitmapFrame(const CSprite* s, int32_t f, float originX, float originY, float x, float y, float sx, float sy,
                     float angle, uint32_t colour, float alpha, const char* itemFailure, const char* textureFailure) {
    if (s->frames) {
        TexturePageItem* item = s->frames[f];
        if (!item) {
            g_DebugConsole.Output(kNoPage, NameOf(s));
            return;
        }
        if (!GR_DrawPageItem(item, originX, originY, x, y, sx, sy, angle * kDegToRad, colour, alpha))
            g_DebugConsole.Output(itemFailure, NameOf(s));
        return;
    }
    int32_t texture = f < s->textureCount ? s->textureIds[f] : -1;
    if (!GR_DrawTexture(texture, originX, originY, x, y, sx, sy, angle * kDegToRad, colour, alpha))
        g_DebugConsole.Output(textureFailure, NameOf(s));
}

void DrawSimpleFrame(const CSprite* s, int32_t f, float x, float y, const char* itemFailure,
                     const char* textureFailure) {
    float px = x - static_cast<float>(s->xOrigin), py = y - static_cast<float>(s->yOrigin);
    if (s->frames) {
        TexturePageItem* item = s->frames[f];
        if (!item) {
            g_DebugConsole.Output(kNoPage, NameOf(s));
            return;
        }
        if (!GR_DrawPageItemSimple(item, px, py)) g_DebugConsole.Output(itemFailure, NameOf(s));
        return;
    }
    int32_t texture = f < s->textureCount ? s->textureIds[f] : -1;
    if (!GR_DrawTextureSimple(texture, px, py)) g_DebugConsole.Output(textureFailure, NameOf(s));
}

// A frame the nine-slice drawer is handed must have its page item when the sprite has items.
bool NineSliceFrameReady(const CSprite* s, int32_t f) {
    if (s->frames && !s->frames[f]) {
        g_DebugConsole.Output(kNoPage, NameOf(s));
        return false;
    }
    return true;
}

} // namespace

int32_t CSprite::FrameOf(float imageIndex) const { return Wrap(Whole(std::floor(imageIndex)), frameCount); }

bool Sprite_SphereInView(float x, float y, float z, float radius) {
    const float* m = GR_GetMatrixPointer(MATRIX_WORLD);
    float scale = 0;
    for (int c = 0; c < 3; ++c)
        scale = std::max(scale, std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]));
    float r = radius * scale;
    float wx = x * m[0] + y * m[4] + z * m[8] + m[12];
    float wy = x * m[1] + y * m[5] + z * m[9] + m[13];
    float wz = x * m[2] + y * m[6] + z * m[10] + m[14];
    const FrustumPlanes& planes = GR_GetFrustumPlanes();
    for (const auto& p : planes.plane)
        if (p[0] * wx + p[1] * wy + p[2] * wz + p[3] < -r) return false;
    return true;
}

void SpriteDraw(CSprite* s, float i, float x, float y, float sx, float sy, float a, uint32_t colour, float alpha) {
    if (s->frameCount < 1 || (s->sequence && i < 0)) return;
    ProfilerScope zone(PZ_SpriteDraw);
    float r = static_cast<float>(s->cullRadius);
    if (Culled(s, x, y, std::max(std::fabs(r * sx), std::fabs(r * sy)))) return;
    int32_t f = s->FrameOf(i);
    if (DrawVector(s, f, static_cast<float>(s->xOrigin), static_cast<float>(s->yOrigin), x, y, sx, sy, a, colour,
                   alpha)) {
    } else if (s->type == SPRITE_SKELETON) {
        Skeleton_DrawSprite(s, i, x, y, sx, sy, a, colour, alpha);
    } else if (s->NineSliceEnabled()) {
        if (NineSliceFrameReady(s, f))
            s->nineSlice->Draw(x, y, static_cast<float>(s->width) * sx, static_cast<float>(s->height) * sy, a, colour,
                               alpha, f, s, false);
    } else {
        DrawBitmapFrame(s, f, static_cast<float>(s->xOrigin), static_cast<float>(s->yOrigin), x, y, sx, sy, a, colour,
                        alpha, "Error attempting to draw sprite %s\n", "Error attempting to draw sprite %s\n");
    }
}

void SpriteDrawSimple(CSprite* s, float i, float x, float y) {
    ProfilerScope zone(PZ_SpriteDrawSimple);
    if (s->frameCount < 1 || (s->sequence && i < 0)) return;
    int32_t f = s->type == SPRITE_SKELETON ? 0 : s->FrameOf(i);
    if (Culled(s, x, y, static_cast<float>(s->cullRadius))) return;
    if (DrawVector(s, f, static_cast<float>(s->xOrigin), static_cast<float>(s->yOrigin), x, y, 1, 1, 0, kWhite, 1)) {
    } else if (s->type == SPRITE_SKELETON) {
        Skeleton_DrawSprite(s, i, x, y, 1, 1, 0, kWhite, 1);
    } else if (s->NineSliceEnabled()) {
        if (NineSliceFrameReady(s, f))
            s->nineSlice->Draw(x, y, static_cast<float>(s->width), static_cast<float>(s->height), 0, kWhite, 1, f, s,
                               false);
    } else {
        DrawSimpleFrame(s, f, x, y, "Error attempting to draw sprite (7) %s\n", "Error attempting to draw sprite (6) %s\n");
    }
}

void CSprite::DrawForInstance(CInstance* inst) {
    if (frameCount <= 0) return;
    ProfilerScope zone(PZ_SpriteDraw);
    float x = inst->x, y = inst->y, sx = inst->image_xscale, sy = inst->image_yscale;
    float r = static_cast<float>(cullRadius);
    if (Culled(this, x, y, std::max(std::fabs(r * sx), std::fabs(r * sy)))) return;
    float i = inst->GetImageIndex();
    int32_t f = FrameOf(i);
    float a = inst->image_angle, alpha = inst->image_alpha;
    uint32_t colour = inst->image_blend;
    if (DrawVector(this, f, static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y, sx, sy, a, colour,
                   alpha)) {
    } else if (type == SPRITE_SKELETON) {
        float index = i + inst->imageIndexCarry;
        inst->imageIndexCarry = 0;
        g_DrawingInstance = inst;
        Skeleton_DrawSprite(this, index, x, y, sx, sy, a, colour, alpha);
        g_DrawingInstance = nullptr;
    } else if (NineSliceEnabled()) {
        if (NineSliceFrameReady(this, f))
            nineSlice->Draw(x, y, static_cast<float>(width) * sx, static_cast<float>(height) * sy, a, colour, alpha, f,
                            this, false);
    } else {
        DrawBitmapFrame(this, f, static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y, sx, sy, a, colour,
                        alpha, "Error attempting to draw sprite (3) %s\n", "Error attempting to draw sprite (4) %s\n");
    }
}

void CSprite::DrawSimpleForInstance(CInstance* inst) {
    ProfilerScope zone(PZ_SpriteDrawSimple);
    float x = inst->x, y = inst->y;
    if (Culled(this, x, y, static_cast<float>(cullRadius))) return;
    if (frameCount <= 0) return;
    float i = inst->GetImageIndex();
    int32_t f = Wrap(Whole(i), frameCount);
    if (DrawVector(this, f, static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y, 1, 1, 0, kWhite, 1)) {
    } else if (type == SPRITE_SKELETON) {
        float index = i + inst->imageIndexCarry;
        inst->imageIndexCarry = 0;
        g_DrawingInstance = inst;
        Skeleton_DrawSprite(this, index, x, y, 1, 1, 0, kWhite, 1);
        g_DrawingInstance = nullptr;
    } else if (NineSliceEnabled()) {
        float n = static_cast<float>(frameCount), wrapped = i;
        if (wrapped < 0 || wrapped >= n) {
            wrapped = std::fmod(wrapped, n);
            if (wrapped < 0) wrapped += n;
        }
        int32_t nf = Wrap(Whole(wrapped), frameCount);
        if (NineSliceFrameReady(this, nf))
            nineSlice->Draw(x, y, static_cast<float>(width), static_cast<float>(height), 0, kWhite, 1, nf, this, false);
    } else {
        DrawSimpleFrame(this, f, x, y, "Error attempting to draw sprite (9) %s\n", "Error attempting to draw sprite (8) %s\n");
    }
}

void CSprite::DrawGeneral(float i, float left, float top, float w, float h, float x, float y, float sx, float sy,
                          float a, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    if (frameCount <= 0 || (sequence && i < 0) || type != SPRITE_BITMAP) return;
    int32_t f = FrameOf(i);
    if (g_SpriteCullOff != 1) {
        float W = w * sx, H = h * sy, r = a * kDegToRad, c = std::cos(r), s = std::sin(r);
        float cx = x + 0.5f * (W * c + H * s), cy = y + 0.5f * (-W * s + H * c);
        if (!Sprite_SphereInView(cx, cy, g_GR_Depth, 0.5f * std::sqrt(W * W + H * H))) return;
    }
    if (NineSliceEnabled()) {
        RaiseRuntimeError(kNineSliceRefused);
        return;
    }
    if (frames) {
        TexturePageItem* item = frames[f];
        if (!item) g_DebugConsole.Output(kNoPage, NameOf(this));
        else if (!GR_DrawPageItemGeneral(item, left, top, w, h, x, y, sx, sy, a * kDegToRad, c1, c2, c3, c4, alpha))
            g_DebugConsole.Output("Error attempting to draw sprite (14) %s\n", NameOf(this));
        return;
    }
    int32_t texture = f < textureCount ? textureIds[f] : -1;
    if (!GR_DrawTextureGeneral(texture, left, top, w, h, x, y, sx, sy, a * kDegToRad, c1, c2, c3, c4, alpha))
        g_DebugConsole.Output("Error attempting to draw sprite (15) %s\n", NameOf(this));
}

void CSprite::DrawPart(float i, float left, float top, float w, float h, float x, float y, float sx, float sy,
                       uint32_t colour, float alpha) {
    if (frameCount <= 0 || (sequence && i < 0) || type != SPRITE_BITMAP) return;
    int32_t f = FrameOf(i);
    if (NineSliceEnabled()) {
        RaiseRuntimeError(kNineSliceRefused);
        return;
    }
    if (frames) {
        TexturePageItem* item = frames[f];
        if (!item) g_DebugConsole.Output(kNoPage, NameOf(this));
        else if (!GR_DrawPageItemPart(item, left, top, w, h, x, y, sx, sy, 0, colour, alpha))
            g_DebugConsole.Output("Error attempting to draw sprite (12) %s\n", NameOf(this));
        return;
    }
    int32_t texture = f < textureCount ? textureIds[f] : -1;
    if (!GR_DrawTexturePart(texture, left, top, w, h, x, y, sx, sy, 0, colour, alpha))
        g_DebugConsole.Output("Error attempting to draw sprite (13) %s\n", NameOf(this));
}

void CSprite::DrawPos(float i, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) {
    if (frameCount < 1 || (sequence && i < 0)) return;
    if (NineSliceEnabled()) {
        RaiseRuntimeError(kNineSliceRefused);
        return;
    }
    if (!frames) return;
    TexturePageItem* item = frames[FrameOf(i)];
    if (!item) g_DebugConsole.Output(kNoPage, NameOf(this));
    else if (!GR_DrawPageItemPos(item, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        g_DebugConsole.Output("Error attempting to draw sprite (5) %s\n", NameOf(this));
}

void CSprite::DrawStretched(float i, float x, float y, float w, float h, uint32_t colour, float alpha) {
    if (frameCount < 1 || w <= 0 || h <= 0 || width <= 0 || height <= 0 || (sequence && i < 0)) return;
    float sx = w / static_cast<float>(width), sy = h / static_cast<float>(height);
    int32_t f = FrameOf(i);
    // The type-1 drawer wraps the truncated index itself.
    if (DrawVector(this, type == SPRITE_VECTOR ? static_cast<int32_t>(Whole(i) % frameCount) : f, 0, 0, x, y, sx, sy,
                   0, colour, alpha))
        return;
    if (NineSliceEnabled()) {
        if (NineSliceFrameReady(this, f)) nineSlice->Draw(x, y, w, h, 0, colour, alpha, f, this, true);
        return;
    }
    DrawBitmapFrame(this, f, 0, 0, x, y, sx, sy, 0, colour, alpha, "Error attempting to draw sprite (10) %s\n",
                    "Error attempting to draw sprite (11) %s\n");
}

void CSprite::DrawTiled(float i, float x, float y, float sx, float sy, bool across, bool down, float areaLeft,
                        float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
    if (frameCount < 1 || (sequence && i < 0)) return;
    if (IsVector(this)) {
        int32_t f = type == SPRITE_VECTOR ? static_cast<int32_t>(Whole(i) % frameCount) : FrameOf(i);
        DrawVectorTiled(this, f, x, y, sx, sy, across, down, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
        return;
    }
    if (NineSliceEnabled()) {
        RaiseRuntimeError(kNineSliceRefused);
        return;
    }
    int32_t f = FrameOf(i);
    float ox = static_cast<float>(xOrigin), oy = static_cast<float>(yOrigin);
    if (frames) {
        TexturePageItem* item = frames[f];
        if (!item) g_DebugConsole.Output(kNoPage, NameOf(this));
        else if (!GR_DrawPageItemTiled(item, ox, oy, x, y, sx, sy, across, down, colour, alpha))
            g_DebugConsole.Output("Error attempting to draw sprite (16) %s\n", NameOf(this));
        return;
    }
    int32_t texture = f < textureCount ? textureIds[f] : -1;
    if (!GR_DrawTextureTiled(texture, ox, oy, x, y, sx, sy, across, down, 0, 0, 0, 0, colour, alpha))
        g_DebugConsole.Output("Error attempting to draw sprite (17) %s\n", NameOf(this));
}
