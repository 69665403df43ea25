#include "Files/Base/Instance_Bounds.h"

#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Debug/Profiler.h"

bool CollisionRoundedMode = false;

namespace {
constexpr float kPiF = 3.14159265358979323846f;

CSprite* CollisionSprite(const CInstance* instance) {
    return Sprite_GetByIndex(instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index);
}
// Every shape test needs a collision sprite with frames.
CSprite* CollidableSprite(const CInstance* instance) {
    CSprite* sprite = CollisionSprite(instance);
    return sprite && sprite->frameCount > 0 ? sprite : nullptr;
}
bool Gone(const CInstance* instance) { return (instance->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) != 0; }
int32_t Frame(const CInstance* instance) { return static_cast<int32_t>(instance->image_index); }
float RoundEven(float v) { return std::nearbyint(v); }

// The mask box relative to the position, scaled (nine-slice: the stretched sprite's bounds).
void LocalBox(const CInstance* i, const CSprite* s, bool wholePixelExtra, float* u, float* t, float* v, float* w) {
    if (s->NineSliceEnabled()) {
        CollisionBox b;
        s->GetScaledBounds(&b, i->image_xscale, i->image_yscale);
        *u = b.left;
        *t = b.top;
        *v = b.right + (wholePixelExtra ? 1.0f : 0.0f);
        *w = b.bottom + (wholePixelExtra ? 1.0f : 0.0f);
        return;
    }
    float ox = static_cast<float>(s->xOrigin), oy = static_cast<float>(s->yOrigin);
    *u = i->image_xscale * (std::min(s->bboxLeft, s->bboxRight) - ox);
    *v = (std::max(s->bboxLeft, s->bboxRight) - ox + 1) * i->image_xscale;
    *t = i->image_yscale * (std::min(s->bboxTop, s->bboxBottom) - oy);
    *w = (std::max(s->bboxTop, s->bboxBottom) - oy + 1) * i->image_yscale;
}

CollisionBox BoxOf(const CInstance* i) { return {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom}; }

// Projection interval of four corners on an axis.
void Project(const float* xs, const float* ys, float ax, float ay, float* lo, float* hi) {
    *lo = *hi = xs[0] * ax + ys[0] * ay;
    for (int k = 1; k < 4; ++k) {
        float p = xs[k] * ax + ys[k] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}
// Unit normal of the edge a -> b.
void EdgeNormal(float x0, float y0, float x1, float y1, float* ax, float* ay) {
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) {
        *ax = *ay = 0;
        return;
    }
    *ax = -dy / len;
    *ay = dx / len;
}
} // namespace

// ---- Oriented boxes ----

bool OrientedBox::IntersectsQuad(const OrientedBox& q) const {
    float axes[4][2];
    EdgeNormal(x[0], y[0], x[1], y[1], &axes[0][0], &axes[0][1]);
    EdgeNormal(x[1], y[1], x[2], y[2], &axes[1][0], &axes[1][1]);
    EdgeNormal(q.x[0], q.y[0], q.x[1], q.y[1], &axes[2][0], &axes[2][1]);
    EdgeNormal(q.x[1], q.y[1], q.x[2], q.y[2], &axes[3][0], &axes[3][1]);
    for (auto& a : axes) {
        float alo, ahi, blo, bhi;
        Project(x, y, a[0], a[1], &alo, &ahi);
        Project(q.x, q.y, a[0], a[1], &blo, &bhi);
        if (ahi < blo || alo > bhi) return false;
    }
    return true;
}

bool OrientedBox::ContainsPoint(float px, float py) const {
    float axes[2][2];
    EdgeNormal(x[0], y[0], x[1], y[1], &axes[0][0], &axes[0][1]);
    EdgeNormal(x[1], y[1], x[2], y[2], &axes[1][0], &axes[1][1]);
    for (auto& a : axes) {
        float lo, hi;
        Project(x, y, a[0], a[1], &lo, &hi);
        float p = px * a[0] + py * a[1];
        if (p < lo || p > hi) return false;
    }
    return true;
}

