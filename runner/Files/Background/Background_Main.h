#pragma once
// The background (tile-set) table. A stand-in until the BGND reader lands: the table is empty,
// so no tile set of the data file exists to be put back and none made at run time to delete.
#include <cstdint>

// Number of tile sets the data file defines.
int32_t Background_DataCount();
// Puts the data file's own tile set back into its slot.
void Background_RestoreOriginal(int32_t index);
// Destroys a run-time tile set; false for an empty or out-of-range slot.
bool Background_Delete(int32_t index);
