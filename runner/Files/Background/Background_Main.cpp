#include "Files/Background/Background_Main.h"

int32_t Background_DataCount() { return 0; }
void Background_RestoreOriginal(int32_t) {}
bool Background_Delete(int32_t) { return false; }