bool OrientedBox::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    float axes[3][2];
    EdgeNormal(x[0], y[0], x[1], y[1], &axes[0][0], &axes[0][1]);
    EdgeNormal(x[1], y[1], x[2], y[2], &axes[1][0], &axes[1][1]);
    EdgeNormal(x1, y1, x2, y2, &axes[2][0], &axes[2][1]);
    for (auto& a : axes) {
        float lo, hi;
        Project(x, y, a[0], a[1], &lo, &hi);
        float p1 = x1 * a[0] + y1 * a[1], p2 = x2 * a[0] + y2 * a[1];
        if (std::max(p1, p2) < lo || std::min(p1, p2) > hi) return false;
    }
    return true;
}

bool OrientedBox::IntersectsEllipse(float cx, float cy, float rx, float ry) {
    float f = rx != 0 ? std::fabs(ry / rx) : 1.0f;
    for (float& v : x) v *= f;
    cx *= f;
    float radius = std::fabs(ry);
    float axes[2][2];
    EdgeNormal(x[0], y[0], x[1], y[1], &axes[0][0], &axes[0][1]);
    EdgeNormal(x[1], y[1], x[2], y[2], &axes[1][0], &axes[1][1]);
    for (auto& a : axes) {
        float lo, hi;
        Project(x, y, a[0], a[1], &lo, &hi);
        float p = cx * a[0] + cy * a[1];
        if (p - radius > hi || lo > p + radius) return false;
    }
    return true;
}

// ---- Skeleton lookups ----

CSkeletonInstance* CInstance::GetMaskSkeleton() {
    CSprite* mask = mask_index >= 0 ? Sprite_GetByIndex(mask_index) : nullptr;
    bool wanted = mask && mask->collisionKind == SPRITE_COLLISION_SKELETON && mask->type == SPRITE_SKELETON &&
                  mask->skeleton;
    if (maskSkeleton && (!wanted || maskSkeleton->skeletonData != mask->skeleton->skeletonData)) {
        delete maskSkeleton;
        maskSkeleton = nullptr;
        MarkBoxDirty();
    }
    if (wanted && !maskSkeleton) {
        maskSkeleton = mask->skeleton->CreateInstance();
        MarkBoxDirty();
    }
    return wanted ? maskSkeleton : nullptr;
}

CSkeletonInstance* CInstance::GetCollisionSkeleton() {
    if (mask_index >= 0) return GetMaskSkeleton();
    CSprite* sprite = Sprite_GetByIndex(sprite_index);
    return sprite && sprite->collisionKind == SPRITE_COLLISION_SKELETON ? GetSkeletonInstance() : nullptr;
}

bool CInstance::UsesSkeletonCollision() {
    if (mask_index >= 0) {
        CSprite* mask = Sprite_GetByIndex(mask_index);
        return mask && mask->collisionKind == SPRITE_COLLISION_SKELETON && GetMaskSkeleton();
    }
    CSprite* sprite = Sprite_GetByIndex(sprite_index);
    return ValidateSkeleton() && sprite && sprite->collisionKind == SPRITE_COLLISION_SKELETON;
}

float CInstance::GetCollisionFrame(bool consumeCarry) {
    CSprite* mask = mask_index >= 0 ? Sprite_GetByIndex(mask_index) : nullptr;
    if (mask && mask->collisionKind == SPRITE_COLLISION_SKELETON) return 0;
    float frame = image_index;
    if (consumeCarry) {
        frame += imageIndexCarry;
        imageIndexCarry = 0;
    }
    return frame;
}

bool CInstance::CollisionSkeletonPair(CInstance* b, bool precise) {
    EnsureBoundingBox(true);
    b->EnsureBoundingBox(true);
    float m = CollisionRoundedMode ? 1.0f : -0.00001f;
    if (b->bbox_left >= bbox_right + m || bbox_left >= b->bbox_right + 1 || b->bbox_top >= bbox_bottom + m ||
        bbox_top >= b->bbox_bottom + 1)
        return false;
    if (!CollidableSprite(b)) return false;
    CSkeletonInstance* own = GetCollisionSkeleton();
    if (!own || !precise) return true;
    if (b->UsesSkeletonCollision())
        if (CSkeletonInstance* other = b->GetCollisionSkeleton())
            return own->IntersectsBox(GetCollisionFrame(false), x, y, image_xscale, image_yscale, image_angle, other,
                                      b->GetCollisionFrame(false), b->x, b->y, b->image_xscale, b->image_yscale,
                                      b->image_angle);
    CSprite* sprite = CollidableSprite(b);
    if (sprite->collisionKind == SPRITE_COLLISION_PRECISE) {
        float box[4] = {b->bbox_left, b->bbox_top, b->bbox_right, b->bbox_bottom};
        return own->CollideWithInstance(GetCollisionFrame(false), x, y, image_xscale, image_yscale, image_angle, sprite,
                                        box, float(Frame(b)), b->x, b->y, b->image_xscale, b->image_yscale,
                                        b->image_angle);
    }
    return true;
}

