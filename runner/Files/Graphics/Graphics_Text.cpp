#include "Files/Graphics/Graphics_Text.h"

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"

int32_t g_DrawFont = -1;
int32_t g_DrawHAlign = 0;
int32_t g_DrawVAlign = 0;
CFontKW* g_TextFont = nullptr;
CFontKW* g_DefaultFont = nullptr;

namespace {
int32_t Alignment(int32_t kind) { return kind == 1 || kind == 2 ? kind : 0; }

CFontKW* DefaultFont() {
    if (!g_DefaultFont) g_DefaultFont = Font_MakeDefault();
    return g_DefaultFont;
}
}  // namespace

void Font_SetCurrent(int32_t font) {
    if (Font_Exists(font)) {
        g_DrawFont = font;
    } else {
        g_DrawFont = -1;
        DefaultFont();
    }
}

void Text_SelectFont() {
    CFontKW* font = Font_GetObject(g_DrawFont);
    g_TextFont = font ? font : DefaultFont();
}

void Text_FreeDefaultFont() {
    if (g_TextFont == g_DefaultFont) g_TextFont = nullptr;
    delete g_DefaultFont;
    g_DefaultFont = nullptr;
}

int32_t Font_GetCurrent() { return g_DrawFont; }

void Text_SetHAlign(int32_t kind) { g_DrawHAlign = Alignment(kind); }
void Text_SetVAlign(int32_t kind) { g_DrawVAlign = Alignment(kind); }
int32_t Text_GetHAlign() { return g_DrawHAlign; }
int32_t Text_GetVAlign() { return g_DrawVAlign; }

void Draw_ResetTextState() {
    g_DrawFont = -1;
    g_DrawHAlign = 0;
    g_DrawVAlign = 0;
    g_DrawColour = g_InitialDrawColour;
    g_DrawAlpha = 255;
}
