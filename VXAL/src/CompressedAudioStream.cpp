#include "VXAL/src/CompressedAudioStream.h"

#include <algorithm>

#include <cmath>

// Truncated like the decoder counts; a time out of range (a script can post any number)
// saturates instead of overflowing.
int64_t CompressedAudioStream::SecondsToFrames(double seconds) const {
    const double frames = info_.rate * seconds;
    if (std::isnan(frames)) return 0;
    if (frames >= 9.2e18) return INT64_MAX;
    if (frames <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(frames);
}

void CompressedAudioStream::Rearm() {
    if (state_ == kEnded && (position_ < total_ || (loop_ && InLoopRange()))) state_ = kDecoding;
}

void CompressedAudioStream::SetLoop(bool loop) {
    loop_ = loop;
    Rearm();
}

void CompressedAudioStream::SetLoopStart(double seconds) {
    const int64_t r = SecondsToFrames(seconds);
    if (r >= total_) {
        loopStart_ = std::max<int64_t>(total_ - 1, 0);
    } else if (r < 0) {
        loopStart_ = 0;
    } else if (r >= loopEnd_) {
        loopStart_ = std::max<int64_t>(loopEnd_ - 1, 0);
    } else {
        loopStart_ = r;
    }
    Rearm();
}

void CompressedAudioStream::SetLoopEnd(double seconds) {
    const int64_t r = SecondsToFrames(seconds);
    if (r == 0 || r > total_) {
        loopEnd_ = total_;
    } else if (r < 0) {
        loopEnd_ = 1;
    } else if (r <= loopStart_) {
        loopEnd_ = std::min(total_, loopStart_ + 1);
    } else {
        loopEnd_ = r;
    }
    Rearm();
}
