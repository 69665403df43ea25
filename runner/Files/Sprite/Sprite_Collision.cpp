// Pixel-exact collision of sprites: every test samples whole pixels of the world, carries each
// sample into the sprite's frame by undoing position, rotation and scale, and asks the frame's
// mask. The callers run the bounding-box pre-tests; these stop at the first hit and allocate
// nothing.
#include <algorithm>
#include <cmath>

#include "Files/Code/Code_Compare.h"
#include "Files/Debug/Profiler.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_NineSlice.h"

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr float kPointAngle = 0.0001f; // below this (degrees) the point-like tests do not rotate

// Sample bounds are clamped before they become integers, so huge boxes cannot overflow.
float Clamp32k(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -32768.0f, 32768.0f); }
float FloorC(float v) { return std::floor(Clamp32k(v)); }
float CeilC(float v) { return std::ceil(Clamp32k(v)); }
int32_t TruncC(float v) { return static_cast<int32_t>(Clamp32k(v)); }

float Epsilon() { return static_cast<float>(MathEpsilon); }

struct Zone : ProfilerScope {
    Zone() : ProfilerScope(PZ_PreciseCollision) {}
};

// The inverse of the drawing transform of one sprite placement.
struct Placement {
    float x, y, sx, sy, c, s, ox, oy;
    bool rotated;
    Placement(const CSprite* sprite, float px, float py, float xscale, float yscale, float angle, bool rotate)
        : x(px), y(py), sx(xscale), sy(yscale), c(1), s(0), ox(static_cast<float>(sprite->xOrigin)),
          oy(static_cast<float>(sprite->yOrigin)), rotated(rotate) {
        if (rotate) {
            float r = angle * kDegToRad;
            c = std::cos(r);
            s = std::sin(r);
        }
    }
    float FrameX(float wx, float wy) const {
        float dx = wx - x;
        if (!rotated) return dx / sx + ox;
        float dy = wy - y;
        return (dx * c - dy * s) / sx + ox;
    }
    float FrameY(float wx, float wy) const {
        float dy = wy - y;
        if (!rotated) return dy / sy + oy;
        float dx = wx - x;
        return (dx * s + dy * c) / sy + oy;
    }
};

struct Window {
    float left, top, right, bottom; // half-open
    explicit Window(const CSprite* s) {
        if (s->NineSliceEnabled()) {
            left = top = 0;
            right = static_cast<float>(s->width);
            bottom = static_cast<float>(s->height);
        } else {
            left = s->bboxLeft;
            top = s->bboxTop;
            right = s->bboxRight + 1;
            bottom = s->bboxBottom + 1;
        }
    }
    bool ContainsX(float fx) const { return fx >= left && fx < right; }
    bool ContainsY(float fy) const { return fy >= top && fy < bottom; }
};

// One axis of the nine-slice mapping of a frame point; false for a point in a hidden region or
// past the first copy of a blank one.
bool NineSliceAxis(float* v, float scale, float size, float lo, float hi, int32_t mode, int32_t band) {
    float a = std::fabs(scale);
    float C = size - hi / a - lo / a;
    float middle = size - lo - hi;
    if (band == 0) {
        *v = *v * a;
    } else if (band == 2) {
        *v = size - (size - *v - std::min(C, 0.0f)) * a;
    } else if (mode == NINESLICE_STRETCH) {
        *v = C <= 0 ? lo : lo + (*v - lo / a) / C * middle;
    } else {
        float d = (*v - lo / a) * a;
        if (a > 1 && middle > 0) {
            int32_t n = static_cast<int32_t>(Clamp32k(d / middle));
            if (n > 0) {
                if (mode == NINESLICE_BLANK) return false;
                d -= static_cast<float>(n) * middle;
                if (mode == NINESLICE_MIRROR && (n & 1)) d = middle - d;
            }
        }
        *v = lo + d;
    }
    return true;
}

} // namespace

