#include "Files/IO/Gesture_TwoFinger.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/Gesture_Settings.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDegreesPerRadian = 57.295776f;

float Radians(float degrees) { return degrees / kDegreesPerRadian; }

// The newest positions of the two fingers of a recogniser.
struct Fingers {
    const TouchHistory* h1 = nullptr;
    const TouchHistory* h2 = nullptr;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool ended = false;
    bool moved = false;  // either finger moved since its sample before
};

bool MovedLastSample(const TouchHistory* h) {
    int32_t newest = h->Newest(), before = h->Older(newest);
    if (newest < 0 || before < 0) return false;
    return h->samples[newest].x != h->samples[before].x || h->samples[newest].y != h->samples[before].y;
}

Fingers ReadFingers(int32_t history1, int32_t history2) {
    Fingers f;
    f.h1 = TouchHistory_Find(history1);
    f.h2 = TouchHistory_Find(history2);
    f.ended = !f.h1 || !f.h2 || f.h1->released || f.h2->released;
    if (f.h1 && f.h1->Newest() >= 0) {
        f.x1 = f.h1->samples[f.h1->Newest()].x;
        f.y1 = f.h1->samples[f.h1->Newest()].y;
    }
    if (f.h2 && f.h2->Newest() >= 0) {
        f.x2 = f.h2->samples[f.h2->Newest()].x;
        f.y2 = f.h2->samples[f.h2->Newest()].y;
    }
    f.moved = (f.h1 && MovedLastSample(f.h1)) || (f.h2 && MovedLastSample(f.h2));
    return f;
}

bool Tracks(int32_t history1, int32_t history2, int32_t device) {
    for (int32_t id : {history1, history2}) {
        const TouchHistory* h = TouchHistory_Find(id);
        if (h && h->device == device) return true;
    }
    return false;
}

void ToRoom(int32_t view, float x, float y, double* rx, double* ry) {
    int32_t ix = 0, iy = 0;
    if (view != -1) Port_WindowToRoom(view, int32_t(x), int32_t(y), &ix, &iy, true);
    else View_WindowToRoom(int32_t(x), int32_t(y), &ix, &iy, true);
    *rx = ix;
    *ry = iy;
}

void ToGui(float x, float y, double* gx, double* gy) {
    float fx = 0.0f, fy = 0.0f;
    Display_TransformPoint(x, y, &fx, &fy);
    *gx = fx;
    *gy = fy;
}

// The 23 keys of a two-finger event: the gesture, both fingers, the point fixed at the start
// (named "midpoint" or "pivot") and the two values named.
int32_t BuildTwoFingerMap(const CGesture& g, int32_t view, const Fingers& f, float pointX, float pointY,
                          const char* point, const char* name1, double value1, const char* name2, double value2) {
    const std::string p(point);
    const std::string keys[23] = {"gesture", "touch1", "touch2", "posX1", "posY1", "rawposX1", "rawposY1",
                                  "guiposX1", "guiposY1", "posX2", "posY2", "rawposX2", "rawposY2", "guiposX2",
                                  "guiposY2", p + "X", p + "Y", "raw" + p + "X", "raw" + p + "Y", "gui" + p + "X",
                                  "gui" + p + "Y", name1, name2};
    double v[23] = {};
    v[0] = g.id;
    v[1] = f.h1 ? f.h1->device : -1;
    v[2] = f.h2 ? f.h2->device : -1;
    int32_t i = 3;
    for (auto [x, y] : {std::pair{f.x1, f.y1}, std::pair{f.x2, f.y2}}) {
        ToRoom(view, float(x), float(y), &v[i], &v[i + 1]);
        v[i + 2] = x;
        v[i + 3] = y;
        ToGui(float(x), float(y), &v[i + 4], &v[i + 5]);
        i += 6;
    }
    ToRoom(view, pointX, pointY, &v[15], &v[16]);
    v[17] = pointX;
    v[18] = pointY;
    ToGui(pointX, pointY, &v[19], &v[20]);
    v[21] = value1;
    v[22] = value2;
    int32_t map = BuildDsMap(0);
    for (int32_t k = 0; k < 23; ++k) DsMap_AddReal(map, keys[k].c_str(), v[k]);
    return map;
}

// The window angle of the line from finger 1 to finger 2, growing from the x axis towards y.
bool LineAngle(const Fingers& f, float* angle) {
    float vx = float(f.x2 - f.x1), vy = float(f.y2 - f.y1);
    float length = std::sqrt(vx * vx + vy * vy);
    if (length <= 0.0f) return false;
    *angle = std::acos(vx / length);
    if (vy / length < 0.0f) *angle = kTwoPi - *angle;
    return true;
}

