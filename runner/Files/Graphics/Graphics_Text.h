#pragma once
// The text draw state: the current draw font and the two alignments. Text layout, drawing and
// measuring join this unit with the fonts; until then no font exists, so the current font is
// always the built-in default (-1).
#include <cstdint>

// Index of the current draw font; -1 (or any index that holds no font) is the default font.
extern int32_t g_DrawFont;
// 0 left, 1 centre, 2 right.
extern int32_t g_DrawHAlign;
// 0 top, 1 middle, 2 bottom.
extern int32_t g_DrawVAlign;

// An index that holds no font selects the default font (-1).
void Font_SetCurrent(int32_t font);
int32_t Font_GetCurrent();
// 1 and 2 are kept, any other value stores 0.
void Text_SetHAlign(int32_t kind);
void Text_SetVAlign(int32_t kind);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// At game end: default font, both alignments 0, the initial draw colour and alpha 255.
void Draw_ResetTextState();
