#pragma once
// The thresholds of the touch-gesture recognisers. Scripts read and change them at any time
// through the gesture_* built-ins; a change applies from the next gesture step on. No range
// checks: a negative time simply makes every wait end at once.
#include <cstdint>

struct GestureSettings {
    int64_t dragTime = 160000;       // µs a still finger waits before it becomes a drag
    float dragDistance = 0.1f;       // inches moved within one step that make a drag
    float flickSpeed = 2.0f;         // inches per second at release that make a flick
    int64_t doubleTapTime = 100000;  // µs within which a second touch repeats a tap
    float doubleTapDistance = 0.1f;  // inches from the first touch
    float pinchDistance = 0.1f;      // inches a finger moves from touch-down before a pinch
    float pinchAngleTowards = 45.0f; // degrees
    float pinchAngleAway = 45.0f;    // degrees
    int64_t rotateTime = 160000;     // µs of history a rotation must cover
    float rotateAngle = 5.0f;        // degrees of turn that start a rotation
    bool tapCount = true;            // taps count repeats and report "tapcount" at once
};

extern GestureSettings g_GestureSettings;
// The pinch detector's cone for fingers moving in opposite directions; no built-in changes it.
constexpr float kGestureOppositeAngle = 45.0f;

// The eleven setters, then the eleven getters.
void Gesture_RegisterBuiltins();