bool CSprite::PointInMask(float x, float y, const uint8_t* mask, float xscale, float yscale, bool floorFlag) const {
    if (!mask) return true;
    if (NineSliceEnabled()) {
        const CNineSliceData* n = nineSlice;
        float ax = std::fabs(xscale), ay = std::fabs(yscale);
        float W = static_cast<float>(width), H = static_cast<float>(height);
        int32_t column = x < static_cast<float>(n->left) / ax ? 0 : x >= W - static_cast<float>(n->right) / ax ? 2 : 1;
        int32_t row = y < static_cast<float>(n->top) / ay ? 0 : y >= H - static_cast<float>(n->bottom) / ay ? 2 : 1;
        int32_t mode = NINESLICE_STRETCH;
        if (row == 1 && column == 0) mode = n->tileModes[NINESLICE_LEFT];
        else if (row == 1 && column == 2) mode = n->tileModes[NINESLICE_RIGHT];
        else if (column == 1) mode = n->tileModes[row == 0 ? NINESLICE_TOP : row == 2 ? NINESLICE_BOTTOM : NINESLICE_CENTRE];
        bool corner = row != 1 && column != 1;
        if (corner) mode = NINESLICE_STRETCH;
        if (mode == NINESLICE_HIDE) return false;
        if (!NineSliceAxis(&x, xscale, W, static_cast<float>(n->left), static_cast<float>(n->right), mode, column) ||
            !NineSliceAxis(&y, yscale, H, static_cast<float>(n->top), static_cast<float>(n->bottom), mode, row))
            return false;
    }
    if (floorFlag) {
        x = std::floor(x);
        y = std::floor(y);
    }
    float tx = std::trunc(x), ty = std::trunc(y);
    if (!(tx >= bboxLeft && tx <= bboxRight && ty >= bboxTop && ty <= bboxBottom)) return false;
    int32_t px = static_cast<int32_t>(tx) - static_cast<int32_t>(bboxLeft);
    int32_t py = static_cast<int32_t>(ty) - static_cast<int32_t>(bboxTop);
    int64_t byte = static_cast<int64_t>(px >> 3) + static_cast<int64_t>(py) * MaskStride();
    // A box set by hand after the masks were made can reach past them: those pixels are clear.
    int64_t size;
    if (maskCount > 0 && masks) size = masks[0].size;
    else if (fileMasks) size = static_cast<int64_t>(fileMaskBytes) - (mask - fileMasks);
    else size = 0;
    if (byte >= size) return false;
    return (mask[byte] >> (7 - (px & 7))) & 1;
}

bool CSprite::PreciseCollideSprite(int32_t frameA, const CollisionBox& boxA, float xa, float ya, float xscaleA,
                                   float yscaleA, float angleA, const CSprite* b, int32_t frameB,
                                   const CollisionBox& boxB, float xb, float yb, float xscaleB, float yscaleB,
                                   float angleB) const {
    Zone zone;
    if (!b || xscaleA == 0 || yscaleA == 0 || xscaleB == 0 || yscaleB == 0) return false;
    float eps = Epsilon();
    Placement pa(this, xa, ya, xscaleA, yscaleA, angleA, std::fabs(angleA) > eps);
    Placement pb(b, xb, yb, xscaleB, yscaleB, angleB, std::fabs(angleB) > eps);
    const uint8_t* ma = GetFrameMask(frameA);
    const uint8_t* mb = b->GetFrameMask(frameB);
    Window wa(this), wb(b);
    bool neither = !pa.rotated && !pb.rotated;
    float x0 = FloorC(std::max(boxA.left, boxB.left)) + 0.5f, x1 = CeilC(std::min(boxA.right, boxB.right));
    float y0 = FloorC(std::max(boxA.top, boxB.top)) + 0.5f, y1 = CeilC(std::min(boxA.bottom, boxB.bottom));
    for (float wx = x0; wx < x1; wx += 1) {
        float fxa = 0, fxb = 0;
        if (!pa.rotated) {
            fxa = pa.FrameX(wx, 0);
            if (!wa.ContainsX(fxa)) continue;
        }
        if (!pb.rotated) {
            fxb = pb.FrameX(wx, 0);
            if (!wb.ContainsX(fxb)) continue;
        }
        for (float wy = y0; wy < y1; wy += 1) {
            float ax = pa.rotated ? pa.FrameX(wx, wy) : fxa, ay = pa.FrameY(wx, wy);
            if (!wa.ContainsX(ax) || !wa.ContainsY(ay)) continue;
            if (!PointInMask(ax, ay, ma, xscaleA, yscaleA, false)) continue;
            float bx = pb.rotated ? pb.FrameX(wx, wy) : fxb, by = pb.FrameY(wx, wy);
            if (!wb.ContainsX(bx) || !wb.ContainsY(by)) continue;
            if (neither) by = std::trunc(by);
            if (b->PointInMask(bx, by, mb, xscaleB, yscaleB, false)) return true;
        }
    }
    return false;
}

