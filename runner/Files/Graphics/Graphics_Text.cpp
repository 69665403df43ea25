#include "Files/Graphics/Graphics_Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/TStringList.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Utf8.h"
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

void Fast_draw_set_font(int32_t font) { Font_SetCurrent(font); }
void Fast_draw_set_halign(int32_t kind) { Text_SetHAlign(kind); }

bool Text_IsWhitespace(uint32_t c) {
    return c == 0 || (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) || c == 0x2028 || c == 0x2029 ||
           c == 0x205F || c == 0x3000;
}

namespace {

constexpr uint32_t kCR = 13, kLF = 10;
// A width that never wraps.
constexpr int32_t kNoWrap = 10000000;

bool IsBreak(uint32_t c) { return c == kCR || c == kLF; }

// The text decoded into the list's array, with room for `extra` more code points and the final 0.
int32_t Decode(const char* text, TextLineList* list, int32_t extra) {
    list->Clear();
    int32_t n = text ? Utf8Length(text) : 0;
    list->codes.assign(static_cast<size_t>(n) + static_cast<size_t>(extra) + 1, 0);
    const char* p = text;
    for (int32_t i = 0; i < n; ++i) list->codes[static_cast<size_t>(i)] = Utf8DecodeNext(&p);
    return n;
}

void AddLine(TextLineList* list, uint32_t* text) {
    TextLayoutLine line;
    line.text = text;
    list->lines.push_back(line);
}

} // namespace

void Text_SplitLines(const char* text, int32_t width, TextLineList* list) {
    int32_t n = Decode(text, list, 0);
    if (n == 0) return;
    CFontKW* font = g_TextFont;
    uint32_t* c = list->codes.data();
    bool wrap = width >= 0;
    if (!wrap) width = kNoWrap;
    int32_t s = 0, b = 0;
    // The break that ended the previous line; the first code point stands in at the start.
    uint32_t previousEnd = c[0];
    while (s < n) {
        if (!wrap) {
            while (b < n && !IsBreak(c[b])) ++b;
        } else {
            int32_t sum = 0, previous = -1;
            while (b < n && sum < width && c[b] == 32) {
                sum += font->GetShiftKerned(previous, 32);
                previous = 32;
                ++b;
            }
            previous = -1;
            while (b < n && sum < width && !IsBreak(c[b])) {
                sum += font->GetShiftKerned(previous, static_cast<int32_t>(c[b]));
                previous = static_cast<int32_t>(c[b]);
                ++b;
            }
            if (sum > width) --b;
        }
        // The second half of a CR LF or LF CR pair.
        if (b == s && b < n && ((c[b] == kLF && previousEnd == kCR) || (c[b] == kCR && previousEnd == kLF))) {
            previousEnd = 0;
            ++s;
            ++b;
            continue;
        }
        if (wrap && !IsBreak(c[b])) {
            if (b == s) {
                g_OutputConsole.Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, width, "");
                return;
            }
            if (b < n && !Text_IsWhitespace(c[b])) {
                int32_t k = b - 1;
                while (k > s && !Text_IsWhitespace(c[k])) --k;
                if (k > s) {
                    b = k;
                } else {
                    while (b < n && !Text_IsWhitespace(c[b])) ++b;
                }
            }
            int32_t end = b;
            while (end > s && Text_IsWhitespace(c[end - 1])) --end;
            c[end] = 0;
        }
        previousEnd = c[b];
        c[b] = 0;
        AddLine(list, c + s);
        s = b + 1;
        b = s;
    }
}

namespace {

// The font's drop-shadow offsets when this pass is the shadow pass.
struct Pass {
    bool shadow;
    float ox, oy;
};

// The passes of one text draw: a drop shadow first when the font needs one, then the text.
int32_t Passes(CFontKW* font, const FontEffectParams* params, Pass out[2]) {
    int32_t n = 0;
    const FontEffectParams& p = params ? *params : font->effectParams;
    if (Font_NeedsShadowPass(font, params)) out[n++] = {true, p.dropShadowOffsetX, p.dropShadowOffsetY};
    out[n++] = {false, 0, 0};
    return n;
}

template <typename DrawLines>
void RunPasses(CFontKW* font, const FontEffectParams* params, DrawLines draw) {
    Pass passes[2];
    int32_t n = Passes(font, params, passes);
    for (int32_t i = 0; i < n; ++i) {
        if (font->sdfEnabled) Font_BeginSDFShader(font, passes[i].shadow, params);
        draw(passes[i]);
        if (font->sdfEnabled) Font_EndSDFShader();
    }
}

// x of a line under the horizontal alignment.
float AlignX(CFontKW* font, float x, const uint32_t* line) {
    if (g_DrawHAlign == 0) return x;
    int32_t w = font->TextWidth(line, 0);
    return g_DrawHAlign == 1 ? x - static_cast<float>(w / 2) : x - static_cast<float>(w);
}

uint32_t DrawColourRGB() { return g_DrawColour & 0xFFFFFF; }

} // namespace

