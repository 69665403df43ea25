#pragma once
// The fused span loop of textured-tinted programs (PixelProgramKind::TexturedTinted):
// texel fetch, tint and blend per row run, with no per-lane arrays in between. Integer
// arithmetic only, the same as the program's and the merge's, so the same bytes.
#include <cstddef>
#include <cstdint>

namespace host::gpu {

struct FusedRuns {
    const uint8_t* texels = nullptr;    // the sampled level's first texel
    const int32_t* colOffset = nullptr; // byte offset of the texel column, per pixel column from x0
    const int32_t* rowOffset = nullptr; // byte offset of the texel row, per pixel row from y0
    int x0 = 0, y0 = 0;
    uint8_t* target = nullptr; // RGBA8, pixel (0, 0)
    size_t pitch = 0;
    uint16_t tint[4] = {}; // bytes of the colour
    bool alpha = false;    // the standard alpha blend, else a plain write
    // Each column's texel follows the previous one's in memory (a sprite drawn at its own
    // size): a run's texels are one plain load.
    bool contiguous = false;
    // Run r: from the arrays, or when runX is null, columns [boxX, boxX + boxLen) of row
    // boxY + r (the rows of a box).
    int runs = 0;
    const int32_t *runX = nullptr, *runY = nullptr, *runLen = nullptr;
    int boxX = 0, boxY = 0, boxLen = 0;
};

void fusedRunsSse2(const FusedRuns& f);
void fusedRunsAvx2(const FusedRuns& f); // only where the processor has AVX2
bool cpuHasAvx2();

} // namespace host::gpu
