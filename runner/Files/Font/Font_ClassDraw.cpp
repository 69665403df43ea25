// Measuring and drawing one line of a font: glyph advances with kerning, and the glyph quads that
// go straight into the vertex batch (sprite fonts draw their frames instead).
#include <algorithm>
#include <cmath>

#include "Files/Base/TStringList.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// The batcher's 24-byte textured 2-D vertex.
struct TextVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(TextVertex) == 24, "the batcher's 2-D vertex");

constexpr float kDegrees = 3.1415927f / 180.0f;

// The pair's amount for `previous` before the glyph, 0 when none (the pairs are sorted).
int32_t Kerning(const FontGlyph* g, int32_t previous) {
    const KerningPair* pairs = g->Kerning();
    int32_t lo = 0, hi = static_cast<int32_t>(g->kerningCount) - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t at = pairs[mid].chr;
        if (previous == at) return pairs[mid].amount;
        if (previous < at) hi = mid - 1;
        else lo = mid + 1;
    }
    return 0;
}

// The texture the glyph quads sample, with the page item's offset on it; null without one.
struct GlyphTexture {
    GR_Texture* slot = nullptr;
    float itemX = 0, itemY = 0;
};
GlyphTexture TextureOf(const CFontKW& font) {
    GlyphTexture t;
    if (font.pageItem) {
        t.slot = GR_Texture_Get(font.pageItem->texture, false, false, false, true);
        t.itemX = font.pageItem->sourceX;
        t.itemY = font.pageItem->sourceY;
    } else if (font.textureId >= 0) {
        t.slot = GR_Texture_Get(font.textureId, false, false, false, true);
    }
    if (t.slot && !t.slot->texture) t.slot = nullptr;
    return t;
}

// Packed colour with the alpha byte, and the corner numbers when shaders ask for them; in the
// order top-left, top-right, bottom-right, bottom-left.
void CornerColours(uint32_t colour, float alpha, uint32_t out[4]) {
    int64_t a = static_cast<int64_t>(alpha * 255.0f);
    uint32_t p = (colour & 0xFFFFFF) | static_cast<uint32_t>(std::clamp<int64_t>(a, 0, 255)) << 24;
    out[0] = out[1] = out[2] = out[3] = p;
    if (g_ShaderCornerId) {
        out[0] = p & ~0x10001u;
        out[1] = out[0] | 1;
        out[2] = (p & ~1u) | 0x10000;
        out[3] = p | 0x10001;
    }
}

// A rasterised glyph outside the cache has no image to show.
bool HasImage(const CFontKW& font, const FontGlyph* g) {
    return g->w * g->h > 0 && !(font.IsFreeType() && g->x == -1 && g->y == -1);
}

// One glyph quad over the image with a one-texel border: corners TL, TR, BR, BL, written as the
// triangles TL-TR-BR and BR-BL-TL. False when the batch gives no vertices.
bool EmitGlyph(const GlyphTexture& t, const FontGlyph* g, const float xs[4], const float ys[4], const uint32_t c[4]) {
    auto* v = static_cast<TextVertex*>(GR_Batch_Reserve(PrimType_TriangleList, t.slot->texture, 24, 6));
    if (!v) return false;
    float u0 = (t.itemX + g->x - 1) * t.slot->texelWidth, v0 = (t.itemY + g->y - 1) * t.slot->texelHeight;
    float u1 = (t.itemX + g->x - 1 + g->w + 2) * t.slot->texelWidth;
    float v1 = (t.itemY + g->y - 1 + g->h + 2) * t.slot->texelHeight;
    float z = g_GR_Depth;
    v[0] = {u0, v0, c[0], xs[0], ys[0], z};
    v[1] = {u1, v0, c[1], xs[1], ys[1], z};
    v[2] = {u1, v1, c[2], xs[2], ys[2], z};
    v[3] = v[2];
    v[4] = {u0, v1, c[3], xs[3], ys[3], z};
    v[5] = v[0];
    return true;
}

bool EmitRect(const GlyphTexture& t, const FontGlyph* g, float left, float top, float right, float bottom,
              const uint32_t c[4]) {
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    return EmitGlyph(t, g, xs, ys, c);
}