// The skeleton that gives the instance its box: the mask's, else its own sprite's; null when
// neither is a skeleton.
static CSkeletonInstance* BoxSkeleton(CInstance* i, bool* ownSprite) {
    if (CSkeletonInstance* mask = i->GetMaskSkeleton()) {
        *ownSprite = false;
        return mask;
    }
    CSprite* sprite = Sprite_GetByIndex(i->sprite_index);
    *ownSprite = true;
    return sprite && sprite->type == SPRITE_SKELETON && sprite->skeleton ? i->GetSkeletonInstance() : nullptr;
}

// The box from the skeleton's bounding polygons; false (box untouched) without polygons.
static bool SkeletonBox(CInstance* i) {
    bool own = false;
    CSkeletonInstance* skeleton = BoxSkeleton(i, &own);
    if (!skeleton) return false;
    CInstance* saved = Skeleton_CurrentInstance;
    if (own) Skeleton_CurrentInstance = i;
    CSprite* sprite = Sprite_GetByIndex(own ? i->sprite_index : i->mask_index);
    skeleton->Update(i->image_index, i->image_xscale, i->image_yscale, i->image_angle, nullptr, sprite);
    float box[4];
    bool made = skeleton->ComputeBoundingBox(box, i->image_index, i->x, i->y, i->image_xscale, i->image_yscale,
                                             i->image_angle);
    Skeleton_CurrentInstance = saved;
    if (!made) return false;
    i->bbox_left = box[0];
    i->bbox_top = box[1];
    i->bbox_right = box[2];
    i->bbox_bottom = box[3];
    return true;
}

// ---- Boxes ----

void Compute_BoundingBox(CInstance* i, bool updateTree) {
    ProfilerScope zone(PZ_Compute_BoundingBox);
    CollisionBox old = BoxOf(i);
    CSprite* sprite = CollisionSprite(i);
    bool treeUpdate = updateTree;
    if (SkeletonBox(i)) {
    } else if (!sprite) {
        i->bbox_left = i->bbox_right = i->x;
        i->bbox_top = i->bbox_bottom = i->y;
        i->instanceFlags &= ~INSTANCE_PRECISE_BOX;
        treeUpdate = false;
    } else if (i->image_angle != 0) {
        float u, t, v, w;
        LocalBox(i, sprite, CollisionRoundedMode, &u, &t, &v, &w);
        float r = i->image_angle * kPiF / 180.0f;
        float c = std::cos(r), s = std::sin(r);
        i->bbox_left = i->x + std::min(c * u, c * v) + std::min(s * t, s * w);
        i->bbox_right = i->x + std::max(c * u, c * v) + std::max(s * t, s * w);
        i->bbox_top = i->y + std::min(c * t, c * w) - std::max(s * u, s * v);
        i->bbox_bottom = i->y + std::max(c * t, c * w) - std::min(s * u, s * v);
        if (CollisionRoundedMode) {
            i->bbox_left = RoundEven(i->bbox_left);
            i->bbox_top = RoundEven(i->bbox_top);
            i->bbox_right = RoundEven(i->bbox_right) - 1;
            i->bbox_bottom = RoundEven(i->bbox_bottom) - 1;
        }
    } else if (sprite->NineSliceEnabled()) {
        CollisionBox b;
        sprite->GetScaledBounds(&b, i->image_xscale, i->image_yscale);
        i->bbox_left = b.left + i->x;
        i->bbox_top = b.top + i->y;
        i->bbox_right = b.right + i->x;
        i->bbox_bottom = b.bottom + i->y;
    } else {
        float ox = static_cast<float>(sprite->xOrigin), oy = static_cast<float>(sprite->yOrigin);
        float left = (sprite->bboxLeft - ox) * i->image_xscale + i->x;
        float right = i->image_xscale * (sprite->bboxRight - sprite->bboxLeft + 1) + left;
        float top = (sprite->bboxTop - oy) * i->image_yscale + i->y;
        float bottom = i->image_yscale * (sprite->bboxBottom - sprite->bboxTop + 1) + top;
        if (CollisionRoundedMode) {
            left = RoundEven(left);
            right = RoundEven(right);
            top = RoundEven(top);
            bottom = RoundEven(bottom);
        }
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        if (CollisionRoundedMode) {
            right -= 1;
            bottom -= 1;
        }
        i->bbox_left = left;
        i->bbox_right = right;
        i->bbox_top = top;
        i->bbox_bottom = bottom;
    }
    if (sprite) {
        if (sprite->collisionKind == SPRITE_COLLISION_PRECISE) i->instanceFlags |= INSTANCE_PRECISE_BOX;
        else i->instanceFlags &= ~INSTANCE_PRECISE_BOX;
    }
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    if (!std::isfinite(i->bbox_left) || !std::isfinite(i->bbox_top) || !std::isfinite(i->bbox_right) ||
        !std::isfinite(i->bbox_bottom)) {
        double t = i->bbox_top, b = i->bbox_bottom, l = i->bbox_left, r = i->bbox_right;
        if (i->objectDef)
            RaiseRuntimeError(
                "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f left %f right %f\n",
                i->id, i->object_index, Object_GetName(i->object_index), t, b, l, r);
        else
            RaiseRuntimeError(
                "Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f left %f right %f\n",
                i->id, i->object_index, t, b, l, r);
        return;
    }
    if (treeUpdate) i->UpdateCollisionTree(old);
}

