#pragma once
// The text draw state (the current draw font and the two alignments), the choice between the
// current font and the built-in default font, and text splitting, drawing and measuring.
#include <cstdint>

class CFontKW;

// Index of the current draw font; -1 (or any index that holds no font) is the default font.
extern int32_t g_DrawFont;
// 0 left, 1 centre, 2 right.
extern int32_t g_DrawHAlign;
// 0 top, 1 middle, 2 bottom.
extern int32_t g_DrawVAlign;
// The font the running text operation uses, chosen at its start.
extern CFontKW* g_TextFont;
// The built-in default font, made on first need and kept for the process.
extern CFontKW* g_DefaultFont;

// An index that holds no font selects the default font (-1), which is made if missing.
void Font_SetCurrent(int32_t font);
// g_TextFont = the current draw font, else the default font.
void Text_SelectFont();
// Destroys the default font (shutdown, tests); the next need makes it again.
void Text_FreeDefaultFont();
int32_t Font_GetCurrent();
// 1 and 2 are kept, any other value stores 0.
void Text_SetHAlign(int32_t kind);
void Text_SetVAlign(int32_t kind);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// At game end: default font, both alignments 0, the initial draw colour and alpha 255.
void Draw_ResetTextState();
