#pragma once
// The font table. A stand-in until fonts land: no data-file font exists to be put back and no
// run-time font to delete.
#include <cstdint>

// Number of fonts the data file defines.
int32_t Font_DataCount();
// Whether the index holds a font.
bool Font_Exists(int32_t index);
// Puts the data file's own font back into its slot.
void Font_RestoreOriginal(int32_t index);
// Destroys a run-time font.
void Font_Delete(int32_t index);
