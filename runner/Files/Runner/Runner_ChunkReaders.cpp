// The "Multiplayer.." registration group, which no single subsystem owns.
#include "Files/Runner/Runner_ChunkReaders.h"

// The "Multiplayer.." group: the rollback built-ins, then the live-wallpaper ones.
void Rollback_RegisterFunctions();
void Wallpaper_RegisterFunctions();
void InitFunctions_Multiplayer() {
    Rollback_RegisterFunctions();
    Wallpaper_RegisterFunctions();
}