// The image rectangle of a glyph (with its border) through the general page-item or texture draw.
void DrawGlyphGeneral(const CFontKW& font, const FontGlyph* g, float x, float y, float xscale, float yscale,
                      float radians, const uint32_t c[4], float alpha) {
    float left = static_cast<float>(g->x - 1), top = static_cast<float>(g->y - 1);
    float width = static_cast<float>(g->w + 2), height = static_cast<float>(g->h + 2);
    if (font.pageItem)
        GR_DrawPageItemGeneral(font.pageItem, left, top, width, height, x, y, xscale, yscale, radians, c[0], c[1], c[2],
                               c[3], alpha);
    else
        GR_DrawTextureGeneral(font.textureId, left, top, width, height, x, y, xscale, yscale, radians, c[0], c[1], c[2],
                              c[3], alpha);
}

// Gradient corners of one glyph from its share of the line width.
void GradientColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float f0, float f1, uint32_t out[4]) {
    out[0] = Colour_Merge(static_cast<int32_t>(c1), static_cast<int32_t>(c2), f0);
    out[1] = Colour_Merge(static_cast<int32_t>(c1), static_cast<int32_t>(c2), f1);
    out[2] = Colour_Merge(static_cast<int32_t>(c4), static_cast<int32_t>(c3), f1);
    out[3] = Colour_Merge(static_cast<int32_t>(c4), static_cast<int32_t>(c3), f0);
}

} // namespace

int32_t WideString_Length(const uint32_t* text) {
    int32_t n = 0;
    if (text)
        while (text[n] != 0) ++n;
    return n;
}

int32_t CFontKW::GetShift(int32_t c) {
    const FontGlyph* g = GetGlyph(c, false);
    return g ? g->shift : 0;
}

int32_t CFontKW::GetShiftKerned(int32_t previous, int32_t c) {
    const FontGlyph* g = GetGlyph(c, false);
    return g ? g->shift + Kerning(g, previous) : 0;
}

int32_t CFontKW::GetLineHeight() const { return static_cast<int32_t>(static_cast<float>(lineHeight) * scaleY); }

int32_t CFontKW::TextWidth(const uint32_t* line, float spacing) {
    int32_t w = 0, previous = -1;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), false);
        int32_t e = g ? g->shift + Kerning(g, previous) : 0;
        w = static_cast<int32_t>(static_cast<float>(e) * scaleX + static_cast<float>(w));
        if (p[1] != 0) w = static_cast<int32_t>(static_cast<float>(w) + spacing);
        previous = static_cast<int32_t>(*p);
    }
    return w;
}

float CFontKW::RunWidth(const uint32_t* text, int32_t n, float spacing) {
    float w = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < n && text[i] != 0; ++i) {
        const FontGlyph* g = GetGlyph(static_cast<int32_t>(text[i]), false);
        int32_t e = g ? g->shift + Kerning(g, previous) : 0;
        w += static_cast<float>(e) * scaleX;
        if (text[i + 1] != 0) w += spacing;
        previous = static_cast<int32_t>(text[i]);
    }
    return w;
}

void CFontKW::Draw(float x, float y, const uint32_t* line, uint32_t colour, float alpha) {
    y -= static_cast<float>(ascenderOffset) * scaleY;
    if (spriteIndex >= 0) {
        CSprite* sprite = Sprite_GetByIndex(spriteIndex);
        if (!sprite) return;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
            if (!g) continue;
            if (*p != 32)
                SpriteDraw(sprite, g->w, x + g->offset * scaleX, y + g->yoffset * scaleY, scaleX, scaleY, 0, colour, alpha);
            x += g->shift * scaleX;
        }
        return;
    }
    GlyphTexture t = TextureOf(*this);
    if (!t.slot) return;
    uint32_t c[4];
    CornerColours(colour, alpha, c);
    float s = sdfEnabled ? static_cast<float>(sdfSpread) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
        if (!g) {
            previous = nullptr;
            continue;
        }
        if (previous) x += static_cast<float>(Kerning(g, previous->chr)) * scaleX;
        if (HasImage(*this, g)) {
            float left = x + (g->offset - s) * scaleX - 1, top = y + (g->yoffset - s) * scaleY - 1;
            if (!EmitRect(t, g, left, top, left + (g->w + 2) * scaleX, top + (g->h + 2) * scaleY, c)) return;
        }
        x += g->shift * scaleX;
        previous = g;
    }
}