bool CSprite::PreciseCollideSpriteRounded(int32_t frameA, const CollisionBox& boxA, float xa, float ya,
                                          float xscaleA, float yscaleA, float angleA, const CSprite* b,
                                          int32_t frameB, const CollisionBox& boxB, float xb, float yb,
                                          float xscaleB, float yscaleB, float angleB) const {
    Zone zone;
    if (!b || frameCount <= 0 || b->frameCount <= 0 || xscaleA == 0 || yscaleA == 0 || xscaleB == 0 ||
        yscaleB == 0)
        return false;
    float eps = Epsilon();
    auto unitScale = [eps](float s) { return s >= 1 - eps && s <= 1 + eps; };
    bool unit = unitScale(xscaleA) && unitScale(yscaleA) && unitScale(xscaleB) && unitScale(yscaleB);
    bool rotated = std::fabs(angleA) > eps || std::fabs(angleB) > eps;
    const uint8_t* ma = GetFrameMask(frameA);
    const uint8_t* mb = b->GetFrameMask(frameB);
    int32_t c0 = TruncC(std::max(boxA.left, boxB.left)), c1 = TruncC(std::min(boxA.right, boxB.right));
    int32_t r0 = TruncC(std::max(boxA.top, boxB.top)), r1 = TruncC(std::min(boxA.bottom, boxB.bottom));
    if (unit && !rotated) {
        float ax0 = static_cast<float>(xOrigin) - std::nearbyint(xa), ay0 = static_cast<float>(yOrigin) - std::nearbyint(ya);
        float bx0 = static_cast<float>(b->xOrigin) - std::nearbyint(xb), by0 = static_cast<float>(b->yOrigin) - std::nearbyint(yb);
        for (int32_t wx = c0; wx <= c1; ++wx)
            for (int32_t wy = r0; wy <= r1; ++wy) {
                float fx = static_cast<float>(wx), fy = static_cast<float>(wy);
                if (PointInMask(ax0 + fx, ay0 + fy, ma, 1, 1, false) && b->PointInMask(bx0 + fx, by0 + fy, mb, 1, 1, false))
                    return true;
            }
        return false;
    }
    // Positions move back one pixel on each axis whose scale is negative.
    float mxa = xscaleA < 0 ? xa - 1 : xa, mya = yscaleA < 0 ? ya - 1 : ya;
    float mxb = xscaleB < 0 ? xb - 1 : xb, myb = yscaleB < 0 ? yb - 1 : yb;
    Placement pa(this, mxa, mya, xscaleA, yscaleA, angleA, rotated);
    Placement pb(b, mxb, myb, xscaleB, yscaleB, angleB, rotated);
    for (int32_t wx = c0; wx <= c1; ++wx)
        for (int32_t wy = r0; wy <= r1; ++wy) {
            float fx = static_cast<float>(wx), fy = static_cast<float>(wy);
            float ax = pa.FrameX(fx, fy), ay = pa.FrameY(fx, fy);
            if (rotated && !(ax >= 0 && ax < static_cast<float>(width) && ay >= 0 && ay < static_cast<float>(height)))
                continue;
            if (!PointInMask(ax, ay, ma, xscaleA, yscaleA, false)) continue;
            float bx = pb.FrameX(fx, fy), by = pb.FrameY(fx, fy);
            if (rotated && !(bx >= 0 && bx < static_cast<float>(b->width) && by >= 0 && by < static_cast<float>(b->height)))
                continue;
            if (b->PointInMask(bx, by, mb, xscaleB, yscaleB, false)) return true;
        }
    return false;
}

