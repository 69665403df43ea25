// Instance motion: the two forms of the speed vector, friction and gravity, position changes,
// and following a path. All arithmetic is single precision.
#include <cmath>

#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"

namespace {
constexpr float kPi = 3.1415927f;

// Within 0.0001 of the nearest integer (halves to even) snaps to it.
float Snap(float v) {
    float n = std::nearbyint(v);
    return std::fabs(v - n) < 0.0001f ? n : v;
}
float Radians(float degrees) { return degrees * kPi / 180.0f; }
} // namespace

void CInstance::ComputeDirectionSpeed() {
    if (hspeed == 0) {
        if (vspeed > 0) direction = 270;
        else if (vspeed < 0) direction = 90;
    } else {
        float a = std::atan2(vspeed, hspeed) * 180.0f / kPi;
        direction = a <= 0 ? -a : 360.0f - a;
    }
    direction = Snap(direction);
    direction = std::fmod(direction, 360.0f);
    speed = Snap(std::sqrt(hspeed * hspeed + vspeed * vspeed));
    MarkBoxDirty();
}

void CInstance::ComputeHVSpeed() {
    float r = Radians(direction);
    hspeed = Snap(std::cos(r) * speed);
    vspeed = Snap(-std::sin(r) * speed);
    MarkBoxDirty();
}

void CInstance::SetDirection(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    direction = d;
    ComputeHVSpeed();
}

void CInstance::SetSpeed(float s) {
    if (s == speed) return; // NaN always differs
    speed = s;
    ComputeHVSpeed();
}

void CInstance::SetHSpeed(float h) {
    if (h == hspeed) return;
    hspeed = h;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float v) {
    if (v == vspeed) return;
    vspeed = v;
    ComputeDirectionSpeed();
}

void CInstance::AddMotion(float d, float length) {
    float r = Radians(d);
    hspeed = std::cos(r) * length + hspeed;
    vspeed = vspeed - std::sin(r) * length;
    ComputeDirectionSpeed();
}

void CInstance::ApplyFriction() {
    if (friction != 0) {
        float s = speed;
        float c = s > 0 ? s - friction : s + friction;
        if ((s > 0 && c < 0) || (s < 0 && c > 0)) {
            speed = 0;
            ComputeHVSpeed();
        } else if (s != 0 && c != s) {
            speed = c;
            ComputeHVSpeed();
        }
    }
    if (gravity != 0) {
        float r = Radians(gravity_direction);
        hspeed = std::cos(r) * gravity + hspeed;
        vspeed = vspeed - std::sin(r) * gravity;
        ComputeDirectionSpeed();
    }
}

void CInstance::SetPosition(float nx, float ny) {
    if (!GetSkeletonInstance() && nx == x && ny == y) return;
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    x = nx;
    y = ny;
    QueueCollisionUpdate();
}

// ---- Path and timeline state ----

InstancePathState* CInstance::GetPathState() {
    if (!pathState) pathState = new InstancePathState();
    return pathState;
}

static float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

void CInstance::SetPathIndex(int32_t v) { GetPathState()->pathIndex = v; }
void CInstance::SetPathPosition(float v) { GetPathState()->position = Clamp01(v); }
void CInstance::SetPathPositionPrevious(float v) { GetPathState()->positionPrevious = Clamp01(v); }
void CInstance::SetPathSpeed(float v) { GetPathState()->speed = v; }
void CInstance::SetPathScale(float v) { GetPathState()->scale = v; }
void CInstance::SetPathOrientation(float v) { GetPathState()->orientation = v; }
void CInstance::SetPathEndAction(int32_t v) { GetPathState()->endAction = v; }
void CInstance::SetPathOriginX(float v) { GetPathState()->originX = v; }
void CInstance::SetPathOriginY(float v) { GetPathState()->originY = v; }
void CInstance::SetTimelineIndex(int32_t v) { GetPathState()->timelineIndex = v; }
void CInstance::SetTimelinePrevPosition(float v) { GetPathState()->timelinePrevPosition = v; }
void CInstance::SetTimelinePosition(float v) { GetPathState()->timelinePosition = v; }
void CInstance::SetTimelineSpeed(float v) { GetPathState()->timelineSpeed = v; }

