#pragma once
// A gain that can fade linearly over time: the record that emitters, voices and groups hold.
// The fades themselves (setting a target over a time, the engine-wide list of fading gains
// advanced each tick) belong to the engine core.
#include <cstdint>

struct AudioGain {
    float current = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    float delta = 0.0f;
    int64_t startTime = 0;
    int64_t endTime = 0;
    double inverseDuration = 0.0;

    // No fade: the value at once.
    void Init(float value) {
        current = start = target = value;
        delta = 0.0f;
        startTime = endTime = 0;
        inverseDuration = 0.0;
    }
    float Get() const { return current; }
};
