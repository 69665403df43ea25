#pragma once
// The script random generator: WELL512a on sixteen 32-bit words, seeded from a 32-bit linear
// congruential series. Every game draw (random built-ins, list and grid shuffles, motion,
// particles) takes from this one sequence, so a seeded game repeats itself. Main thread only.
#include <cstdint>

// The whole state, also the layout of a saved copy (rollback snapshots, input recordings).
struct RandomState {
    uint32_t words[16];
    uint32_t index; // 0 .. 15
    uint32_t seed;  // the last value given to a seeding function
};

// Starts as Random_SetSeedShifted(0) left it, with seed 0.
extern RandomState g_RandomState;

uint32_t Random_Next32();
// Random_Next32() mod |n|; 0 for n = 0 (drawing nothing), which has no range to draw from.
uint32_t Random_IntBelow(int32_t n);
// A draw in [0, x) for x > 0: Random_Next32() * 2^-32, scaled unless x is exactly 1.
double Random_Real(double x);
// Masked fill: x(k+1) = (x(k) * 214013 + 2531011) with bit 31 cleared. Answers the seed.
uint32_t Random_SetSeed(uint32_t seed);
// Shifted fill: x(k+1) = (x(k) * 214013 + 2531011) >> 16. Answers the seed.
uint32_t Random_SetSeedShifted(uint32_t seed);
void Random_SaveState(RandomState* out);
void Random_RestoreState(const RandomState* in);
