// A skeleton instance's bounding polygons and the collision tests of the runner over them.
// Every test poses the skeleton first for the instance it belongs to (no instance, no sprite:
// the game speed, no Other event 58); an unchanged pose costs nothing.
#include <algorithm>
#include <cmath>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

void CSkeletonInstance::UpdateBounds() {
    if (!skeleton || !bounds || !rotatedBounds) return;
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
    rotatedBounds->Update(*skeleton, true);
    float r = -angle * kPi / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    for (std::vector<float>& polygon : rotatedBounds->polygons)
        for (size_t k = 0; k + 1 < polygon.size(); k += 2) {
            float px = polygon[k], py = polygon[k + 1];
            polygon[k] = c * px - s * py;
            polygon[k + 1] = s * px + c * py;
        }
    if (!rotatedBounds->polygons.empty()) rotatedBounds->ComputeBox();
}

bool CSkeletonInstance::ComputeBoundingBox(float out[4], float frame, float x, float y, float xscale, float yscale,
                                           float newAngle) {
    CSprite* sprite = Skeleton_CurrentInstance ? Sprite_GetByIndex(Skeleton_CurrentInstance->sprite_index) : nullptr;
    Update(frame, xscale, yscale, newAngle, nullptr, sprite);
    if (!rotatedBounds || rotatedBounds->polygons.empty()) return false;
    out[0] = x + rotatedBounds->minX;
    out[1] = y + rotatedBounds->minY;
    out[2] = x + rotatedBounds->maxX;
    out[3] = y + rotatedBounds->maxY;
    return true;
}

