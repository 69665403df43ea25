#include "Files/Sprite/Sprite_Main.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Files/Graphics/Graphics_TextureLoad.h"

namespace {
std::vector<std::unique_ptr<CSprite>> g_Sprites;

constexpr float kPi = 3.14159265358979323846f;
// At most this many samples per axis, so a huge scale cannot stall a query.
constexpr int32_t kMaxSamples = 2048;

// Calls hit(cx, cy) at the pixel centres inside [x0, x1] x [y0, y1] until it answers true.
template <class F>
bool AnyPixelCentre(float x0, float y0, float x1, float y1, F hit) {
    if (!(x0 <= x1) || !(y0 <= y1)) return false;
    double fx = std::floor(x0), fy = std::floor(y0);
    double nx = std::ceil(x1) - fx + 1, ny = std::ceil(y1) - fy + 1;
    double sx = std::max(1.0, nx / kMaxSamples), sy = std::max(1.0, ny / kMaxSamples);
    for (double j = 0; j < ny; j += sy) {
        float cy = static_cast<float>(fy + std::floor(j) + 0.5);
        if (cy < y0 || cy > y1) continue;
        for (double i = 0; i < nx; i += sx) {
            float cx = static_cast<float>(fx + std::floor(i) + 0.5);
            if (cx < x0 || cx > x1) continue;
            if (hit(cx, cy)) return true;
        }
    }
    return false;
}

// The box's own extent: fractional boxes end at right/bottom, rounded ones include that pixel.
CollisionBox Span(const CollisionBox& box, bool rounded) {
    return rounded ? CollisionBox{box.left, box.top, box.right + 1, box.bottom + 1} : box;
}

bool RectTest(const CSprite* s, int32_t frame, const CollisionBox& box, float x, float y, float xs, float ys, float a,
              const CollisionBox& rect, bool rounded) {
    if (s->frameCount <= 0) return false;
    if (s->masks.empty()) return true;
    CollisionBox b = Span(box, rounded);
    CollisionBox r = Span(rect, rounded);
    return AnyPixelCentre(std::max(b.left, r.left), std::max(b.top, r.top), std::min(b.right, r.right),
                          std::min(b.bottom, r.bottom),
                          [&](float cx, float cy) { return s->MaskHit(frame, x, y, xs, ys, a, cx, cy); });
}

bool LineTest(const CSprite* s, int32_t frame, float x, float y, float xs, float ys, float a, float x1, float y1,
              float x2, float y2, bool rounded) {
    if (s->frameCount <= 0) return false;
    if (s->masks.empty()) return true;
    float off = rounded ? 0.5f : 0.0f;
    double length = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
    int32_t steps = static_cast<int32_t>(std::min(length * 2.0, static_cast<double>(kMaxSamples * 4)));
    for (int32_t k = 0; k <= steps; ++k) {
        float t = steps ? static_cast<float>(k) / static_cast<float>(steps) : 0.0f;
        if (s->MaskHit(frame, x, y, xs, ys, a, x1 + (x2 - x1) * t + off, y1 + (y2 - y1) * t + off)) return true;
    }
    return false;
}

bool EllipseTest(const CSprite* s, int32_t frame, const CollisionBox& box, float x, float y, float xs, float ys,
                 float a, const CollisionBox& e, bool rounded) {
    if (s->frameCount <= 0) return false;
    if (s->masks.empty()) return true;
    double cx = (static_cast<double>(e.left) + e.right) / 2, cy = (static_cast<double>(e.top) + e.bottom) / 2;
    double rx = std::fabs(static_cast<double>(e.right) - e.left) / 2, ry = std::fabs(static_cast<double>(e.bottom) - e.top) / 2;
    if (rounded) {
        cx += 0.5;
        cy += 0.5;
        rx += 0.5;
        ry += 0.5;
    }
    if (rx <= 0 || ry <= 0) return false;
    CollisionBox b = Span(box, rounded);
    return AnyPixelCentre(std::max(b.left, static_cast<float>(cx - rx)), std::max(b.top, static_cast<float>(cy - ry)),
                          std::min(b.right, static_cast<float>(cx + rx)), std::min(b.bottom, static_cast<float>(cy + ry)),
                          [&](float px, float py) {
                              double dx = (px - cx) / rx, dy = (py - cy) / ry;
                              return dx * dx + dy * dy <= 1.0 && s->MaskHit(frame, x, y, xs, ys, a, px, py);
                          });
}

bool SpriteTest(const CSprite* a, int32_t fa, const CollisionBox& ba, float xa, float ya, float xsa, float ysa,
                float anga, const CSprite* b, int32_t fb, const CollisionBox& bb, float xb, float yb, float xsb,
                float ysb, float angb, bool rounded) {
    if (!a || !b || a->frameCount <= 0 || b->frameCount <= 0) return false;
    CollisionBox sa = Span(ba, rounded), sb = Span(bb, rounded);
    return AnyPixelCentre(std::max(sa.left, sb.left), std::max(sa.top, sb.top), std::min(sa.right, sb.right),
                          std::min(sa.bottom, sb.bottom), [&](float cx, float cy) {
                              return a->MaskHit(fa, xa, ya, xsa, ysa, anga, cx, cy) &&
                                     b->MaskHit(fb, xb, yb, xsb, ysb, angb, cx, cy);
                          });
}
} // namespace

