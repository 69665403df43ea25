#pragma once
// A gain that can fade linearly over time: the gain of an asset, a voice, an emitter and an
// audio group. A fading gain sits on one engine-wide list that the tick advances; between
// ticks a gain keeps the value of the last tick. Main thread only.
#include <cstdint>

struct AudioGain {
    float current = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    float delta = 0.0f;
    int64_t beginTime = 0; // steady clock, nanoseconds
    int64_t endTime = 0;
    float inverseDuration = 0.0f; // 1 / fade length in nanoseconds

    // No fade: the value at once. Leaves the fade list alone.
    void Init(float value) {
        current = start = target = value;
        delta = 0.0f;
        beginTime = endTime = 0;
        inverseDuration = 0.0f;
    }
    float Get() const { return current; }
    // Fades from the present value to `value` over `milliseconds`; at once when that is <= 0.
    void Set(float value, int64_t milliseconds);
    // Moves the gain to the present time; true while the fade still runs.
    bool Update();
};

// Takes the gain off the fade list; every owner calls it before the gain goes away.
void FadingGainList_Remove(AudioGain* gain);
// The tick's walk: advances every fading gain and drops those whose fade has ended.
void FadingGainList_Update();
bool FadingGainList_Contains(const AudioGain* gain);
// Forgets every entry (engine shutdown, after the owners are gone).
void FadingGainList_Clear();