bool CSprite::PreciseCollidePoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                                  float py) const {
    if (frameCount <= 0) return false;
    Placement p(this, x, y, xscale, yscale, angle, std::fabs(angle) >= kPointAngle);
    return PointInMask(p.FrameX(px, py), p.FrameY(px, py), GetFrameMask(frame), xscale, yscale, true);
}

bool CSprite::PreciseCollidePointRounded(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                         float px, float py) const {
    return PreciseCollidePoint(frame, x - 0.5f, y - 0.5f, xscale, yscale, angle, px, py);
}

bool CSprite::PreciseCollideRect(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                                 float angle, const CollisionBox& rect) const {
    const uint8_t* mask = GetFrameMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    Placement p(this, x, y, xscale, yscale, angle, std::fabs(angle) > Epsilon());
    Window w(this);
    float x0 = FloorC(std::max(box.left, rect.left)) + 0.5f, x1 = CeilC(std::min(box.right, rect.right));
    float y0 = FloorC(std::max(box.top, rect.top)) + 0.5f, y1 = CeilC(std::min(box.bottom, rect.bottom));
    for (float wx = x0; wx < x1; wx += 1) {
        if (wx < rect.left || wx > rect.right) continue;
        for (float wy = y0; wy < y1; wy += 1) {
            if (wy < rect.top || wy > rect.bottom) continue;
            float fx = p.FrameX(wx, wy), fy = p.FrameY(wx, wy);
            if (!w.ContainsX(fx) || !w.ContainsY(fy)) continue;
            if (PointInMask(fx, fy, mask, xscale, yscale, false)) return true;
        }
    }
    return false;
}

namespace {
// The rounded tests' sample at a whole pixel: with unit scale and no angle, the pixel's centre
// straight into the frame; otherwise through the transform about (x - 0.5, y - 0.5), floored.
struct RoundedSampler {
    const CSprite* sprite;
    const uint8_t* mask;
    float x, y, sx, sy;
    bool plain;
    Placement p;
    RoundedSampler(const CSprite* s, const uint8_t* m, float px, float py, float xscale, float yscale, float angle,
                   float plainOffset)
        : sprite(s), mask(m), x(px), y(py), sx(xscale), sy(yscale),
          plain(xscale == 1 && yscale == 1 && std::fabs(angle) < kPointAngle),
          p(s, px - 0.5f, py - 0.5f, xscale, yscale, angle, true), offset(plainOffset) {}
    float offset;
    bool Hit(float wx, float wy) const {
        if (plain)
            return sprite->PointInMask(wx - x + offset + static_cast<float>(sprite->xOrigin),
                                       wy - y + offset + static_cast<float>(sprite->yOrigin), mask, 1, 1, false);
        return sprite->PointInMask(p.FrameX(wx, wy), p.FrameY(wx, wy), mask, sx, sy, true);
    }
};
} // namespace