void CInstance::EnsureBoundingBox(bool updateTree) {
    // A skeleton's box follows its pose, which moves with the image index: recomputed each time
    // (an unchanged pose costs nothing).
    bool own = false;
    if (!(instanceFlags & INSTANCE_BBOX_DIRTY) && !BoxSkeleton(this, &own)) return;
    Compute_BoundingBox(this, updateTree);
}

OrientedBox CInstance::GetOrientedBox() {
    OrientedBox box{};
    CSprite* sprite = CollisionSprite(this);
    if (!sprite) {
        for (int k = 0; k < 4; ++k) {
            box.x[k] = x;
            box.y[k] = y;
        }
        return box;
    }
    float u, t, v, w;
    LocalBox(this, sprite, false, &u, &t, &v, &w);
    float r = -image_angle * kPiF / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    box.x[0] = x + c * u - s * t;
    box.y[0] = y + c * t + s * u;
    box.x[1] = x + c * v - s * t;
    box.y[1] = y + c * t + s * v;
    box.x[2] = x + c * v - s * w;
    box.y[2] = y + c * w + s * v;
    box.x[3] = x + c * u - s * w;
    box.y[3] = y + c * w + s * u;
    return box;
}

// ---- Shape tests ----

bool CInstance::CollisionPoint(float px, float py, bool precise) {
    EnsureBoundingBox(true);
    float e = CollisionRoundedMode ? 1.0f : 0.0f;
    if (px >= bbox_right + e || px < bbox_left || py >= bbox_bottom + e || py < bbox_top) return false;
    if (Gone(this)) return false;
    CSprite* sprite = CollidableSprite(this);
    if (!sprite) return false;
    if (sprite->collisionKind == SPRITE_COLLISION_ROTATED_RECT && !GetOrientedBox().ContainsPoint(px, py)) return false;
    if (!precise) return true;
    if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
        return skeleton->ContainsPoint(GetCollisionFrame(false), x, y, image_xscale, image_yscale, image_angle, px, py);
    if (sprite->collisionKind == SPRITE_COLLISION_PRECISE) {
        if (CollisionRoundedMode)
            return sprite->PreciseCollidePointRounded(Frame(this), RoundEven(x), RoundEven(y), image_xscale, image_yscale,
                                                      image_angle, RoundEven(px), RoundEven(py));
        return sprite->PreciseCollidePoint(Frame(this), x, y, image_xscale, image_yscale, image_angle, px, py);
    }
    return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
    EnsureBoundingBox(true);
    float e = CollisionRoundedMode ? 1.0f : 0.0f;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX >= bbox_right + e || bbox_left > maxX || minY >= bbox_bottom + e || bbox_top > maxY) return false;
    if (Gone(this)) return false;
    CSprite* sprite = CollidableSprite(this);
    if (!sprite) return false;
    if (sprite->collisionKind == SPRITE_COLLISION_ROTATED_RECT) {
        OrientedBox quad{{x1, x2, x2, x1}, {y1, y1, y2, y2}};
        if (!GetOrientedBox().IntersectsQuad(quad)) return false;
    }
    if (precise)
        if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
            return skeleton->IntersectsRectangle(GetCollisionFrame(false), x, y, image_xscale, image_yscale, image_angle,
                                                 x1, y1, x2, y2);
    if (precise && (instanceFlags & INSTANCE_PRECISE_BOX)) {
        CollisionBox rect{minX, minY, maxX, maxY};
        if (CollisionRoundedMode) rect = {RoundEven(minX), RoundEven(minY), RoundEven(maxX), RoundEven(maxY)};
        if (CollisionRoundedMode)
            return sprite->PreciseCollideRectRounded(Frame(this), BoxOf(this), RoundEven(x), RoundEven(y), image_xscale,
                                                     image_yscale, image_angle, rect);
        return sprite->PreciseCollideRect(Frame(this), BoxOf(this), x, y, image_xscale, image_yscale, image_angle, rect);
    }
    if (CollisionRoundedMode) return true;
    float l = std::floor(std::max(minX, bbox_left) + 0.5f), r = std::floor(std::min(maxX, bbox_right) + 0.5f);
    if (l == r) return false;
    float t = std::floor(std::max(minY, bbox_top) + 0.5f), b = std::floor(std::min(maxY, bbox_bottom) + 0.5f);
    return t != b;
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
    EnsureBoundingBox(true);
    float m = CollisionRoundedMode ? 1.0f : -0.00001f;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (CollisionRoundedMode) {
        if (minX >= bbox_right + 1 || bbox_left > maxX || minY >= bbox_bottom + 1) return false;
    } else if (bbox_right <= minX || bbox_left > maxX || bbox_bottom <= minY) {
        return false;
    }
    if (bbox_top > maxY || Gone(this)) return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (bbox_left > x1 && x2 != x1) {
        y1 = y1 + (bbox_left - x1) * (y2 - y1) / (x2 - x1);
        x1 = bbox_left;
    }
    float g = bbox_right + m;
    float ex = x2, ey = y2;
    if (x2 > g && x2 != x1) {
        ey = y2 + (g - x2) * (y2 - y1) / (x2 - x1);
        ex = g;
    }
    if (bbox_top > y1 && bbox_top > ey) return false;
    if (CollisionRoundedMode) {
        if (y1 >= bbox_bottom + 1 && bbox_bottom + 1 <= ey) return false;
    } else if (bbox_bottom < y1 && bbox_bottom < ey) {
        return false;
    }
    CSprite* sprite = CollidableSprite(this);
    if (!sprite) return false;
    if (sprite->collisionKind == SPRITE_COLLISION_ROTATED_RECT && !GetOrientedBox().IntersectsSegment(x1, y1, ex, ey))
        return false;
    if (precise)
        if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
            return skeleton->IntersectsSegment(GetCollisionFrame(false), x, y, image_xscale, image_yscale, image_angle,
                                               x1, y1, ex, ey);
    if (!precise || !(instanceFlags & INSTANCE_PRECISE_BOX)) return true;
    if (CollisionRoundedMode)
        return sprite->PreciseCollideLineRounded(Frame(this), BoxOf(this), RoundEven(x), RoundEven(y), image_xscale,
                                                 image_yscale, image_angle, RoundEven(x1), RoundEven(y1), RoundEven(ex),
                                                 RoundEven(ey));
    return sprite->PreciseCollideLine(Frame(this), BoxOf(this), x, y, image_xscale, image_yscale, image_angle, x1, y1,
                                      ex, ey);
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
    EnsureBoundingBox(true);
    float f = CollisionRoundedMode ? 1.0f : -0.00001f;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX >= bbox_right + f || bbox_left > maxX || minY >= bbox_bottom + f || bbox_top > maxY || Gone(this))
        return false;
    if (RoundEven(x1) == RoundEven(x2) || RoundEven(y1) == RoundEven(y2))
        return CollisionRectangle(x1, y1, x2, y2, precise);
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    bool outsideX = cx < bbox_left || cx > bbox_right, outsideY = cy < bbox_top || cy > bbox_bottom;
    if (outsideX && outsideY) {
        double B = minX, A = minY, C = maxX, W = maxY;
        if (CollisionRoundedMode) {
            B = std::nearbyint(B);
            A = std::nearbyint(A);
            C = std::nearbyint(C);
            W = std::nearbyint(W);
        }
        double F = (C + B) / 2, G = (W + A) / 2, J = (C - B) / 2, H = (W - A) / 2;
        auto inside = [&](double px, double py) {
            double dx = (px - F) / J, dy = (py - G) / H;
            return dx * dx + dy * dy <= 1.0;
        };
        if (!inside(bbox_left, bbox_top) && !inside(bbox_left, bbox_bottom) && !inside(bbox_right, bbox_top) &&
            !inside(bbox_right, bbox_bottom))
            return false;
    }
    CSprite* sprite = CollidableSprite(this);
    if (!sprite) return false;
    if (sprite->collisionKind == SPRITE_COLLISION_ROTATED_RECT &&
        !GetOrientedBox().IntersectsEllipse(cx, cy, std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2))
        return false;
    if (precise)
        if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
            return skeleton->IntersectsEllipse(GetCollisionFrame(false), x, y, image_xscale, image_yscale, image_angle,
                                               minX, minY, maxX, maxY);
    if (!precise || !(instanceFlags & INSTANCE_PRECISE_BOX)) return true;
    CollisionBox e{RoundEven(minX), RoundEven(minY), RoundEven(maxX), RoundEven(maxY)};
    return sprite->PreciseCollideEllipse(Frame(this), BoxOf(this), RoundEven(x), RoundEven(y), image_xscale,
                                         image_yscale, image_angle, e);
}

