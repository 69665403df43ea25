#pragma once
// The "3D.." group: the matrix, light and GPU-state built-ins, and the matrix stack that scripts
// compose transforms with. Main thread only.
#include <cstdint>

// Script storage only: nothing draws with it. Entries above the top keep old values until a
// push overwrites them.
constexpr int32_t kMatrixStackSize = 51;
struct MatrixStackState {
    float entries[kMatrixStackSize][16];
    int32_t top;  // 0..50; 0 = empty (only the base entry)
};
extern MatrixStackState MatrixStack;

// Registers the group once; later calls find it registered and do nothing.
void Graphics3D_RegisterBuiltins();