bool CSprite::PreciseCollideRectRounded(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                        float yscale, float angle, const CollisionBox& rect) const {
    const uint8_t* mask = GetFrameMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    RoundedSampler s(this, mask, x, y, xscale, yscale, angle, 0.5f);
    int32_t c0 = std::max(TruncC(box.left), TruncC(rect.left)), c1 = std::min(TruncC(box.right), TruncC(rect.right));
    int32_t r0 = std::max(TruncC(box.top), TruncC(rect.top)), r1 = std::min(TruncC(box.bottom), TruncC(rect.bottom));
    for (int32_t wx = c0; wx <= c1; ++wx)
        for (int32_t wy = r0; wy <= r1; ++wy)
            if (s.Hit(static_cast<float>(wx), static_cast<float>(wy))) return true;
    return false;
}

bool CSprite::PreciseCollideLine(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                                 float angle, float x1, float y1, float x2, float y2) const {
    const uint8_t* mask = GetFrameMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    if (x1 == x2 && y1 == y2) {
        Placement p(this, std::trunc(x), std::trunc(y), xscale, yscale, angle, std::fabs(angle) >= kPointAngle);
        return PointInMask(p.FrameX(x1, y1), p.FrameY(x1, y1), mask, xscale, yscale, true);
    }
    Placement p(this, x, y, xscale, yscale, angle, true);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        float end = Clamp32k(std::min(box.right, x2));
        for (float wx = Clamp32k(std::max(box.left, x1)); wx <= end; wx += 1) {
            float wy = y1 + (wx - x1) * (y2 - y1) / (x2 - x1);
            if (PointInMask(p.FrameX(wx, wy), p.FrameY(wx, wy), mask, xscale, yscale, true)) return true;
        }
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    float end = Clamp32k(std::min(box.bottom, y2));
    for (float wy = Clamp32k(std::max(box.top, y1)); wy <= end; wy += 1) {
        float wx = x1 + (wy - y1) * (x2 - x1) / (y2 - y1);
        if (PointInMask(p.FrameX(wx, wy), p.FrameY(wx, wy), mask, xscale, yscale, true)) return true;
    }
    return false;
}

bool CSprite::PreciseCollideLineRounded(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                        float yscale, float angle, float x1, float y1, float x2, float y2) const {
    const uint8_t* mask = GetFrameMask(frame);
    if (!mask) return true;
    if (frameCount < 1) return false;
    if (x1 == x2 || y1 == y2)
        return PreciseCollideRectRounded(frame, box, x, y, xscale, yscale, angle,
                                         {x1, std::min(y1, y2), x2, std::max(y1, y2)});
    Placement p(this, x - 0.5f, y - 0.5f, xscale, yscale, angle, true);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        int32_t c0 = TruncC(std::max(box.left, x1)), c1 = TruncC(std::min(box.right, x2));
        for (int32_t c = c0; c <= c1; ++c) {
            float wx = static_cast<float>(c), wy = y1 + (wx - x1) * (y2 - y1) / (x2 - x1);
            if (PointInMask(p.FrameX(wx, wy), p.FrameY(wx, wy), mask, xscale, yscale, true)) return true;
        }
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int32_t r0 = TruncC(std::max(box.top, y1)), r1 = TruncC(std::min(box.bottom, y2));
    for (int32_t r = r0; r <= r1; ++r) {
        float wy = static_cast<float>(r), wx = x1 + (wy - y1) * (x2 - x1) / (y2 - y1);
        if (PointInMask(p.FrameX(wx, wy), p.FrameY(wx, wy), mask, xscale, yscale, true)) return true;
    }
    return false;
}

