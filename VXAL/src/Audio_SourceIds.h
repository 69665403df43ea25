#pragma once
// The device source of each voice slot: as many ids as the voice limit, made with the voice
// pool; null while there is none.
#include <cstdint>

struct AudioSourceIds {
    int32_t* ids = nullptr;
    int32_t count = 0;
};

AudioSourceIds& Audio_GetSourceIds();
// The device source id of a slot, or 0 when the array does not exist or has no such slot.
int32_t Audio_SourceIdOfSlot(int32_t slot);
