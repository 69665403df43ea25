#pragma once
// The nursery: frame-lifetime temporaries (getter results, argument text). Memory from it
// stays valid until the next Nursery_Reset, which the frame performs once; it is never freed
// piece by piece. Guarded by "NurseryMutex".
#include <cstddef>

// n bytes (rounded up to 8 so that values placed there are aligned).
void* Nursery_Alloc(size_t n);
// Gives the bytes of p back when p is the last allocation; otherwise nothing.
void Nursery_ReleaseLast(void* p);
// Frees the overflow blocks and makes the main block as large as the largest capacity reached.
void Nursery_Reset();
