#include "Files/Runner/Runner_ChunkReaders.h"

#define KW_SKIP_READER(name) __attribute__((weak)) bool name(const uint8_t*, uint32_t, const uint8_t*) { return true; }
KW_SKIP_READER(FilterEffects_LoadChunk)
KW_SKIP_READER(UILayer_LoadChunk)

// The "Multiplayer.." group: the rollback built-ins, then the live-wallpaper ones.
void Rollback_RegisterFunctions();
void Wallpaper_RegisterFunctions();
void InitFunctions_Multiplayer() {
    Rollback_RegisterFunctions();
    Wallpaper_RegisterFunctions();
}
