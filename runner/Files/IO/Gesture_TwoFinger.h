#pragma once
// Two-finger gestures: a pinch (the fingers move towards or away from each other) and a
// rotation (the line between them turns). The detectors look at every pair of touch histories
// at the end of the gesture step; a recogniser follows its two histories by id and reports
// from the next step on. Main thread only.
#include <cstdint>

#include "Files/IO/Gesture_Class.h"

class CGesturePinch : public CGesture {
public:
    CGesturePinch(int32_t history1, int32_t history2) : history1(history1), history2(history2) { type = 4; }
    void Update(int64_t now) override;
    bool IsTrackingTouch(int32_t device) const override;
    bool UsesTouchRecord(int32_t id) const override { return id == history1 || id == history2; }
    int32_t FingerCount() const override { return 2; }

    int32_t history1, history2;
    float midX = 0.0f, midY = 0.0f;                       // window pixels, fixed at the start
    float startDistance = 0.0f, previousDistance = 0.0f;  // inches
    int32_t view = -1;
};

class CGestureRotate : public CGesture {
public:
    CGestureRotate(int32_t history1, int32_t history2) : history1(history1), history2(history2) { type = 5; }
    void Update(int64_t now) override;
    bool IsTrackingTouch(int32_t device) const override;
    bool UsesTouchRecord(int32_t id) const override { return id == history1 || id == history2; }
    int32_t FingerCount() const override { return 2; }

    int32_t history1, history2;
    float pivotX = 0.0f, pivotY = 0.0f;  // window pixels, fixed at the start
    float startAngle = 0.0f, previousAngle = 0.0f, totalAngle = 0.0f;  // radians
    int32_t view = -1;
};

// A turn in radians brought into -pi..pi, so that crossing the wrap of the angle is a small step.
float Gesture_WrapAngle(float radians);
void Gesture_DetectPinch(int64_t now);
void Gesture_DetectRotate(int64_t now);