CollisionBox CSprite::GetScaledBounds(float xscale, float yscale) const {
    float l = -static_cast<float>(xorigin) * xscale, r = static_cast<float>(width - xorigin) * xscale;
    float t = -static_cast<float>(yorigin) * yscale, b = static_cast<float>(height - yorigin) * yscale;
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

bool CSprite::MaskHit(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                      float py) const {
    if (frameCount <= 0) return false;
    size_t frameSize = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    if (masks.empty()) return true;
    if (frameSize == 0 || xscale == 0 || yscale == 0) return false;
    // Into the sprite's unscaled, unrotated pixel space (the inverse of the oriented box's transform).
    float r = -angle * kPi / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    float dx = px - x, dy = py - y;
    float u = c * dx + s * dy, t = -s * dx + c * dy;
    float lx = u / xscale + static_cast<float>(xorigin), ly = t / yscale + static_cast<float>(yorigin);
    if (!(lx >= 0 && ly >= 0 && lx < static_cast<float>(width) && ly < static_cast<float>(height))) return false;
    size_t frames = masks.size() / frameSize;
    if (frames == 0) return false;
    size_t f = frame < 0 ? 0 : static_cast<size_t>(frame) % frames;
    size_t index = f * frameSize + static_cast<size_t>(ly) * static_cast<size_t>(width) + static_cast<size_t>(lx);
    return masks[index] != 0;
}

bool CSprite::PreciseCollidePoint(int32_t frame, float x, float y, float xs, float ys, float a, float px, float py) const {
    return MaskHit(frame, x, y, xs, ys, a, px, py);
}
bool CSprite::PreciseCollidePointRounded(int32_t frame, float x, float y, float xs, float ys, float a, float px,
                                         float py) const {
    return MaskHit(frame, x, y, xs, ys, a, px + 0.5f, py + 0.5f);
}
bool CSprite::PreciseCollideRect(int32_t frame, const CollisionBox& box, float x, float y, float xs, float ys, float a,
                                 const CollisionBox& rect) const {
    return RectTest(this, frame, box, x, y, xs, ys, a, rect, false);
}
bool CSprite::PreciseCollideRectRounded(int32_t frame, const CollisionBox& box, float x, float y, float xs, float ys,
                                        float a, const CollisionBox& rect) const {
    return RectTest(this, frame, box, x, y, xs, ys, a, rect, true);
}
bool CSprite::PreciseCollideLine(int32_t frame, const CollisionBox&, float x, float y, float xs, float ys, float a,
                                 float x1, float y1, float x2, float y2) const {
    return LineTest(this, frame, x, y, xs, ys, a, x1, y1, x2, y2, false);
}
bool CSprite::PreciseCollideLineRounded(int32_t frame, const CollisionBox&, float x, float y, float xs, float ys,
                                        float a, float x1, float y1, float x2, float y2) const {
    return LineTest(this, frame, x, y, xs, ys, a, x1, y1, x2, y2, true);
}
bool CSprite::PreciseCollideEllipse(int32_t frame, const CollisionBox& box, float x, float y, float xs, float ys,
                                    float a, const CollisionBox& e) const {
    return EllipseTest(this, frame, box, x, y, xs, ys, a, e, false);
}
bool CSprite::PreciseCollideEllipseRounded(int32_t frame, const CollisionBox& box, float x, float y, float xs,
                                           float ys, float a, const CollisionBox& e) const {
    return EllipseTest(this, frame, box, x, y, xs, ys, a, e, true);
}
bool CSprite::PreciseCollideSprite(const CSprite* a, int32_t fa, const CollisionBox& ba, float xa, float ya, float xsa,
                                   float ysa, float anga, const CSprite* b, int32_t fb, const CollisionBox& bb,
                                   float xb, float yb, float xsb, float ysb, float angb) {
    return SpriteTest(a, fa, ba, xa, ya, xsa, ysa, anga, b, fb, bb, xb, yb, xsb, ysb, angb, false);
}
bool CSprite::PreciseCollideSpriteRounded(const CSprite* a, int32_t fa, const CollisionBox& ba, float xa, float ya,
                                          float xsa, float ysa, float anga, const CSprite* b, int32_t fb,
                                          const CollisionBox& bb, float xb, float yb, float xsb, float ysb,
                                          float angb) {
    return SpriteTest(a, fa, ba, xa, ya, xsa, ysa, anga, b, fb, bb, xb, yb, xsb, ysb, angb, true);
}

int32_t Sprite_Add(const CSprite& sprite) {
    g_Sprites.push_back(std::make_unique<CSprite>(sprite));
    return static_cast<int32_t>(g_Sprites.size()) - 1;
}

int32_t Sprite_Define(int32_t frames, int32_t kind) {
    CSprite sprite;
    sprite.frameCount = frames;
    sprite.kind = kind;
    return Sprite_Add(sprite);
}

CSprite* Sprite_GetByIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Sprites.size())) return nullptr;
    return g_Sprites[static_cast<size_t>(index)].get();
}

bool Sprite_Exists(int32_t index) { return Sprite_GetByIndex(index) != nullptr; }

int32_t Sprite_GetFrameCount(int32_t index) {
    CSprite* sprite = Sprite_GetByIndex(index);
    return sprite ? sprite->frameCount : 0;
}

void Sprite_FreeAll() { g_Sprites.clear(); }

void Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return;
    if (g_TextureLoadManager) g_TextureLoadManager->MarkSpriteDeleted(index);
    g_Sprites[static_cast<size_t>(index)].reset();
}

bool Sprite_BuildFromRequest(int32_t index, ImageLoadRequest* request) {
    CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite || !request || request->frameCount <= 0) return false;
    sprite->frameCount = request->frameCount;
    return true;
}

int32_t Sprite_DataCount() { return 0; }
void Sprite_RestoreOriginal(int32_t) {}