bool Collision_Instance(CInstance* a, CInstance* b, bool updateBoxes) {
    ProfilerScope zone(PZ_Collision_Instance);
    if (a == b || Gone(a) || Gone(b)) return false;
    if (a->UsesSkeletonCollision()) return a->CollisionSkeletonPair(b, true);
    if (b->UsesSkeletonCollision()) return b->CollisionSkeletonPair(a, true);
    if (updateBoxes) {
        if (b->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(b, true);
        if (a->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(a, true);
    }
    float e = CollisionRoundedMode ? 1.0f : 0.0f;
    if (b->bbox_left >= a->bbox_right + e || a->bbox_left >= b->bbox_right + e || b->bbox_top >= a->bbox_bottom + e ||
        a->bbox_top >= b->bbox_bottom + e)
        return false;
    CSprite* sa = CollidableSprite(a);
    CSprite* sb = CollidableSprite(b);
    if (!sa || !sb) return false;
    int32_t ka = sa->collisionKind, kb = sb->collisionKind;
    bool anyPrecise = ka == SPRITE_COLLISION_PRECISE || kb == SPRITE_COLLISION_PRECISE;
    bool rotated = a->image_angle != 0 || b->image_angle != 0;
    if ((ka == SPRITE_COLLISION_ROTATED_RECT || kb == SPRITE_COLLISION_ROTATED_RECT || (anyPrecise && rotated)) &&
        !a->GetOrientedBox().IntersectsQuad(b->GetOrientedBox()))
        return false;
    if (anyPrecise) {
        if (CollisionRoundedMode)
            return sa->PreciseCollideSpriteRounded(Frame(a), BoxOf(a), RoundEven(a->x), RoundEven(a->y),
                                                        a->image_xscale, a->image_yscale, a->image_angle, sb, Frame(b),
                                                        BoxOf(b), RoundEven(b->x), RoundEven(b->y), b->image_xscale,
                                                        b->image_yscale, b->image_angle);
        return sa->PreciseCollideSprite(Frame(a), BoxOf(a), a->x, a->y, a->image_xscale, a->image_yscale,
                                             a->image_angle, sb, Frame(b), BoxOf(b), b->x, b->y, b->image_xscale,
                                             b->image_yscale, b->image_angle);
    }
    if (CollisionRoundedMode) return true;
    if (std::floor(std::max(a->bbox_left, b->bbox_left) + 0.49999f) == std::floor(std::min(a->bbox_right, b->bbox_right) + 0.5f))
        return false;
    return std::floor(std::max(a->bbox_top, b->bbox_top) + 0.49999f) != std::floor(std::min(a->bbox_bottom, b->bbox_bottom) + 0.5f);
}
