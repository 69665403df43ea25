#include "Files/Font/Font_Main.h"

int32_t Font_DataCount() { return 0; }
bool Font_Exists(int32_t) { return false; }
void Font_RestoreOriginal(int32_t) {}
void Font_Delete(int32_t) {}
