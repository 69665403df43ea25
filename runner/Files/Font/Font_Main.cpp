#include "Files/Font/Font_Main.h"

int32_t Font_DataCount() { return 0; }
void Font_RestoreOriginal(int32_t) {}
void Font_Delete(int32_t) {}
