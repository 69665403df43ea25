#pragma once
// New sprites copied from others: sprite_duplicate and sprite_assign. The per-sprite edits are
// CSprite's (AssignFrom, Merge, SetFromBitmap, AddFrameFromBitmap, SetAlphaFromSprite).
#include <cstdint>

// A new slot holding a copy with bitmaps of its own (read back from the pages for a sprite of
// the data file); its index, or -1 for a missing sprite.
int32_t Sprite_Duplicate(int32_t index);
// False when the source is missing or the destination outside the table.
bool Sprite_Assign(int32_t destination, int32_t source);