void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width) {
    Text_SelectFont();
    CFontKW* font = g_TextFont;
    TextLineList list;
    Text_SplitLines(text, width, &list);
    int32_t n = list.Count();
    if (n == 0) return;
    int32_t h = font->GetLineHeight();
    if (separation < 0) separation = h;
    if (g_DrawVAlign == 1) y -= static_cast<float>(h / 2 + (n - 1) * separation / 2);
    else if (g_DrawVAlign == 2) y -= static_cast<float>(h + (n - 1) * separation);
    float alpha = GR_GetDrawAlpha();
    RunPasses(font, nullptr, [&](const Pass& pass) {
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t* line = list.lines[static_cast<size_t>(j)].text;
            if (*line == 0) continue;
            font->Draw(AlignX(font, x, line) + pass.ox, y + static_cast<float>(j * separation) + pass.oy, line,
                       DrawColourRGB(), alpha);
        }
    });
}

void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha) {
    Text_SelectFont();
    CFontKW* font = g_TextFont;
    TextLineList list;
    Text_SplitLines(text, width, &list);
    int32_t n = list.Count();
    if (n == 0) return;
    if (separation < 0) separation = font->GetLineHeight();
    if (g_DrawVAlign == 1) y -= static_cast<float>(separation * n / 2);
    else if (g_DrawVAlign == 2) y -= static_cast<float>(separation * n);
    RunPasses(font, nullptr, [&](const Pass& pass) {
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t* line = list.lines[static_cast<size_t>(j)].text;
            if (*line == 0) continue;
            font->DrawColour(AlignX(font, x, line) + pass.ox, y + static_cast<float>(j * separation) + pass.oy, line, c1,
                             c2, c3, c4, alpha);
        }
    });
}

namespace {

// The transformed variants: lines step along the rotated down direction; the shadow pass
// starts at the rotated, scaled effect offsets.
template <typename DrawLine>
void DrawTransformedLines(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                          float yscale, float angle, bool shadowScaledByX, DrawLine drawLine) {
    Text_SelectFont();
    CFontKW* font = g_TextFont;
    TextLineList list;
    Text_SplitLines(text, width, &list);
    int32_t n = list.Count();
    if (n == 0) return;
    if (separation < 0) separation = font->GetLineHeight();
    float theta = angle * 3.1415927f / 180.0f;
    float cs = std::cos(theta), sn = std::sin(theta);
    float stepX = sn * yscale * static_cast<float>(separation), stepY = cs * yscale * static_cast<float>(separation);
    float back = g_DrawVAlign == 1 ? static_cast<float>(n) / 2 : g_DrawVAlign == 2 ? static_cast<float>(n) : 0;
    x -= back * stepX;
    y -= back * stepY;
    float fx = xscale * font->scaleX, fy = yscale * font->scaleY;
    RunPasses(font, nullptr, [&](const Pass& pass) {
        float ox = pass.ox * fx, oy = pass.oy * (shadowScaledByX ? fx : fy);
        float sx = x + ox * cs + oy * sn, sy = y - ox * sn + oy * cs;
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t* line = list.lines[static_cast<size_t>(j)].text;
            if (*line == 0) continue;
            float lx = sx + static_cast<float>(j) * stepX, ly = sy + static_cast<float>(j) * stepY;
            if (g_DrawHAlign != 0) {
                float w = static_cast<float>(font->TextWidth(line, 0)) * xscale;
                float along = g_DrawHAlign == 1 ? -w / 2 : -w;
                lx += along * cs;
                ly -= along * sn;
            }
            drawLine(font, lx, ly, line);
        }
    });
}

} // namespace

