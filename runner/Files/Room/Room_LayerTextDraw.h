#pragma once
// Drawing text items: a text laid out in a frame, wrapped and clipped to the frame through
// nested stencil levels. Also used by sequence text tracks. Main thread only.
#include <cstdint>
#include <vector>

struct FontEffectParams;
struct TextLineList;

// Values for nine render states, each a value or kUnset: stencil reference, stencil enable,
// stencil function, stencil pass operation, colour write, depth write, alpha test, alpha
// reference and alpha function.
struct StencilClipLevel {
    static constexpr uint32_t kUnset = 0xCAFEBABE;
    uint32_t stencilRef = kUnset, stencilEnable = kUnset, stencilFunc = kUnset, stencilPass = kUnset;
    uint32_t colourWrite = kUnset, depthWrite = kUnset;
    uint32_t alphaTest = kUnset, alphaRef = kUnset, alphaFunc = kUnset;

    // Sets each state that is not unset.
    static void Apply(const StencilClipLevel& level);
};

// The levels in force, and the states saved when the first one was pushed.
struct TextClipLevels {
    std::vector<StencilClipLevel> levels;
    StencilClipLevel saved;
};
extern TextClipLevels g_TextClipLevels;

// Draws a text at (0, 0) of the world transform in a frame of the size given (-1: none), with
// the font, colour (0x00BBGGRR) and alpha, which are set for the drawing and restored after.
// A wrapped text larger than its frame by more than 2 pixels is clipped to it. `effects` null
// draws with the font's own settings; `ascender` places lines by the font's ascender.
void Text_DrawInFrame(const char* text, int32_t font, int32_t colour, float alpha, int32_t frameWidth,
                      int32_t frameHeight, int32_t alignment, bool wrap, int32_t wrapMode, float charSpacing,
                      float lineSpacing, float paragraphSpacing, const FontEffectParams* effects, bool ascender);
// Releases a layout's lines and glyph codes.
void TextLayout_Free(TextLineList* list);
