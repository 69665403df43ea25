#include "VXAL/src/Effects/TremoloEffect.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "VXAL/src/VXAL_Callbacks.h"

namespace {

struct ShapeTableStore {
    std::mutex lock; // two tremolos made at once build the tables once
    std::atomic<const double*> tables[LFOShapeTables::kShapes] = {};
    std::atomic<bool> complete{false};
    ~ShapeTableStore() {
        for (auto& table : tables) VXAL_Free(const_cast<double*>(table.load()));
    }
};

ShapeTableStore& Store() {
    static ShapeTableStore store;
    return store;
}

double Shape(int shape, double x) {
    switch (shape) {
    case 0: return 1.0 - x;
    case 1: return x;
    case 2: return (std::sin(6.283185307179586 * x - 1.5707963267948966) + 1.0) * 0.5;
    case 3: return x < 0.5 ? 0.0 : 1.0;
    default: return x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
    }
}

// The fractional part, in [0, 1) also for negative values.
double Wrap(double value) {
    double fraction = value - std::trunc(value);
    if (fraction < 0.0) fraction += 1.0;
    return fraction >= 1.0 ? 0.0 : fraction;
}

double ClampRate(double value) { return AudioEffect_Clamp(value, 0.0, 20.0); }
double ClampUnit(double value) { return AudioEffect_Clamp(value, 0.0, 1.0); }

} // namespace

bool LFOShapeTables::Build() {
    ShapeTableStore& store = Store();
    if (store.complete.load()) return true;
    std::lock_guard<std::mutex> guard(store.lock);
    for (int k = 0; k < kShapes; ++k) {
        if (store.tables[k].load()) continue;
        auto* table = static_cast<double*>(VXAL_Alloc(sizeof(double) * kEntries));
        if (!table) return false;
        for (int j = 0; j < kEntries; ++j) table[j] = Shape(k, j * 0.001953125);
        store.tables[k].store(table);
    }
    store.complete.store(true);
    return true;
}

const double* LFOShapeTables::Get(int32_t shape) {
    if (shape < 0 || shape >= kShapes) return nullptr;
    return Store().tables[shape].load(std::memory_order_acquire);
}

LFO::LFO() { LFOShapeTables::Build(); }

void LFO::SetFrequency(double hz) {
    const double frequency = ClampRate(hz);
    frequency_.store(frequency, std::memory_order_relaxed);
    increment_.store(frequency / sampleRate_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void LFO::SetSampleRate(int32_t rate) {
    sampleRate_.store(rate, std::memory_order_relaxed);
    increment_.store(frequency_.load(std::memory_order_relaxed) / rate, std::memory_order_relaxed);
}

void LFO::SetPhase(double phase, bool withOffset) {
    const double value = withOffset ? phase + offset_.load(std::memory_order_relaxed) : phase;
    phase_.store(Wrap(value), std::memory_order_relaxed);
}

void LFO::SetOffset(double offset) {
    const double moved = phase_.load(std::memory_order_relaxed) + (offset - offset_.load(std::memory_order_relaxed));
    offset_.store(offset, std::memory_order_relaxed);
    phase_.store(Wrap(moved), std::memory_order_relaxed);
}

void LFO::SetShape(int32_t shape) { shape_.store(std::clamp(shape, 0, 4), std::memory_order_relaxed); }

double LFO::Next() {
    const double* table = LFOShapeTables::Get(shape_.load(std::memory_order_relaxed));
    if (!table) return 1.0;
    double phase = phase_.load(std::memory_order_relaxed);
    const double position = phase * LFOShapeTables::kEntries;
    const double whole = std::floor(position);
    const double f = position - whole;
    const int i = static_cast<int>(whole);
    const double a = i >= 512 ? table[i - 512] : table[i];
    const double b = i + 1 >= 512 ? table[i - 511] : table[i + 1];
    phase += increment_.load(std::memory_order_relaxed);
    while (phase >= 1.0) phase -= 1.0;
    phase_.store(phase, std::memory_order_relaxed);
    return a + (b - a) * f;
}

TremoloEffect::TremoloEffect(const double* parameters, const AudioOutputFormat& format) {
    for (LFO& lfo : lfos_) lfo.SetSampleRate(format.sampleRate);
    Resynchronise();
    SetBypass(parameters[0]);
    SetParam(1, parameters[1]);
    SetParam(3, parameters[3]);
    SetParam(4, parameters[4]);
    intensity_.Reset(ClampUnit(parameters[2]));
}

void TremoloEffect::Resynchronise() {
    const double phase = lfos_[0].GetPhase();
    for (LFO& lfo : lfos_) lfo.SetPhase(phase, true);
}

void TremoloEffect::SetFormat(const AudioOutputFormat& format) {
    for (LFO& lfo : lfos_) lfo.SetSampleRate(format.sampleRate);
    Resynchronise();
}

void TremoloEffect::SetParam(int32_t index, double value) {
    switch (index) {
    case 0: SetBypass(value); break;
    case 1:
        for (LFO& lfo : lfos_) lfo.SetFrequency(value);
        break;
    case 2: intensity_.SetTarget(ClampUnit(value)); break;
    case 3:
        for (int c = 1; c < 8; c += 2) lfos_[c].SetOffset(ClampUnit(value));
        break;
    case 4: {
        const int32_t shape = static_cast<int32_t>(AudioEffect_Clamp(value, 0.0, 4.0));
        for (LFO& lfo : lfos_) lfo.SetShape(shape);
        break;
    }
    default: break;
    }
}

void TremoloEffect::Process(float* data, int32_t channels, int32_t frames) {
    const int32_t n = std::min(channels, 8);
    const bool bypass = IsBypassed();
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = data + static_cast<size_t>(f) * channels;
        const double i = intensity_.Next();
        for (int32_t c = 0; c < n; ++c) {
            const double v = lfos_[c].Next();
            if (bypass) continue;
            const float x = frame[c];
            frame[c] = static_cast<float>(static_cast<float>((1.0 - i) * x) + x * v * i);
        }
    }
}
