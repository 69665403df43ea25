// The built-in default font: DejaVu Sans Mono rendered by tools/fontsheet at the metrics the
// runner promises (96 glyphs from 32 to 127, each advancing 9 pixels, 21 pixels tall), under the
// face name games see.
#include "Files/Font/Font_Main.h"

#include "Files/Font/Font_Class.h"

namespace {

const uint8_t kSheet[] = {
#include "Font_DefaultSheet.inc"
};

const FontGlyphDefinition kGlyphs[] = {
#include "Files/Font/Font_DefaultGlyphs.inc"
};

// First 32, character set 1, anti-alias level 2 (stored + 1), as a FONT chunk range word.
constexpr uint32_t kRange = 32u | 1u << 16 | 3u << 24;

const FontDefinition kDefinition = {
    "Roboto Mono", 11.0f, true, false, kRange, 127, 1.0f, 1.0f,
    static_cast<int32_t>(sizeof kGlyphs / sizeof kGlyphs[0]), kGlyphs, kSheet, sizeof kSheet,
};

} // namespace

CFontKW* Font_MakeDefault() { return new CFontKW(kDefinition); }
