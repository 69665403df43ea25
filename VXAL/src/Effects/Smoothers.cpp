#include "VXAL/src/Effects/Smoothers.h"

#include <cmath>

namespace {
// pi / 120 as a float, widened: the pole comes from the single-precision constant.
constexpr double kPiOver120 = 0.02617993950843811;
} // namespace

OnePoleSmoother::OnePoleSmoother(double value)
    : target_(value), oneMinusPole_(1.0 - std::exp(-kPiOver120)), pole_(std::exp(-kPiOver120)), current_(value) {}

void OnePoleSmoother::Reset(double value) {
    target_.store(value, std::memory_order_relaxed);
    current_.store(value, std::memory_order_relaxed);
}

double OnePoleSmoother::Next() {
    const double next =
        oneMinusPole_ * target_.load(std::memory_order_relaxed) + pole_ * current_.load(std::memory_order_relaxed);
    current_.store(next, std::memory_order_relaxed);
    return next;
}

LinearRamp::LinearRamp(float value) : target_(value), current_(value) {}

void LinearRamp::Set(float value) {
    target_.store(value, std::memory_order_relaxed);
    const float difference = value - current_.load(std::memory_order_relaxed);
    step_.store(static_cast<float>(static_cast<double>(difference) / length_), std::memory_order_relaxed);
    remaining_.store(length_, std::memory_order_relaxed);
}

void LinearRamp::Reset(float value) {
    remaining_.store(0, std::memory_order_relaxed);
    step_.store(0.0f, std::memory_order_relaxed);
    target_.store(value, std::memory_order_relaxed);
    current_.store(value, std::memory_order_relaxed);
}

float LinearRamp::Next() {
    const int32_t remaining = remaining_.load(std::memory_order_relaxed);
    float current;
    if (remaining <= 0) {
        current = target_.load(std::memory_order_relaxed);
        step_.store(0.0f, std::memory_order_relaxed);
        remaining_.store(0, std::memory_order_relaxed);
    } else {
        remaining_.store(remaining - 1, std::memory_order_relaxed);
        current = current_.load(std::memory_order_relaxed) + step_.load(std::memory_order_relaxed);
    }
    current_.store(current, std::memory_order_relaxed);
    return current;
}
