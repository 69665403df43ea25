#pragma once
// The runner's built-in image table, compiled in: i32 count, count pairs of i32 size and i32
// offset (from the table's start), then the image blocks. Entries 1 to 14 are the particle
// shapes 0 to 13, entry 15 the debug overlay's image. Main thread only.
#include <cstdint>

class D3DTexture;

// The table compiled into the runner.
extern const uint8_t g_RunnerImageTable[];
// Records the table and the sum of its entry sizes (first thing at start-up).
void RunnerImages_Init(const uint8_t* table);
// A texture of entry n; past the count it is made from no data.
D3DTexture* RunnerImages_Decode(int32_t n);
// True for a pointer inside the recorded table's images: texture freeing leaves those bytes.
bool RunnerImages_Contains(const void* pointer);
int32_t RunnerImages_Count();