void CFontKW::DrawColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha) {
    y -= static_cast<float>(ascenderOffset) * scaleY;
    float width = static_cast<float>(TextWidth(line, 0));
    float sum = 0;
    uint32_t c[4];
    auto shares = [&](const FontGlyph* g) {
        float advance = g->shift * scaleX;
        float f0 = width > 0 ? sum / width : 0, f1 = width > 0 ? (sum + advance) / width : 0;
        GradientColours(c1, c2, c3, c4, f0, f1, c);
        sum += advance;
    };
    if (spriteIndex >= 0) {
        CSprite* sprite = Sprite_GetByIndex(spriteIndex);
        if (!sprite) return;
        x -= sprite->xOrigin * scaleX;
        y -= sprite->yOrigin * scaleY;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
            if (!g) continue;
            shares(g);
            if (*p != 32)
                sprite->DrawGeneral(g->w, 0, 0, static_cast<float>(sprite->width), static_cast<float>(sprite->height),
                                    x + g->offset * scaleX, y + g->yoffset * scaleY, scaleX, scaleY, 0, c[0], c[1], c[2],
                                    c[3], alpha);
            x += g->shift * scaleX;
        }
        return;
    }
    if (!TextureOf(*this).slot) return;
    float s = sdfEnabled ? static_cast<float>(sdfSpread) : 0.0f;
    bool page = pageItem != nullptr;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
        if (!g) {
            previous = nullptr;
            continue;
        }
        if (previous) x += static_cast<float>(Kerning(g, previous->chr)) * scaleX;
        shares(g);
        if (HasImage(*this, g))
            DrawGlyphGeneral(*this, g, x + g->offset - s - 1, y + g->yoffset - s - 1, page ? scaleX : 1, page ? scaleY : 1,
                             0, c, alpha);
        x += g->shift * scaleX;
        previous = g;
    }
}

void CFontKW::DrawTransformed(float x, float y, const uint32_t* line, float xscale, float yscale, float angle,
                              uint32_t colour, float alpha) {
    float fx = xscale * scaleX, fy = yscale * scaleY;
    float theta = angle * kDegrees;
    bool rotated = std::fabs(angle) >= 0.001f;
    float cs = std::cos(theta), sn = std::sin(theta);
    // The right and down axes of the line on screen.
    float rx = cs * fx, ry = -sn * fx, dx = sn * fy, dy = cs * fy;
    if (rotated) {
        x -= ascenderOffset * dx;
        y -= ascenderOffset * dy;
    } else {
        y -= ascenderOffset * fy;
    }
    if (spriteIndex >= 0) {
        CSprite* sprite = Sprite_GetByIndex(spriteIndex);
        if (!sprite) return;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
            if (!g) continue;
            if (*p != 32) {
                float px = rotated ? x + g->offset * rx + g->yoffset * dx : x + g->offset * fx;
                float py = rotated ? y + g->offset * ry + g->yoffset * dy : y + g->yoffset * fy;
                SpriteDraw(sprite, g->w, px, py, fx, fy, angle, colour, alpha);
            }
            x += g->shift * (rotated ? rx : fx);
            if (rotated) y += g->shift * ry;
        }
        return;
    }
    GlyphTexture t = TextureOf(*this);
    if (!t.slot) return;
    uint32_t c[4];
    CornerColours(colour, alpha, c);
    float s = sdfEnabled ? static_cast<float>(sdfSpread) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
        if (!g) {
            previous = nullptr;
            continue;
        }
        float kern = previous ? static_cast<float>(Kerning(g, previous->chr)) : 0.0f;
        if (!rotated) {
            x += kern * fx;
            if (HasImage(*this, g)) {
                float left = x + (g->offset - 1 - s) * fx, top = y + (g->yoffset - 1 - s) * fy;
                if (!EmitRect(t, g, left, top, left + (g->w + 2) * fx, top + (g->h + 2) * fy, c)) return;
            }
            x += g->shift * fx;
        } else {
            x += kern * rx;
            y += kern * ry;
            if (HasImage(*this, g)) {
                float a = g->offset - 1 - s, b = g->yoffset - 1 - s;
                float tlx = x + a * rx + b * dx, tly = y + a * ry + b * dy;
                float w = static_cast<float>(g->w + 2), h = static_cast<float>(g->h + 2);
                const float xs[4] = {tlx, tlx + w * rx, tlx + w * rx + h * dx, tlx + h * dx};
                const float ys[4] = {tly, tly + w * ry, tly + w * ry + h * dy, tly + h * dy};
                if (!EmitGlyph(t, g, xs, ys, c)) return;
            }
            x += g->shift * rx;
            y += g->shift * ry;
        }
        previous = g;
    }
}