bool CSkeletonInstance::GetMinMax(float* minX, float* minY, float* maxX, float* maxY) {
    if (!rotatedBounds) return false;
    UpdateBounds();
    if (rotatedBounds->polygons.empty()) return false;
    *minX = rotatedBounds->minX;
    *minY = rotatedBounds->minY;
    *maxX = rotatedBounds->maxX;
    *maxY = rotatedBounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds() {
    if (!rotatedBounds) return 0;
    UpdateBounds();
    return int32_t(rotatedBounds->polygons.size());
}

bool CSkeletonInstance::GetBounds(int32_t index, const char** name, int32_t* count, std::vector<float>* points) {
    if (!rotatedBounds || index < 0) return false;
    UpdateBounds();
    if (size_t(index) >= rotatedBounds->polygons.size()) return false;
    const std::vector<float>& polygon = rotatedBounds->polygons[size_t(index)];
    if (name) *name = rotatedBounds->boundingBoxes[size_t(index)]->name.c_str();
    if (count) *count = int32_t(polygon.size() / 2);
    if (points) *points = polygon;
    return true;
}

bool CSkeletonInstance::ContainsPoint(float frame, float x, float y, float xscale, float yscale, float newAngle,
                                      float px, float py) {
    Update(frame, xscale, yscale, newAngle, nullptr, nullptr);
    return rotatedBounds && rotatedBounds->ContainsPoint(px - x, py - y) != nullptr;
}

bool CSkeletonInstance::IntersectsSegment(float frame, float x, float y, float xscale, float yscale, float newAngle,
                                          float x1, float y1, float x2, float y2) {
    Update(frame, xscale, yscale, newAngle, nullptr, nullptr);
    return rotatedBounds && rotatedBounds->IntersectsSegment(x1 - x, y1 - y, x2 - x, y2 - y) != nullptr;
}

bool CSkeletonInstance::IntersectsRectangle(float frame, float x, float y, float xscale, float yscale,
                                            float newAngle, float x1, float y1, float x2, float y2) {
    Update(frame, xscale, yscale, newAngle, nullptr, nullptr);
    if (!rotatedBounds) return false;
    x1 -= x, x2 -= x, y1 -= y, y2 -= y;
    // The diagonal and the four sides: a polygon wholly inside, off the diagonal, is not found.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1},
    };
    for (const auto& s : segments)
        if (rotatedBounds->IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
    return false;
}

bool CSkeletonInstance::IntersectsEllipse(float frame, float x, float y, float xscale, float yscale, float newAngle,
                                          float x1, float y1, float x2, float y2) {
    Update(frame, xscale, yscale, newAngle, nullptr, nullptr);
    if (!rotatedBounds || !bounds || rotatedBounds->polygons.empty()) return false;
    x1 -= x, x2 -= x, y1 -= y, y2 -= y;
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const kit::SkeletonBounds& r = *rotatedBounds;
    int32_t i0 = int32_t(std::max(r.minX, x1)), i1 = int32_t(std::min(r.maxX, x2));
    int32_t j0 = int32_t(std::max(r.minY, y1)), j1 = int32_t(std::min(r.maxY, y2));
    bool rotated = std::fabs(angle) >= 0.0001f;
    float a = angle * kPi / 180.0f, ca = std::cos(a), sa = std::sin(a);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            float dx = (float(i) - cx) / rx, dy = (float(j) - cy) / ry;
            if (!(dx * dx + dy * dy <= 1)) continue;
            if (rotated) {
                // Only pixels inside the unrotated box can lie in a polygon.
                float ux = ca * float(i) - sa * float(j), uy = sa * float(i) + ca * float(j);
                if (ux < bounds->minX || ux > bounds->maxX || uy < bounds->minY || uy > bounds->maxY) continue;
            }
            if (r.ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::IntersectsBox(float frame, float x, float y, float xscale, float yscale, float newAngle,
                                      CSkeletonInstance* other, float otherFrame, float ox, float oy, float oxscale,
                                      float oyscale, float oangle) {
    Update(frame, xscale, yscale, newAngle, nullptr, nullptr);
    if (!other || !rotatedBounds) return false;
    other->Update(otherFrame, oxscale, oyscale, oangle, nullptr, nullptr);
    if (!other->rotatedBounds) return false;
    float dx = ox - x, dy = oy - y;
    for (const std::vector<float>& polygon : other->rotatedBounds->polygons) {
        size_t n = polygon.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            size_t j = (k + 1) % n;
            if (rotatedBounds->IntersectsSegment(polygon[2 * k] + dx, polygon[2 * k + 1] + dy, polygon[2 * j] + dx,
                                                 polygon[2 * j + 1] + dy))
                return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideWithInstance(float frame, float x, float y, float xscale, float yscale, float newAngle,
                                            CSprite* otherSprite, const float box[4], float otherFrame, float ox,
                                            float oy, float oxscale, float oyscale, float oangle) {
    Update(frame, xscale, yscale, newAngle, nullptr, nullptr);
    if (!otherSprite || otherSprite->frameCount <= 0 || !rotatedBounds || rotatedBounds->polygons.empty()) return false;
    if (oxscale == 0 || oyscale == 0) return false;
    const uint8_t* mask = otherSprite->GetFrameMask(int32_t(otherFrame));
    const kit::SkeletonBounds& r = *rotatedBounds;
    int32_t i0 = int32_t(std::max(x + r.minX, box[0])), i1 = int32_t(std::min(x + r.maxX, box[2]));
    int32_t j0 = int32_t(std::max(y + r.minY, box[1])), j1 = int32_t(std::min(y + r.maxY, box[3]));
    float t = -oangle * 0.017453292f;
    float st = std::sin(t), ct = std::cos(t);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            float fi = float(i) - ox, fj = float(j) - oy;
            float mx = (fj * st + fi * ct) / oxscale + float(otherSprite->xOrigin);
            float my = (fj * ct - fi * st) / oyscale + float(otherSprite->yOrigin);
            if (otherSprite->PointInMask(mx, my, mask, oxscale, oyscale, false) &&
                r.ContainsPoint(float(i) - x, float(j) - y))
                return true;
        }
    return false;
}
