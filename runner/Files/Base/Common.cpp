#include "Files/Base/Common.h"

namespace {

template <typename Next>
void Fill(RandomState& state, uint32_t seed, Next next) {
    state.seed = seed;
    uint32_t x = seed;
    for (uint32_t& word : state.words) {
        x = next(x * 214013u + 2531011u);
        word = x;
    }
    state.index = 0;
}

uint32_t Masked(uint32_t x) { return x & 0x7FFFFFFFu; }
uint32_t Shifted(uint32_t x) { return x >> 16; }

RandomState StartState() {
    RandomState state{};
    Fill(state, 0, Shifted);
    return state;
}

} // namespace

RandomState g_RandomState = StartState();

uint32_t Random_Next32() {
    uint32_t* w = g_RandomState.words;
    uint32_t i = g_RandomState.index;
    uint32_t a = w[i];
    uint32_t c = w[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = w[(i + 9) & 15];
    c ^= c >> 11;
    a = w[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    i = (i + 15) & 15;
    a = w[i];
    w[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_RandomState.index = i;
    return w[i];
}

uint32_t Random_IntBelow(int32_t n) {
    uint32_t range = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (range == 0) return 0;
    return Random_Next32() % range;
}

double Random_Real(double x) {
    double unit = static_cast<double>(Random_Next32()) * (1.0 / 4294967296.0);
    return x == 1.0 ? unit : unit * x;
}

uint32_t Random_SetSeed(uint32_t seed) {
    Fill(g_RandomState, seed, Masked);
    return seed;
}

uint32_t Random_SetSeedShifted(uint32_t seed) {
    Fill(g_RandomState, seed, Shifted);
    return seed;
}

void Random_SaveState(RandomState* out) { *out = g_RandomState; }

void Random_RestoreState(const RandomState* in) { g_RandomState = *in; }