void CInstance::StartPath(int32_t index, float pathSpeed, float scale, float orientation, bool relative,
                          int32_t endAction) {
    SetPathIndex(index);
    if (index < 0) return;
    CPathAsset* path = Path_GetByIndex(index);
    if (!path || !(path->GetLength() > 0)) {
        SetPathIndex(-1);
        return;
    }
    SetPathSpeed(pathSpeed);
    SetPathPosition(pathSpeed >= 0 ? 0.0f : 1.0f);
    SetPathPositionPrevious(pathState->position);
    SetPathScale(scale);
    if (scale < 0) {
        SetPathIndex(-1);
        return;
    }
    SetPathOrientation(orientation);
    SetPathEndAction(endAction);
    if (relative) {
        SetPathOriginX(x);
        SetPathOriginY(y);
    } else {
        float t = pathState->speed < 0 ? 1.0f : 0.0f;
        SetPosition(path->GetX(t), path->GetY(t));
        SetPathOriginX(path->GetX(0));
        SetPathOriginY(path->GetY(0));
    }
}

bool CInstance::AdvancePath() {
    InstancePathState* p = pathState;
    if (!p) return false;
    CPathAsset* path = Path_GetByIndex(p->pathIndex);
    if (!path) return false;
    float length = path->GetLength();
    if (!(length > 0)) return false;
    // A zero scale (a path state made only by setters) does not move.
    if (p->scale == 0) return false;

    float theta = Radians(p->orientation);
    float px, py, factor;
    path->GetPosition(p->position, &px, &py, &factor);
    SetPathPosition(p->position + (factor / (100.0f * p->scale)) * p->speed / length);

    bool ended = false;
    float a = p->position;
    if (!(a > 0 && a < 1)) {
        ended = p->speed != 0;
        bool atStart = a <= 0 && p->speed < 0;
        bool atFinish = a >= 1 && p->speed > 0;
        switch (p->endAction) {
        case 0:
            if (atStart) {
                SetPathPosition(0);
                p->pathIndex = -1;
            } else if (atFinish) {
                SetPathPosition(1);
                p->pathIndex = -1;
            }
            break;
        case 1:
            if (atStart) SetPathPosition(a + 1);
            else if (atFinish) SetPathPosition(a - 1);
            break;
        case 2: {
            float dx = path->GetX(1) - path->GetX(0);
            float dy = path->GetY(1) - path->GetY(0);
            float ox = (std::sin(theta) * dy + std::cos(theta) * dx) * p->scale;
            float oy = (std::cos(theta) * dy - std::sin(theta) * dx) * p->scale;
            if (atStart) {
                p->originX -= ox;
                p->originY -= oy;
                SetPathPosition(a + 1);
            } else if (atFinish) {
                p->originX += ox;
                p->originY += oy;
                SetPathPosition(a - 1);
            }
            break;
        }
        case 3:
            if (atStart) {
                SetPathPosition(-a);
                p->speed = std::fabs(p->speed);
            } else if (atFinish) {
                p->speed = -std::fabs(p->speed);
                SetPathPosition(2 - a);
            }
            break;
        default:
            SetPathPosition(1);
            p->pathIndex = -1;
            break;
        }
    }

    float qx, qy, qs, x0, y0;
    path->GetPosition(p->position, &qx, &qy, &qs);
    path->GetPosition(0, &x0, &y0, &qs);
    qx -= x0;
    qy -= y0;
    float nx = (qy * std::sin(theta) + qx * std::cos(theta)) * p->scale + p->originX;
    float ny = (qy * std::cos(theta) - qx * std::sin(theta)) * p->scale + p->originY;
    if (nx - x != hspeed) {
        hspeed = nx - x;
        ComputeDirectionSpeed();
    }
    if (ny - y != vspeed) {
        vspeed = ny - y;
        ComputeDirectionSpeed();
    }
    if (speed != 0) {
        speed = 0;
        ComputeHVSpeed();
    }
    SetPosition(nx, ny);
    return ended;
}
