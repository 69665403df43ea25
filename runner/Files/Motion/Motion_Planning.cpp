#include "Files/Motion/Motion_Planning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Function/Function_Math.h"
#include "Files/Path/Path_Main.h"

MpPotentialSettings g_MpPotentialSettings;

void SetMpPotentialSettings(float maxRotation, float rotationStep, float aheadFactor, bool onSpot) {
    g_MpPotentialSettings.maxRotation = std::max(maxRotation, 1.0f);
    g_MpPotentialSettings.rotationStep = std::max(rotationStep, 1.0f);
    g_MpPotentialSettings.aheadFactor = std::max(aheadFactor, 1.0f);
    g_MpPotentialSettings.onSpot = onSpot;
}

namespace {

constexpr int32_t kNoTarget = -3;
constexpr float kPi = 3.1415927f;

bool IsFree(CInstance* self, float px, float py, int32_t target, bool checkAll) {
    if (target != kNoTarget) return !self->PlaceMeetingForMotion(px, py, target);
    return checkAll ? self->PlaceEmpty(px, py, kNoTarget) : self->PlaceFree(px, py);
}

// When the target is free the instance turns towards it and moves there.
void MoveTo(CInstance* self, float tx, float ty, int32_t target, bool checkAll) {
    if (!IsFree(self, tx, ty, target, checkAll)) return;
    self->SetDirection(Fast_point_direction(self->x, self->y, tx, ty));
    self->SetPosition(tx, ty);
}

float Distance(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// An angle brought into 0..360 by whole turns; keepZero says whether 0 itself is kept (a
// direction) or turned into 360 (a tried direction). A value too large for single turns to
// reach range is reduced first, so that no loop runs without end.
float Wrap(float a, bool keepZero) {
    if (std::fabs(a) > 1e6f) a = std::fmod(a, 360.0f);
    if (keepZero) {
        while (a < 0) a += 360;
    } else {
        while (a <= 0) a += 360;
    }
    while (a >= 360) a -= 360;
    return a;
}

bool TryDirection(CInstance* self, float a, float s, int32_t target, bool checkAll) {
    const MpPotentialSettings& set = g_MpPotentialSettings;
    float f = Wrap(a, false);
    float c = Wrap(self->direction, true);
    float turn = std::fabs(c - f);
    if (turn > 180) turn = 360 - turn;
    if (turn > set.maxRotation) return false;
    float r = a * kPi / 180;
    float cs = std::cos(r), sn = std::sin(r);
    float ahead = s * set.aheadFactor;
    if (!IsFree(self, self->x + cs * ahead, self->y - sn * ahead, target, checkAll)) return false;
    float sx = self->x + cs * s, sy = self->y - sn * s;
    if (!IsFree(self, sx, sy, target, checkAll)) return false;
    self->SetDirection(a);
    self->SetPosition(sx, sy);
    return true;
}

void PotentialMove(CInstance* self, float xg, float yg, float s, int32_t target, bool checkAll) {
    const MpPotentialSettings& set = g_MpPotentialSettings;
    float g = Fast_point_direction(self->x, self->y, xg, yg);
    for (float o = 0; o < 180; o += set.rotationStep) {
        if (TryDirection(self, g - o, s, target, checkAll)) return;
        if (TryDirection(self, g + o, s, target, checkAll)) return;
    }
    if (set.onSpot) self->SetDirection(self->direction + set.maxRotation);
}

// The place of one linear step towards the goal; true when it is the goal itself.
bool LinearTarget(const CInstance* self, float xg, float yg, float s, float* tx, float* ty) {
    float d = Distance(self->x, self->y, xg, yg);
    if (d <= s) {
        *tx = xg, *ty = yg;
        return true;
    }
    *tx = self->x + (xg - self->x) * s / d;
    *ty = self->y + (yg - self->y) * s / d;
    return false;
}

// What the path forms change while they simulate, put back when they finish.
struct Saved {
    CInstance* self;
    float x, y, direction;
    explicit Saved(CInstance* i) : self(i), x(i->x), y(i->y), direction(i->direction) {}
    ~Saved() {
        self->SetPosition(x, y);
        self->SetDirection(direction);
    }
};

// The positions a path form visits, given to the path in one piece when the walk ends (adding
// them one by one would rebuild the path per point). The length is summed as the path sums it.
struct Record {
    CPathAsset* path;
    std::vector<PathPoint> points;
    float length = 0;
    Record(CPathAsset* p, const CInstance* self) : path(p) { Add(self->x, self->y); }
    ~Record() {
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->SetPoints(points.data(), static_cast<int32_t>(points.size()));
    }
    void Add(float x, float y) {
        if (!points.empty()) {
            float dx = x - points.back().x, dy = y - points.back().y;
            length += std::sqrt(dx * dx + dy * dy);
        }
        points.push_back({x, y, 100});
    }
};

} // namespace

bool CInstance::MpLinearStep(float xg, float yg, float stepSize, int32_t target, bool checkAll) {
    if (x == xg && y == yg) return true;
    float tx, ty;
    bool reached = LinearTarget(this, xg, yg, stepSize, &tx, &ty);
    MoveTo(this, tx, ty, target, checkAll);
    return reached;
}

bool CInstance::MpLinearPath(int32_t pathIndex, float xg, float yg, float stepSize, int32_t target, bool checkAll) {
    CPathAsset* path = Path_GetByIndex(pathIndex);
    if (!path || stepSize <= 0) return false;
    Saved saved(this);
    Record record(path, this);
    for (;;) {
        if (x == xg && y == yg) {
            record.Add(xg, yg);
            return true;
        }
        float tx, ty, fromX = x, fromY = y;
        bool reached = LinearTarget(this, xg, yg, stepSize, &tx, &ty);
        MoveTo(this, tx, ty, target, checkAll);
        if (reached) {
            record.Add(xg, yg);
            return true;
        }
        if (x == fromX && y == fromY) return false;
        record.Add(x, y);
    }
}

bool CInstance::MpPotentialStep(float xg, float yg, float stepSize, int32_t target, bool checkAll) {
    if (x == xg && y == yg) return true;
    if (Distance(x, y, xg, yg) <= stepSize) {
        MoveTo(this, xg, yg, target, checkAll);
        return true;
    }
    PotentialMove(this, xg, yg, stepSize, target, checkAll);
    return false;
}

bool CInstance::MpPotentialPath(int32_t pathIndex, float xg, float yg, float stepSize, float factor, int32_t target,
                                bool checkAll) {
    CPathAsset* path = Path_GetByIndex(pathIndex);
    if (!path || factor < 1 || stepSize <= 0) return false;
    float maxLength = Distance(x, y, xg, yg) * factor;
    Saved saved(this);
    Record record(path, this);
    float previousLength = 0;
    int32_t stalls = 0;
    for (;;) {
        if (x == xg && y == yg) {
            record.Add(xg, yg);
            return true;
        }
        if (Distance(x, y, xg, yg) <= stepSize) {
            MoveTo(this, xg, yg, target, checkAll);
            record.Add(xg, yg);
            return true;
        }
        PotentialMove(this, xg, yg, stepSize, target, checkAll);
        record.Add(x, y);
        float length = record.length;
        if (length > maxLength) return false;
        if (length != previousLength) {
            stalls = 0;
        } else if (++stalls > 100) {
            return false;
        }
        previousLength = length;
    }
}