// Pair selection: the unreleased histories in list order, each with every one after it,
// unless a recogniser of this type follows both or a two-finger one follows exactly one.
template <class Visit>
void ForEachFreePair(int32_t type, Visit visit) {
    const std::vector<TouchHistory*> histories = g_TouchHistories;
    for (size_t a = 0; a < histories.size(); ++a) {
        if (histories[a]->released) continue;
        for (size_t b = a + 1; b < histories.size(); ++b) {
            if (histories[b]->released) continue;
            int32_t ia = histories[a]->id, ib = histories[b]->id;
            bool skip = false;
            for (const CGesture* g : g_Gestures) {
                bool usesA = g->UsesTouchRecord(ia), usesB = g->UsesTouchRecord(ib);
                if ((usesA && usesB && g->type == type) || (g->FingerCount() > 1 && usesA != usesB)) {
                    skip = true;
                    break;
                }
            }
            if (!skip) visit(*histories[a], *histories[b]);
        }
    }
}

// A decision by one cosine: a finger within neither cone does not pinch.
bool Neutral(float c, float cosAway, float cosTowards) { return cosAway <= c && c <= cosTowards; }

bool QualifiesAsPinch(const TouchHistory& A, const TouchHistory& B) {
    const GestureSettings& s = g_GestureSettings;
    float cT = std::cos(Radians(s.pinchAngleTowards)), cA = -std::cos(Radians(s.pinchAngleAway));
    float cR = std::cos(Radians(kGestureOppositeAngle)), d = s.pinchDistance;
    const TouchSample& a = A.samples[A.Newest()];
    const TouchSample& b = B.samples[B.Newest()];
    float mAx = a.inchX - A.first.inchX, mAy = a.inchY - A.first.inchY;
    float mBx = b.inchX - B.first.inchX, mBy = b.inchY - B.first.inchY;
    float lengthA2 = mAx * mAx + mAy * mAy, lengthB2 = mBx * mBx + mBy * mBy;
    if (lengthA2 <= d * d && lengthB2 <= d * d) return false;
    float lengthA = std::sqrt(lengthA2), lengthB = std::sqrt(lengthB2);
    float nx = b.inchX - a.inchX, ny = b.inchY - a.inchY, n = std::sqrt(nx * nx + ny * ny);
    if (n > 0.0f) {
        nx /= n;
        ny /= n;
    }
    float uAx = lengthA > 0.0f ? mAx / lengthA : 0.0f, uAy = lengthA > 0.0f ? mAy / lengthA : 0.0f;
    float uBx = lengthB > 0.0f ? mBx / lengthB : 0.0f, uBy = lengthB > 0.0f ? mBy / lengthB : 0.0f;
    float cosA = uAx * nx + uAy * ny;     // A moving towards B
    float cosB = -(uBx * nx + uBy * ny);  // B moving towards A
    bool stillA = lengthA < 0.001f, stillB = lengthB < 0.001f;
    if (stillA && stillB) return !Neutral(cosA, cA, cT);
    if (stillA) return !Neutral(cosB, cA, cT);
    if (stillB) return !Neutral(cosA, cA, cT);
    if (uAx * uBx + uAy * uBy >= -cR) return false;  // not within the cone of opposite directions
    return !(Neutral(cosA, cA, cT) && Neutral(cosB, cA, cT));
}

bool QualifiesAsRotation(const TouchHistory& A, const TouchHistory& B, int64_t now) {
    float r = Radians(g_GestureSettings.rotateAngle);
    int64_t t0 = now - g_GestureSettings.rotateTime;
    float total = 0.0f, previous = 0.0f;
    bool first = true;
    int64_t oldest = now;
    // Backwards from the newest samples, always stepping the later one.
    for (int32_t a = A.Newest(), b = B.Newest(); a >= 0 && b >= 0;) {
        const TouchSample& sa = A.samples[a];
        const TouchSample& sb = B.samples[b];
        oldest = sa.time < sb.time ? sa.time : sb.time;
        if (sa.time < t0 && sb.time < t0) break;
        float vx = sb.inchX - sa.inchX, vy = sb.inchY - sa.inchY, length = std::sqrt(vx * vx + vy * vy);
        if (length > 0.0f) {
            float angle = std::acos(vy / length);
            if (vx / length < 0.0f) angle = kTwoPi - angle;
            if (first) {
                first = false;
            } else {
                float turned = total + Gesture_WrapAngle(angle - previous);
                // Back-and-forth turning is no rotation.
                if ((turned > 0.0f && total < 0.0f) || (turned < 0.0f && total > 0.0f)) break;
                total = turned;
            }
            previous = angle;
        }
        if (sa.time >= sb.time) a = A.Older(a);
        if (sb.time >= sa.time) b = B.Older(b);
    }
    return oldest <= t0 && std::fabs(total) > r;
}

}  // namespace

float Gesture_WrapAngle(float radians) {
    if (radians > kPi) return radians - kTwoPi;
    if (radians < -kPi) return radians + kTwoPi;
    return radians;
}

