#pragma once
// The text draw state (the current draw font and the two alignments), the choice between the
// current font and the built-in default font, and text splitting, drawing and measuring.
#include <cstdint>

class CFontKW;
struct FontEffectParams;
struct TextLineList;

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

// White space where wrapping may break a line (no-break spaces are not).
bool Text_IsWhitespace(uint32_t c);
// Splits UTF-8 text into lines with g_TextFont's advances; width < 0 does not wrap.
void Text_SplitLines(const char* text, int32_t width, TextLineList* list);

// The draw_text family with the current font, draw colour and alignments. A separation below 0
// is the font's line height; a width below 0 does not wrap. Colours 0x00BBGGRR (c1 top-left, c2
// top-right, c3 bottom-right, c4 bottom-left), alpha 0..1, angles in degrees.
void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                          float yscale, float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);
// The widest line, and the height of all lines, as the draw_text family would place them.
int32_t Text_StringWidth(const char* text, int32_t width, float spacing);
int32_t Text_StringHeight(const char* text, int32_t separation, int32_t width);

// Text elements: lays UTF-8 text out with g_TextFont (the caller ran Text_SelectFont). Alignment:
// low byte 0 left, 1 centre, 2 right, 3 justify; second byte 1 middle, 2 bottom. wordBreak 1
// breaks words wider than the wrap width.
void Text_Layout(const char* text, TextLineList* list, int32_t wrapWidth, int32_t frameHeight, int32_t alignment,
                 bool wrap, int32_t wordBreak, float letterSpacing, float lineSpacing, float paragraphSpacing,
                 float* largestWidth, float* totalHeight);
// Draws a laid-out list at (x, y) with the draw colour and alpha, through the SDF passes (a drop
// shadow first when the settings, the font's own when null, ask for one).
void Text_DrawWithEffects(float x, float y, const TextLineList* list, float letterSpacing,
                          const FontEffectParams* params, bool ascender);
// The size of a text laid out in a font, without wrapping or with the given wrapping; the draw
// font is left as it was.
void Text_GetExtents(const char* text, int32_t font, float letterSpacing, float lineSpacing, float paragraphSpacing,
                     float* width, float* height);
void Text_GetExtentsExt(const char* text, int32_t font, int32_t wrapWidth, bool wrap, int32_t wordBreak,
                        float letterSpacing, float lineSpacing, float paragraphSpacing, float* width, float* height);

// Typed entries of compiled code.
void Fast_draw_set_font(int32_t font);
void Fast_draw_set_halign(int32_t kind);
