#include "Files/Sprite/Sprite_ConvexHull.h"

#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

struct HullPoint {
    float x, y, angle;
};

// Two points per row from the bottom up: the rightmost and the leftmost pixel with any alpha.
std::vector<HullPoint> EdgePoints(const CBitmap32* bitmap, int32_t xOrigin, int32_t yOrigin) {
    std::vector<HullPoint> points;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    const uint32_t* bits = bitmap->GetBits();
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(w);
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < w; ++x) {
            if ((row[x] >> 24) == 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        const float py = static_cast<float>(y - yOrigin);
        if (last != first) points.push_back({static_cast<float>(last - xOrigin), py, 0});
        points.push_back({static_cast<float>(first - xOrigin), py, 0});
    }
    return points;
}

float Cross(const HullPoint& below, const HullPoint& top, const HullPoint& r) {
    return (r.y - top.y) * (top.x - below.x) - (top.y - below.y) * (r.x - top.x);
}

std::vector<HullPoint> GrahamScan(std::vector<HullPoint> points) {
    const HullPoint pivot = points[0];
    points[0].angle = 8.0f; // leads the sort
    for (size_t i = 1; i < points.size(); ++i) {
        HullPoint& p = points[i];
        p.angle = p.y != pivot.y ? std::atan2(p.y - pivot.y, p.x - pivot.x) : -6.2831855f;
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const HullPoint& a, const HullPoint& b) { return a.angle > b.angle; });
    std::vector<HullPoint> stack;
    for (const HullPoint& r : points) {
        while (stack.size() > 1 && Cross(stack[stack.size() - 2], stack.back(), r) >= 0) {
            const bool lastPop = stack.size() == 2;
            stack.pop_back();
            if (lastPop) break;
        }
        stack.push_back(r);
    }
    return stack;
}

float SquaredLength(const HullPoint& a, const HullPoint& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Merges the first shortest edge into its midpoint until `limit` points remain.
void Reduce(std::vector<HullPoint>* hull, size_t limit) {
    std::vector<HullPoint>& h = *hull;
    while (h.size() > limit) {
        const size_t n = h.size();
        size_t shortest = 0;
        float best = SquaredLength(h[0], h[1 % n]);
        for (size_t i = 1; i < n; ++i) {
            float length = SquaredLength(h[i], h[(i + 1) % n]);
            if (length < best) {
                best = length;
                shortest = i;
            }
        }
        const size_t next = (shortest + 1) % n;
        h[shortest].x = (h[shortest].x + h[next].x) * 0.5f;
        h[shortest].y = (h[shortest].y + h[next].y) * 0.5f;
        if (next == 0) {
            // The closing edge: the merged point stays last and the first one goes.
            h.erase(h.begin());
        } else {
            h.erase(h.begin() + static_cast<std::ptrdiff_t>(next));
        }
    }
}

} // namespace

void Sprite_ConvexHull(CSprite* sprite, int32_t maxPoints, int32_t frame, std::vector<float>* points) {
    points->clear();
    if (!sprite) return;
    if (sprite->bitmapCount == 0) sprite->GenerateAllBitmaps();
    if (sprite->frameCount <= 0) return;
    frame %= sprite->frameCount;
    if (frame < 0) frame += sprite->frameCount;
    if (frame >= sprite->bitmapCount || !sprite->bitmaps[frame] || !sprite->bitmaps[frame]->IsValid()) return;
    std::vector<HullPoint> edge = EdgePoints(sprite->bitmaps[frame], sprite->xOrigin, sprite->yOrigin);
    if (edge.empty()) return;
    std::vector<HullPoint> hull = GrahamScan(std::move(edge));
    if (maxPoints > 0) Reduce(&hull, static_cast<size_t>(maxPoints));
    points->reserve(hull.size() * 2);
    for (const HullPoint& p : hull) {
        points->push_back(p.x);
        points->push_back(p.y);
    }
}