bool CSprite::PreciseCollideEllipse(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                    float yscale, float angle, const CollisionBox& e) const {
    const uint8_t* mask = GetFrameMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    float cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
    float rx = (e.right - e.left) / 2, ry = (e.bottom - e.top) / 2;
    RoundedSampler s(this, mask, x, y, xscale, yscale, angle, 0.0f);
    int32_t c0 = std::max(TruncC(box.left), TruncC(e.left)), c1 = std::min(TruncC(box.right), TruncC(e.right));
    int32_t r0 = std::max(TruncC(box.top), TruncC(e.top)), r1 = std::min(TruncC(box.bottom), TruncC(e.bottom));
    for (int32_t wx = c0; wx <= c1; ++wx)
        for (int32_t wy = r0; wy <= r1; ++wy) {
            float u = (static_cast<float>(wx) - cx) / rx, v = (static_cast<float>(wy) - cy) / ry;
            if (!(u * u + v * v <= 1)) continue;
            if (s.Hit(static_cast<float>(wx), static_cast<float>(wy))) return true;
        }
    return false;
}

namespace {

struct TileMap {
    const CSprite::TileQuad& q;
    float minX, maxX, minY, maxY;     // the source corners' range
    float left, top, right, bottom;   // the tile's world box
    explicit TileMap(const CSprite::TileQuad& quad) : q(quad) {
        minX = *std::min_element(q.sx, q.sx + 4);
        maxX = *std::max_element(q.sx, q.sx + 4);
        minY = *std::min_element(q.sy, q.sy + 4);
        maxY = *std::max_element(q.sy, q.sy + 4);
        left = *std::min_element(q.x, q.x + 4);
        right = *std::max_element(q.x, q.x + 4);
        top = *std::min_element(q.y, q.y + 4);
        bottom = *std::max_element(q.y, q.y + 4);
    }
    float SourceX(float wx, float wy) const {
        return q.sx[0] + (wx - q.x[0]) * (q.sx[1] - q.sx[0]) / (q.x[1] - q.x[0]) +
               (wy - q.y[0]) * (q.sx[3] - q.sx[0]) / (q.y[3] - q.y[0]);
    }
    float SourceY(float wx, float wy) const {
        return q.sy[0] + (wx - q.x[0]) * (q.sy[1] - q.sy[0]) / (q.x[1] - q.x[0]) +
               (wy - q.y[0]) * (q.sy[3] - q.sy[0]) / (q.y[3] - q.y[0]);
    }
    // The tile set's mask at the sample, the source range half-open.
    bool Hit(const CSprite* tiles, const uint8_t* mask, float wx, float wy) const {
        float sx = SourceX(wx, wy), sy = SourceY(wx, wy);
        if (!(sx >= minX && sx < maxX && sy >= minY && sy < maxY)) return false;
        return tiles->PointInMask(sx, sy, mask, 1, 1, false);
    }
};

} // namespace

bool CSprite::PreciseCollideTileInstance(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                         float yscale, float angle, const TileQuad& tile, const uint8_t* tileMask,
                                         const CSprite* tileSprite) const {
    Zone zone;
    TileMap t(tile);
    Window w(this);
    if (collisionKind == SPRITE_COLLISION_PRECISE) {
        w.left = std::max(w.left, 0.0f);
        w.top = std::max(w.top, 0.0f);
        w.right = std::min(w.right, static_cast<float>(width));
        w.bottom = std::min(w.bottom, static_cast<float>(height));
    }
    Placement p(this, x, y, xscale, yscale, angle, std::fabs(angle) > Epsilon());
    const uint8_t* mask = GetFrameMask(frame);
    float x0 = FloorC(std::max(box.left, t.left)) + 0.5f, x1 = CeilC(std::min(box.right, t.right));
    float y0 = FloorC(std::max(box.top, t.top)) + 0.5f, y1 = CeilC(std::min(box.bottom, t.bottom));
    for (float wx = x0; wx < x1; wx += 1)
        for (float wy = y0; wy < y1; wy += 1) {
            float fx = p.FrameX(wx, wy), fy = p.FrameY(wx, wy);
            if (!w.ContainsX(fx) || !w.ContainsY(fy) || !PointInMask(fx, fy, mask, xscale, yscale, false)) continue;
            if (!tileMask || t.Hit(tileSprite, tileMask, wx, wy)) return true;
        }
    return false;
}