void CFontKW::DrawTransformedColour(float x, float y, const uint32_t* line, float xscale, float yscale, float angle,
                                    uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    float fx = xscale * scaleX, fy = yscale * scaleY;
    float theta = angle * kDegrees;
    float cs = std::cos(theta), sn = std::sin(theta);
    float rx = cs * fx, ry = -sn * fx, dx = sn * fy, dy = cs * fy;
    // y offsets move along the down direction at the horizontal scale.
    float ox = sn * fx, oy = cs * fx;
    x -= ascenderOffset * dx;
    y -= ascenderOffset * dy;
    float width = static_cast<float>(TextWidth(line, 0));
    float sum = 0;
    uint32_t c[4];
    auto shares = [&](const FontGlyph* g) {
        float advance = g->shift * scaleX;
        float f0 = width > 0 ? sum / width : 0, f1 = width > 0 ? (sum + advance) / width : 0;
        GradientColours(c1, c2, c3, c4, f0, f1, c);
        sum += advance;
    };
    if (spriteIndex >= 0) {
        CSprite* sprite = Sprite_GetByIndex(spriteIndex);
        if (!sprite) return;
        x -= sprite->xOrigin * rx + sprite->yOrigin * ox;
        y -= sprite->xOrigin * ry + sprite->yOrigin * oy;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
            if (!g) continue;
            shares(g);
            if (*p != 32)
                sprite->DrawGeneral(g->w, 0, 0, static_cast<float>(sprite->width), static_cast<float>(sprite->height),
                                    x + g->offset * rx + g->yoffset * ox, y + g->offset * ry + g->yoffset * oy, fx, fy,
                                    angle, c[0], c[1], c[2], c[3], alpha);
            x += g->shift * rx;
            y += g->shift * ry;
        }
        return;
    }
    if (!TextureOf(*this).slot) return;
    float s = sdfEnabled ? static_cast<float>(sdfSpread) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
        if (!g) {
            previous = nullptr;
            continue;
        }
        if (previous) {
            float kern = static_cast<float>(Kerning(g, previous->chr));
            x += kern * rx;
            y += kern * ry;
        }
        shares(g);
        if (HasImage(*this, g)) {
            float a = g->offset - s - 1;
            float px = x + a * rx + g->yoffset * ox - (s + 1) * dx, py = y + a * ry + g->yoffset * oy - (s + 1) * dy;
            DrawGlyphGeneral(*this, g, px, py, fx, fy, theta, c, alpha);
        }
        x += g->shift * rx;
        y += g->shift * ry;
        previous = g;
    }
}

void CFontKW::DrawEffects(float x, float y, const uint32_t* line, uint32_t colour, float alpha, float letterSpacing,
                          float justifyGap, bool ascenderFlag) {
    if (ascenderFlag) y += static_cast<float>(lineHeight - ascender - ascenderOffset) * scaleY;
    if (spriteIndex >= 0) {
        CSprite* sprite = Sprite_GetByIndex(spriteIndex);
        if (!sprite) return;
        x += sprite->xOrigin * scaleX;
        y += sprite->yOrigin * scaleY;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
            if (!g) continue;
            if (*p != 32)
                SpriteDraw(sprite, g->w, x + g->offset * scaleX, y + g->yoffset * scaleY, scaleX, scaleY, 0, colour, alpha);
            x += g->shift * scaleX + letterSpacing;
        }
        return;
    }
    GlyphTexture t = TextureOf(*this);
    if (!t.slot) return;
    uint32_t c[4];
    CornerColours(colour, alpha, c);
    float s = sdfEnabled ? static_cast<float>(sdfSpread) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = GetGlyph(static_cast<int32_t>(*p), true);
        if (g) {
            if (previous) x += static_cast<float>(Kerning(g, previous->chr)) * scaleX;
            if (HasImage(*this, g)) {
                float left = x + (g->offset - s) * scaleX - 1, top = y + g->yoffset - s - 1;
                if (!EmitRect(t, g, left, top, left + (g->w + 2) * scaleX, top + (g->h + 2) * scaleY, c)) return;
            }
            x += g->shift * scaleX;
        }
        previous = g;
        x += letterSpacing;
        if (*p == 32) x += justifyGap;
    }
}
