#include "VXAL/src/AudioGain.h"

#include <cmath>
#include <forward_list>

#include "VXAL/src/VXAL_Clock.h"

namespace {

// New entries go to the front; a gain is on it at most once.
std::forward_list<AudioGain*>& FadeList() {
    static std::forward_list<AudioGain*> list;
    return list;
}

} // namespace

void FadingGainList_Remove(AudioGain* gain) {
    FadeList().remove(gain);
}

bool FadingGainList_Contains(const AudioGain* gain) {
    for (const AudioGain* g : FadeList()) {
        if (g == gain) return true;
    }
    return false;
}

void FadingGainList_Update() {
    FadeList().remove_if([](AudioGain* gain) { return !gain->Update(); });
}

void FadingGainList_Clear() {
    FadeList().clear();
}

void AudioGain::Set(float value, int64_t milliseconds) {
    FadingGainList_Remove(this);
    target = value;
    const int64_t now = VXALClock_Nanoseconds();
    if (milliseconds > 0) {
        const int64_t duration = milliseconds * 1000000;
        start = current;
        delta = value - current;
        beginTime = now;
        endTime = now + duration;
        inverseDuration = 1.0f / static_cast<float>(duration);
        FadeList().push_front(this);
    } else {
        current = value;
        endTime = now;
    }
}

bool AudioGain::Update() {
    const int64_t now = VXALClock_Nanoseconds();
    if (now >= endTime) {
        current = target;
        return false;
    }
    float t = static_cast<float>(now - beginTime) * inverseDuration;
    if (std::isnan(t)) t = 0.0f;
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    current = t * delta + start;
    return true;
}