void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                          float yscale, float angle) {
    float alpha = GR_GetDrawAlpha();
    uint32_t colour = DrawColourRGB();
    DrawTransformedLines(x, y, text, separation, width, xscale, yscale, angle, false,
                         [&](CFontKW* font, float lx, float ly, const uint32_t* line) {
                             font->DrawTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha) {
    DrawTransformedLines(x, y, text, separation, width, xscale, yscale, angle, true,
                         [&](CFontKW* font, float lx, float ly, const uint32_t* line) {
                             font->DrawTransformedColour(lx, ly, line, xscale, yscale, angle, c1, c2, c3, c4, alpha);
                         });
}

int32_t Text_StringWidth(const char* text, int32_t width, float spacing) {
    Text_SelectFont();
    TextLineList list;
    Text_SplitLines(text, width, &list);
    int32_t widest = 0;
    for (const TextLayoutLine& line : list.lines) widest = std::max(widest, g_TextFont->TextWidth(line.text, spacing));
    return widest;
}

int32_t Text_StringHeight(const char* text, int32_t separation, int32_t width) {
    Text_SelectFont();
    TextLineList list;
    Text_SplitLines(text, width, &list);
    int32_t n = list.Count();
    if (n == 0) return 0;
    int32_t h = g_TextFont->GetLineHeight();
    if (separation < 0) separation = h;
    return h + separation * (n - 1);
}

namespace {

// The text of a layout as it is edited in place: terminators written, runs of spaces collapsed
// and word pieces split apart inside the one array sized up front.
struct LayoutText {
    uint32_t* c;
    int32_t length; // code points in use, before the final 0

    // Makes room for a 0 at `at`: everything from there moves one place right.
    void InsertZero(int32_t at) {
        std::memmove(c + at + 1, c + at, sizeof(uint32_t) * static_cast<size_t>(length - at + 1));
        c[at] = 0;
        ++length;
    }
    // Removes `count` code points at `at`.
    void Remove(int32_t at, int32_t count) {
        std::memmove(c + at, c + at + count, sizeof(uint32_t) * static_cast<size_t>(length - at - count + 1));
        length -= count;
    }
};

struct Paragraph {
    int32_t start, length;
};

} // namespace

void Text_Layout(const char* text, TextLineList* list, int32_t wrapWidth, int32_t frameHeight, int32_t alignment,
                 bool wrap, int32_t wordBreak, float letterSpacing, float lineSpacing, float paragraphSpacing,
                 float* largestWidth, float* totalHeight) {
    CFontKW* font = g_TextFont;
    int32_t n = text ? Utf8Length(text) : 0;
    bool breakWords = wrap && wordBreak == 1;
    Decode(text, list, breakWords ? n : 0);
    LayoutText t{list->codes.data(), n};
    float lh = static_cast<float>(font->lineHeight);
    float space = static_cast<float>(font->GetShift(32)) * font->scaleX + letterSpacing;
    float sum = 0, maxw = 0;
    float W = static_cast<float>(wrapWidth);

    std::vector<Paragraph> paragraphs;
    for (int32_t i = 0, start = 0; i < n; ++i) {
        uint32_t c = t.c[i];
        if (!IsBreak(c)) {
            if (i == n - 1) paragraphs.push_back({start, n - start});
            continue;
        }
        t.c[i] = 0;
        paragraphs.push_back({start, i - start});
        if (i + 1 < n && IsBreak(t.c[i + 1]) && t.c[i + 1] != c) t.c[++i] = 0;
        start = i + 1;
    }

    auto addLine = [&](int32_t at, float width, int32_t words) {
        TextLayoutLine line;
        line.text = t.c + at;
        line.width = width;
        line.y = sum;
        line.wordCount = words;
        list->lines.push_back(line);
        maxw = std::max(maxw, width);
        sum += lh + lineSpacing;
    };

    int32_t moved = 0; // how far later paragraphs moved (inserted less removed code points)
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        int32_t start = paragraphs[p].start + moved;
        int32_t end = start + paragraphs[p].length;
        size_t firstLine = list->lines.size();
        if (!wrap) {
            addLine(start, static_cast<float>(font->TextWidth(t.c + start, letterSpacing)), 0);
            if (p + 1 == paragraphs.size()) {
                list->lines.back().lastOfParagraph = true;
                sum += paragraphSpacing;
            }
            continue;
        }
        int32_t i = start;
        while (i < end && t.c[i] == 32) ++i;
        if (i == end) {
            sum += lh + lineSpacing + paragraphSpacing;
            continue;
        }
        int32_t K = i, M = i, count = 0;
        float J = 0;
        while (i < end) {
            int32_t L = i;
            while (i < end && t.c[i] != 32) ++i;
            // Two or more spaces after the word collapse into one.
            int32_t spaces = 0;
            while (i + spaces < end && t.c[i + spaces] == 32) ++spaces;
            if (spaces > 1) {
                t.Remove(i + 1, spaces - 1);
                end -= spaces - 1;
                moved -= spaces - 1;
            }
            float O = font->RunWidth(t.c + L, i - L, letterSpacing);
            bool fits = count == 0 ? O + J <= W : O + J + (space - letterSpacing) <= W;
            if (fits) {
                J += O + (count > 0 ? space : 0);
                ++count;
                M = i;
            } else if (O > W && breakWords) {
                if (count > 0) {
                    t.c[M] = 0;
                    addLine(K, J, count);
                }
                int32_t q = L;
                for (;;) {
                    float width = 0;
                    int32_t k = q, previous = -1;
                    while (k < i) {
                        float advance = static_cast<float>(font->GetShiftKerned(previous, static_cast<int32_t>(t.c[k]))) *
                                            font->scaleX +
                                        std::trunc(letterSpacing);
                        if (k > q && width + advance > W) break;
                        width += advance;
                        previous = static_cast<int32_t>(t.c[k]);
                        ++k;
                    }
                    if (k < i) {
                        t.InsertZero(k);
                        ++i;
                        ++end;
                        ++moved;
                        addLine(q, width, 1);
                        q = k + 1;
                        continue;
                    }
                    K = q;
                    M = i;
                    J = width;
                    count = 1;
                    break;
                }
            } else if (count > 0) {
                t.c[M] = 0;
                addLine(K, J, count);
                K = L;
                J = O;
                count = 1;
                M = i;
            } else {
                t.c[i] = 0;
                addLine(L, O, 1);
                K = M = i + 1;
                J = 0;
            }
            if (i < end) ++i; // the single space between words
        }
        if (count > 0 && K < end) addLine(K, font->RunWidth(t.c + K, end - K, letterSpacing), count);
        if (list->lines.size() > firstLine) list->lines.back().lastOfParagraph = true;
        sum += paragraphSpacing;
    }

    float height = sum - lineSpacing - paragraphSpacing;
    if (wrap) {
        int32_t vertical = alignment >> 8 & 0xFF;
        float free = static_cast<float>(frameHeight) - height;
        float down = vertical == 1 ? free * 0.5f : vertical == 2 ? free : 0;
        if (down != 0)
            for (TextLayoutLine& line : list->lines) line.y += down;
    }
    int32_t horizontal = alignment & 0xFF;
    if (horizontal != 0) {
        for (TextLayoutLine& line : list->lines) {
            float room = (wrap ? W : maxw) - line.width;
            if (horizontal == 2) line.x = room;
            else if (horizontal == 1) line.x = room * 0.5f;
            else if (horizontal == 3 && !line.lastOfParagraph && line.wordCount > 1)
                line.justifyGap = room / static_cast<float>(line.wordCount - 1);
        }
    }
    if (largestWidth) *largestWidth = maxw;
    if (totalHeight) *totalHeight = height;
}

void Text_DrawWithEffects(float x, float y, const TextLineList* list, float letterSpacing,
                          const FontEffectParams* params, bool ascender) {
    CFontKW* font = g_TextFont;
    if (!font || !list) return;
    float alpha = GR_GetDrawAlpha();
    RunPasses(font, params, [&](const Pass& pass) {
        for (const TextLayoutLine& line : list->lines) {
            if (*line.text == 0) continue;
            font->DrawEffects(x + pass.ox + line.x, y + pass.oy + line.y, line.text, DrawColourRGB(), alpha,
                              letterSpacing, line.justifyGap, ascender);
        }
    });
}

void Text_GetExtentsExt(const char* text, int32_t font, int32_t wrapWidth, bool wrap, int32_t wordBreak,
                        float letterSpacing, float lineSpacing, float paragraphSpacing, float* width, float* height) {
    int32_t remembered = g_DrawFont;
    Font_SetCurrent(font);
    Text_SelectFont();
    TextLineList list;
    Text_Layout(text, &list, wrapWidth, 0x7FFFFFFF, 0, wrap, wordBreak, letterSpacing, lineSpacing, paragraphSpacing,
                width, height);
    Font_SetCurrent(remembered);
}

void Text_GetExtents(const char* text, int32_t font, float letterSpacing, float lineSpacing, float paragraphSpacing,
                     float* width, float* height) {
    Text_GetExtentsExt(text, font, 0x7FFFFFFF, false, 0, letterSpacing, lineSpacing, paragraphSpacing, width, height);
}