bool CGesturePinch::IsTrackingTouch(int32_t device) const { return Tracks(history1, history2, device); }
bool CGestureRotate::IsTrackingTouch(int32_t device) const { return Tracks(history1, history2, device); }

void CGesturePinch::Update(int64_t) {
    Fingers f = ReadFingers(history1, history2);
    if (state == 0) {
        if (!f.h1 || !f.h2) {
            state = kGestureFinished;
            return;
        }
        midX = float(f.x1 + f.x2) / 2.0f;
        midY = float(f.y1 + f.y2) / 2.0f;
        int32_t x = int32_t(midX), y = int32_t(midY);
        Gesture_FindInstancesAt(kGesturePinchIn, x, y, this, false);
        for (int32_t kind : {kGesturePinchOut, kGesturePinchStart, kGesturePinchEnd})
            Gesture_FindInstancesAt(kind, x, y, this, true);
        startDistance = previousDistance = Gesture_InchDistance(float(f.x2 - f.x1), float(f.y2 - f.y1));
        view = Port_FindAtWindowPos(x, y);
        Gesture_QueueEvent(kGesturePinchStart,
                           BuildTwoFingerMap(*this, view, f, midX, midY, "midpoint", "relativescale", 1, "absolutescale", 1),
                           this);
        state = 1;
        return;
    }
    if (f.ended) {
        Gesture_QueueEvent(kGesturePinchEnd,
                           BuildTwoFingerMap(*this, view, f, midX, midY, "midpoint", "relativescale", 1, "absolutescale", 1),
                           this);
        state = kGestureFinished;
        return;
    }
    if (!f.moved) return;
    float distance = Gesture_InchDistance(float(f.x2 - f.x1), float(f.y2 - f.y1));
    if (!(previousDistance > 0.0f)) return;
    float relative = distance / previousDistance;
    float absolute = startDistance > 0.0f ? distance / startDistance : 1.0f;
    previousDistance = distance;
    if (relative == 1.0f) return;
    Gesture_QueueEvent(relative > 1.0f ? kGesturePinchOut : kGesturePinchIn,
                       BuildTwoFingerMap(*this, view, f, midX, midY, "midpoint", "relativescale", relative,
                                         "absolutescale", absolute),
                       this);
}

void CGestureRotate::Update(int64_t) {
    Fingers f = ReadFingers(history1, history2);
    if (state == 0) {
        if (!f.h1 || !f.h2) {
            state = kGestureFinished;
            return;
        }
        pivotX = float(f.x1 + f.x2) / 2.0f;
        pivotY = float(f.y1 + f.y2) / 2.0f;
        int32_t x = int32_t(pivotX), y = int32_t(pivotY);
        Gesture_FindInstancesAt(kGestureRotating, x, y, this, false);
        for (int32_t kind : {kGestureRotateStart, kGestureRotateEnd}) Gesture_FindInstancesAt(kind, x, y, this, true);
        float angle = 0.0f;
        if (LineAngle(f, &angle)) startAngle = previousAngle = angle;
        view = Port_FindAtWindowPos(x, y);
        Gesture_QueueEvent(kGestureRotateStart,
                           BuildTwoFingerMap(*this, view, f, pivotX, pivotY, "pivot", "relativeangle", 0, "absoluteangle", 0),
                           this);
        state = 1;
        return;
    }
    if (f.ended) {
        Gesture_QueueEvent(kGestureRotateEnd,
                           BuildTwoFingerMap(*this, view, f, pivotX, pivotY, "pivot", "relativeangle", 0, "absoluteangle",
                                             totalAngle * kDegreesPerRadian),
                           this);
        state = kGestureFinished;
        return;
    }
    float angle = 0.0f;
    if (!LineAngle(f, &angle) || angle == previousAngle) return;
    float step = Gesture_WrapAngle(angle - previousAngle);
    totalAngle += step;
    previousAngle = angle;
    Gesture_QueueEvent(kGestureRotating,
                       BuildTwoFingerMap(*this, view, f, pivotX, pivotY, "pivot", "relativeangle", step * kDegreesPerRadian,
                                         "absoluteangle", totalAngle * kDegreesPerRadian),
                       this);
}

void Gesture_DetectPinch(int64_t now) {
    ForEachFreePair(4, [&](const TouchHistory& a, const TouchHistory& b) {
        if (QualifiesAsPinch(a, b)) (new CGesturePinch(a.id, b.id))->Begin(now);
    });
}

void Gesture_DetectRotate(int64_t now) {
    ForEachFreePair(5, [&](const TouchHistory& a, const TouchHistory& b) {
        if (QualifiesAsRotation(a, b, now)) (new CGestureRotate(a.id, b.id))->Begin(now);
    });
}
