#pragma once
// Per-frame parameter smoothing. The main thread sets targets while the mixing thread
// advances, so every field is a relaxed atomic.
#include <atomic>
#include <cstdint>

// Exponential approach to the target: current = (1 - c) x target + c x current per frame,
// c = exp(-pi/120 in single precision).
class OnePoleSmoother {
public:
    static constexpr double kPole = 0.9741597840043463;

    explicit OnePoleSmoother(double value = 0.0);
    void SetTarget(double value) { target_.store(value, std::memory_order_relaxed); }
    // Target and current at once: the value applies from the next frame without a glide.
    void Reset(double value);
    double GetTarget() const { return target_.load(std::memory_order_relaxed); }
    double GetCurrent() const { return current_.load(std::memory_order_relaxed); }
    double Next();

private:
    std::atomic<double> target_;
    double oneMinusPole_;
    double pole_;
    std::atomic<double> current_;
};

// A straight glide to the target over `length` frames (720 unless built otherwise).
class LinearRamp {
public:
    static constexpr int32_t kLength = 720;

    explicit LinearRamp(float value = 0.0f);
    void Set(float value);
    void Reset(float value);
    float GetCurrent() const { return current_.load(std::memory_order_relaxed); }
    float GetTarget() const { return target_.load(std::memory_order_relaxed); }
    float Next();

private:
    std::atomic<float> target_;
    std::atomic<float> current_;
    std::atomic<float> step_{0.0f};
    std::atomic<int32_t> remaining_{0};
    int32_t length_ = kLength;
};
