#include "Files/Graphics/Graphics_NeuQuant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kSpecials = 3;        // black, white, background
constexpr int32_t kBackground = 2;
constexpr int32_t kNetSize = 256;
constexpr int32_t kCutNetSize = 253;
constexpr int32_t kCycles = 100;
constexpr int32_t kSampleFactor = 30;
constexpr int32_t kRadiusBiasShift = 6;
constexpr int32_t kInitialRadius = 32 << kRadiusBiasShift; // 2048
constexpr int32_t kRadiusDecrement = 30;
constexpr int32_t kAlphaBiasShift = 10;
constexpr int32_t kInitialAlpha = 1 << kAlphaBiasShift; // 1024
constexpr double kGamma = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = kBeta * kGamma;
constexpr int32_t kPrimes[] = {499, 491, 487, 503};

} // namespace

NeuQuant::NeuQuant(const int32_t* pixels, int32_t count) : m_Pixels(pixels), m_Count(count) {
    for (int32_t i = 0; i < kNetSize; ++i) {
        double v = i < kSpecials ? 0.0 : static_cast<double>(i - kSpecials) * 255.0 / kCutNetSize;
        m_Network[i][0] = m_Network[i][1] = m_Network[i][2] = v;
        m_Frequency[i] = 1.0 / kNetSize;
        m_Bias[i] = 0;
    }
    m_Network[1][0] = m_Network[1][1] = m_Network[1][2] = 255.0;
}

void NeuQuant::Move(int32_t j, double a, double b, double g, double r) {
    double* n = m_Network[j];
    n[0] -= (n[0] - b) * a;
    n[1] -= (n[1] - g) * a;
    n[2] -= (n[2] - r) * a;
}

int32_t NeuQuant::Contest(double b, double g, double r) {
    double best = 3.4028234663852886e38, bestBiased = best;
    int32_t bestPos = -1, bestBiasedPos = -1;
    for (int32_t i = kSpecials; i < kNetSize; ++i) {
        const double* n = m_Network[i];
        double dist = std::fabs(n[0] - b) + std::fabs(n[1] - g) + std::fabs(n[2] - r);
        if (dist < best) {
            best = dist;
            bestPos = i;
        }
        double biased = dist - m_Bias[i];
        if (biased < bestBiased) {
            bestBiased = biased;
            bestBiasedPos = i;
        }
        m_Frequency[i] -= kBeta * m_Frequency[i];
        m_Bias[i] += kBetaGamma * m_Frequency[i];
    }
    m_Frequency[bestPos] += kBeta;
    m_Bias[bestPos] -= kBetaGamma;
    return bestBiasedPos;
}

void NeuQuant::Learn() {
    const int32_t samples = m_Count / kSampleFactor;
    // Fewer than 100 samples would make the decay step 0: it is at least 1.
    const int32_t delta = std::max(samples / kCycles, 1);
    const int32_t alphaDecrement = 30 + (kSampleFactor - 1) / 3;
    int32_t alpha = kInitialAlpha, radius = kInitialRadius;
    int32_t rad = radius >> kRadiusBiasShift;
    if (rad <= 1) rad = 0;
    int32_t step = kPrimes[3];
    for (int32_t p : {kPrimes[0], kPrimes[1], kPrimes[2]})
        if (m_Count % p != 0) {
            step = p;
            break;
        }
    int64_t position = 0;
    for (int32_t i = 0; i < samples; ++i) {
        const int32_t pixel = m_Pixels[position];
        const double b = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, r = pixel & 0xFF;
        if (i == 0) {
            m_Network[kBackground][0] = b;
            m_Network[kBackground][1] = g;
            m_Network[kBackground][2] = r;
        }
        int32_t j = -1;
        for (int32_t s = 0; s < kSpecials && j < 0; ++s)
            if (m_Network[s][0] == b && m_Network[s][1] == g && m_Network[s][2] == r) j = s;
        if (j < 0) j = Contest(b, g, r);
        if (j >= kSpecials) {
            const double a = static_cast<double>(alpha) / kInitialAlpha;
            Move(j, a, b, g, r);
            if (rad > 0) {
                const int32_t lo = std::max(j - rad, kSpecials - 1), hi = std::min(j + rad, kNetSize);
                const double rad2 = static_cast<double>(rad) * rad;
                for (int32_t k = 1, up = j + 1, down = j - 1; up < hi || down > lo; ++k, ++up, --down) {
                    const double m = a * (rad2 - static_cast<double>(k - 1) * (k - 1)) / rad2;
                    if (up < hi) Move(up, m, b, g, r);
                    if (down > lo) Move(down, m, b, g, r);
                }
            }
        }
        position += step;
        while (position >= m_Count) position -= m_Count;
        if ((i + 1) % delta == 0) {
            alpha -= alpha / alphaDecrement;
            radius -= radius / kRadiusDecrement;
            rad = radius >> kRadiusBiasShift;
            if (rad <= 1) rad = 0;
        }
    }
    BuildColourMap();
    BuildIndex();
}

void NeuQuant::BuildColourMap() {
    for (int32_t i = 0; i < kNetSize; ++i) {
        for (int32_t c = 0; c < 3; ++c)
            m_Colours[i][c] = std::clamp(static_cast<int32_t>(m_Network[i][c] + 0.5), 0, 255);
        m_Colours[i][3] = i;
    }
}

void NeuQuant::BuildIndex() {
    int32_t previous = 0, start = 0;
    for (int32_t i = 0; i < kNetSize; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < kNetSize; ++j)
            if (m_Colours[j][1] < m_Colours[smallest][1]) smallest = j;
        if (smallest != i)
            for (int32_t c = 0; c < 4; ++c) std::swap(m_Colours[i][c], m_Colours[smallest][c]);
        const int32_t green = m_Colours[i][1];
        if (green != previous) {
            m_GreenIndex[previous] = (start + i) >> 1;
            for (int32_t g = previous + 1; g < green; ++g) m_GreenIndex[g] = i;
            previous = green;
            start = i;
        }
    }
    m_GreenIndex[previous] = (start + kNetSize - 1) >> 1;
    for (int32_t g = previous + 1; g < kNetSize; ++g) m_GreenIndex[g] = kNetSize - 1;
}

int32_t NeuQuant::Search(int32_t b, int32_t g, int32_t r) const {
    int32_t best = 1000, found = -1;
    // d is the green distance already known to be below the best.
    auto consider = [&](int32_t at, int32_t d) {
        const int32_t* p = m_Colours[at];
        d = std::abs(d) + std::abs(p[0] - b);
        if (d < best) {
            d += std::abs(p[2] - r);
            if (d < best) {
                best = d;
                found = at;
            }
        }
    };
    int32_t i = m_GreenIndex[g & 0xFF], j = i - 1;
    while (i < kNetSize || j >= 0) {
        if (i < kNetSize) {
            const int32_t d = m_Colours[i][1] - g;
            if (d >= best) i = kNetSize;
            else consider(i++, d);
        }
        if (j >= 0) {
            const int32_t d = g - m_Colours[j][1];
            if (d >= best) j = -1;
            else consider(j--, d);
        }
    }
    return found;
}