bool CSprite::PreciseCollideTileRect(const uint8_t* tileMask, const TileQuad& tile, float x1, float y1, float x2,
                                     float y2) const {
    Zone zone;
    TileMap t(tile);
    float c0 = FloorC(std::max(x1, t.left)) + 0.5f, c1 = CeilC(std::min(x2, t.right));
    float r0 = FloorC(std::max(y1, t.top)) + 0.5f, r1 = CeilC(std::min(y2, t.bottom));
    for (float wx = c0; wx < c1; wx += 1)
        for (float wy = r0; wy < r1; wy += 1)
            if (t.Hit(this, tileMask, wx, wy)) return true;
    return false;
}

bool CSprite::PreciseCollideTileEllipse(const uint8_t* tileMask, const TileQuad& tile, float x1, float y1, float x2,
                                        float y2) const {
    Zone zone;
    TileMap t(tile);
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    float c0 = FloorC(std::max(x1, t.left)) + 0.5f, c1 = CeilC(std::min(x2, t.right));
    float r0 = FloorC(std::max(y1, t.top)) + 0.5f, r1 = CeilC(std::min(y2, t.bottom));
    for (float wx = c0; wx <= c1; wx += 1)
        for (float wy = r0; wy <= r1; wy += 1) {
            float u = (wx - cx) / rx, v = (wy - cy) / ry;
            if (u * u + v * v <= 1 && t.Hit(this, tileMask, wx, wy)) return true;
        }
    return false;
}

bool CSprite::PreciseCollideTileLine(const uint8_t* tileMask, const TileQuad& tile, float x1, float y1, float x2,
                                     float y2) const {
    Zone zone;
    TileMap t(tile);
    // The source range is closed here; a point on its far edge is moved one pixel back inside.
    auto hit = [&](float wx, float wy) {
        float sx = t.SourceX(wx, wy), sy = t.SourceY(wx, wy);
        if (!(sx >= t.minX && sx <= t.maxX && sy >= t.minY && sy <= t.maxY)) return false;
        sx = std::trunc(sx);
        sy = std::trunc(sy);
        if (sx == t.maxX) sx -= 1;
        if (sy == t.maxY) sy -= 1;
        return PointInMask(sx, sy, tileMask, 1, 1, false);
    };
    if (x1 == x2 && y1 == y2) return hit(x1, y1);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        float start = std::trunc(Clamp32k(std::max(x1, t.left))), end = std::trunc(Clamp32k(std::min(x2, t.right)));
        for (float wx = start; wx <= end; wx += 1)
            if (hit(wx, y1 + (wx - x1) * (y2 - y1) / (x2 - x1))) return true;
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    float start = Clamp32k(std::max(y1, t.top)), end = Clamp32k(std::min(y2, t.bottom));
    for (float wy = start; wy <= end; wy += 1)
        if (hit(x1 + (wy - y1) * (x2 - x1) / (y2 - y1), wy)) return true;
    return false;
}

bool Collision_EllipseMeetsBox(const CSprite::TileQuad& tile, float x1, float y1, float x2, float y2) {
    Zone zone;
    TileMap t(tile);
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    int32_t c0 = TruncC(FloorC(std::max(x1, t.left)) + 0.5f), c1 = static_cast<int32_t>(CeilC(std::min(x2, t.right)));
    int32_t r0 = TruncC(FloorC(std::max(y1, t.top)) + 0.5f), r1 = static_cast<int32_t>(CeilC(std::min(y2, t.bottom)));
    for (int32_t wx = c0; wx <= c1; ++wx)
        for (int32_t wy = r0; wy <= r1; ++wy) {
            float u = (static_cast<float>(wx) - cx) / rx, v = (static_cast<float>(wy) - cy) / ry;
            if (u * u + v * v <= 1) return true;
        }
    return false;
}
