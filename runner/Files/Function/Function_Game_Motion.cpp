// The motion built-ins: setting an instance's motion, moving it with respect to collisions
// (the command layer's workers), wrapping, random placement, snapping tests, distances and
// move_and_collide.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

bool IsInstance(const CInstance* i) { return Game_IsInstance(i); }
bool SelfInstance(const CInstance* self, const char* message) { return Game_SelfInstance(self, message); }
bool SelfIsInstance(const CInstance* self) { return SelfInstance(self, "current self is not an instance"); }

float F(RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
bool B(RValue* args, int32_t i) { return Arg_GetBool(args, i); }

// A random whole position in [low, high) snapped down to the grid; an empty range is its low end.
float RandomIn(int32_t low, int32_t high, float snap) {
    int32_t span = high - low;
    float v = static_cast<float>(low) + (span != 0 ? static_cast<float>(Random_IntBelow(span)) : 0.0f);
    return snap > 0 ? snap * std::floor(v / snap) : v;
}

bool IsPlainNumber(const RValue& v) {
    uint32_t kind = RValue_Kind(&v);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// Appends a reference payload to the result array unless it holds it already.
void AppendOnce(RValue& result, int64_t payload) {
    RValueArray* array = result.arr;
    for (int32_t k = 0; k < array->length; ++k)
        if (array->items[k].v64 == payload) return;
    if (!RValueArray_Reserve(array, array->length + 1)) return;
    RValue& slot = array->items[array->length++];
    slot.flags = 0;
    slot.v64 = payload;
    slot.kind = VALUE_REF;
}

} // namespace

GAME_BUILTIN(motion_set) {
    if (!SelfInstance(self, "motion_set() can only be called from an instance\n")) return;
    self->SetDirection(F(args, 0));
    self->SetSpeed(F(args, 1));
}
GAME_BUILTIN(motion_add) {
    if (!SelfInstance(self, "motion_add() can only be called from an instance\n")) return;
    self->AddMotion(F(args, 0), F(args, 1));
}
GAME_BUILTIN(move_towards_point) {
    if (IsInstance(self)) self->MoveTowardsPoint(F(args, 0), F(args, 1), F(args, 2));
}
GAME_BUILTIN(move_contact_solid) {
    if (SelfIsInstance(self)) self->MoveContact(F(args, 0), F(args, 1), false);
}
GAME_BUILTIN(move_contact_all) {
    if (SelfIsInstance(self)) self->MoveContact(F(args, 0), F(args, 1), true);
}
GAME_BUILTIN(move_outside_solid) {
    if (SelfIsInstance(self)) self->MoveOutside(F(args, 0), F(args, 1), false);
}
GAME_BUILTIN(move_outside_all) {
    if (SelfIsInstance(self)) self->MoveOutside(F(args, 0), F(args, 1), true);
}
GAME_BUILTIN(move_bounce_solid) {
    if (SelfIsInstance(self)) self->Bounce(B(args, 0), false);
}
GAME_BUILTIN(move_bounce_all) {
    if (SelfIsInstance(self)) self->Bounce(B(args, 0), true);
}
GAME_BUILTIN(move_snap) { Fast_move_snap(self, F(args, 0), F(args, 1)); }

GAME_BUILTIN(move_wrap) {
    if (!IsInstance(self) || !g_CurrentRoom) return;
    bool hor = B(args, 0), vert = B(args, 1);
    float margin = F(args, 2);
    float width = static_cast<float>(g_CurrentRoom->width), height = static_cast<float>(g_CurrentRoom->height);
    if (hor) {
        if (self->x < -margin) self->SetPosition(self->x + width + 2 * margin, self->y);
        if (self->x > width + margin) self->SetPosition(self->x - width - 2 * margin, self->y);
    }
    if (vert) {
        if (self->y < -margin) self->SetPosition(self->x, self->y + height + 2 * margin);
        if (self->y > height + margin) self->SetPosition(self->x, self->y - height - 2 * margin);
    }
}

GAME_BUILTIN(move_random) {
    if (!SelfInstance(self, "move_random() can only be called from an instance\n") || !g_CurrentRoom) return;
    float hsnap = F(args, 0), vsnap = F(args, 1);
    int32_t width = g_CurrentRoom->width, height = g_CurrentRoom->height;
    int32_t xmin = 0, xmax = width, ymin = 0, ymax = height;
    if (Sprite_Exists(self->sprite_index) || Sprite_Exists(self->mask_index)) {
        self->EnsureBoundingBox(true);
        xmin = static_cast<int32_t>(std::nearbyint(self->x - self->bbox_left));
        xmax = static_cast<int32_t>(std::nearbyint(static_cast<float>(width) + self->x - self->bbox_right));
        ymin = static_cast<int32_t>(std::nearbyint(self->y - self->bbox_top));
        ymax = static_cast<int32_t>(std::nearbyint(static_cast<float>(height) + self->y - self->bbox_bottom));
    }
    for (int32_t tries = 0; tries < 100; ++tries) {
        float nx = RandomIn(xmin, xmax, hsnap);
        float ny = RandomIn(ymin, ymax, vsnap);
        if (self->PlaceFree(nx, ny)) {
            self->SetPosition(nx, ny);
            return;
        }
    }
}

GAME_BUILTIN(place_snapped) {
    Game_SetReal(result, 0);
    if (!SelfInstance(self, "place_snapped() can only be called from an instance\n")) return;
    double hsnap = Arg_GetReal(args, 0), vsnap = Arg_GetReal(args, 1);
    double x = self->x, y = self->y;
    bool off = (hsnap > 0 && std::fabs(x - std::nearbyint(x / hsnap) * hsnap) >= 0.001) ||
               (vsnap > 0 && std::fabs(y - std::nearbyint(y / vsnap) * vsnap) >= 0.001);
    Game_SetReal(result, off ? 0 : 1);
}

GAME_BUILTIN(distance_to_point) {
    Game_SetReal(result, 0);
    if (!SelfInstance(self, "distance_to_point() can only be called from an instance\n")) return;
    double px = Arg_GetReal(args, 0), py = Arg_GetReal(args, 1);
    self->EnsureBoundingBox(true);
    double dx = px < self->bbox_left ? px - self->bbox_left : px > self->bbox_right ? px - self->bbox_right : 0;
    double dy = py < self->bbox_top ? py - self->bbox_top : py > self->bbox_bottom ? py - self->bbox_bottom : 0;
    Game_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

GAME_BUILTIN(distance_to_object) {
    Game_SetReal(result, 1000000);
    if (!IsInstance(self)) return;
    int32_t target = Arg_GetInt32(args, 0);
    float best = 1000000;
    InstanceIterator it;
    for (it.Init(target, self, other, false); CInstance* c = it.Current(); it.Next()) {
        if (!IsInstance(c) || !c->IsLive() || c == self) continue;
        self->EnsureBoundingBox(true);
        c->EnsureBoundingBox(true);
        float dx = self->bbox_left > c->bbox_right   ? c->bbox_right - self->bbox_left
                   : self->bbox_right < c->bbox_left ? c->bbox_left - self->bbox_right
                                                     : 0.0f;
        float dy = self->bbox_top > c->bbox_bottom   ? c->bbox_bottom - self->bbox_top
                   : self->bbox_bottom < c->bbox_top ? c->bbox_top - self->bbox_bottom
                                                     : 0.0f;
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    Game_SetReal(result, best);
}

GAME_BUILTIN(move_and_collide) {
    if (!SelfInstance(self, "Error:: move_and_collide::current self is not an instance")) return;
    RValue_Release(&result);
    result.flags = 0;
    RValue_MakeNewArray(&result);
    float dx = F(args, 0), dy = F(args, 1);
    auto given = [&](int32_t i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; };
    int32_t iterations = argc >= 4 && given(3) ? Arg_GetInt32(args, 3) : 4;
    float xoff = argc >= 6 && given(4) ? F(args, 4) : 0, yoff = argc >= 6 && given(5) ? F(args, 5) : 0;
    float maxX = argc >= 8 && given(6) ? F(args, 6) : -1, maxY = argc >= 8 && given(7) ? F(args, 7) : -1;

    RValue target = args[2];
    if (IsPlainNumber(target)) {
        int32_t n = RValue_ToInt32(&target);
        if (n == SELECTOR_NOONE) return;
        if (n == SELECTOR_SELF) RValue_InitReal(&target, self->id);
        if (n == SELECTOR_OTHER && IsInstance(other)) RValue_InitReal(&target, other->id);
    }
    auto hitAt = [&](float px, float py) { return Collision_InstancePlaceTarget(self, other, px, py, &target); };
    int64_t start = hitAt(self->x, self->y);
    if (start >= 0) {
        AppendOnce(result, start);
        return;
    }
    if (std::fabs(dx) < MathEpsilon && std::fabs(dy) < MathEpsilon) return;

    // Every candidate is clamped to the limits around the start position.
    const float x0 = self->x, y0 = self->y;
    auto clampX = [&](float v) { return maxX >= 0 ? std::clamp(v, x0 - maxX, x0 + maxX) : v; };
    auto clampY = [&](float v) { return maxY >= 0 ? std::clamp(v, y0 - maxY, y0 + maxY) : v; };
    // A free candidate takes the instance there; a hit is recorded once.
    auto tryMove = [&](float px, float py) {
        px = clampX(px);
        py = clampY(py);
        int64_t hit = hitAt(px, py);
        if (hit < 0) {
            self->SetPosition(px, py);
            return true;
        }
        AppendOnce(result, hit);
        return false;
    };

    bool slide = xoff != 0 || yoff != 0;
    float sx = 0, sy = 0;
    if (slide) {
        float s = std::sqrt(xoff * xoff + yoff * yoff);
        sx = xoff / s;
        sy = yoff / s;
    }
    if (iterations <= 0) return;
    float length = std::sqrt(dx * dx + dy * dy);
    float ux = dx / length, uy = dy / length;
    float step = length / static_cast<float>(iterations), remaining = length;
    constexpr float kDiagonal = 0.70710677f;
    int32_t kMax = iterations + 1;
    for (int32_t repetition = 0; repetition < iterations; ++repetition, --kMax) {
        float c = step;
        if (step > remaining) {
            c = remaining;
            if (remaining <= 0) return;
        }
        if (tryMove(self->x + c * ux, self->y + c * uy)) {
            remaining -= c;
            continue;
        }
        if (kMax < 2) return;
        bool moved = false;
        for (int32_t k = 1; k < kMax && !moved; ++k) {
            float w = static_cast<float>(k);
            if (slide) {
                moved = tryMove(self->x + (ux + w * sx) * kDiagonal * c, self->y + (uy + w * sy) * kDiagonal * c);
            } else {
                moved = tryMove(self->x + (ux + w * uy) * kDiagonal * c, self->y + (uy - w * ux) * kDiagonal * c) ||
                        tryMove(self->x + (ux - w * uy) * kDiagonal * c, self->y + (uy + w * ux) * kDiagonal * c);
            }
            if (moved) remaining -= w * c;
        }
        if (!moved) return;
    }
}

void Fast_move_snap(CInstance* instance, float hsnap, float vsnap) {
    if (SelfIsInstance(instance)) instance->MoveSnap(hsnap, vsnap);
}
