#pragma once
// The world's lettering, drawn by FreeType from the DejaVu faces: the FONT chunk (each font on
// its own glyph sheet) and the glyph frames of the sprite fonts.
#include <cstdint>
#include <string>
#include <vector>

#include "Atlas.h"

namespace datafile {
class Writer;
}

namespace worldgen {

struct Manifest;

// Every character the game's texts use: printable ASCII and the accented letters and
// inverted marks of its Spanish, French and German words.
const std::vector<char32_t>& LetteringCharacters();

// One DejaVu face at one pixel size.
class Face {
public:
    // `file` is a name under the DejaVu folder, such as "DejaVuSans-Bold.ttf".
    Face(const std::string& file, uint32_t pixels);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool Loaded() const { return m_face != nullptr; }
    const std::string& Error() const { return m_error; }
    int32_t Ascender() const;
    int32_t LineHeight() const;
    // The glyph's coverage (0..255, `width` x `height`), its pen advance and where its box
    // stands from the pen (left) and from the top of the line (top). False for a character the
    // face lacks.
    struct Glyph {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> coverage;
        int32_t advance = 0, left = 0, top = 0;
    };
    bool Render(char32_t character, Glyph* glyph) const;

private:
    // FT_Library and FT_Face, kept out of this header.
    void* m_library = nullptr;
    void* m_face = nullptr;
    std::string m_error;
};

// A sprite font's frame: the character in white, its covered pixels opaque and the rest clear,
// standing on a common baseline at the frame's left edge.
Picture GlyphFrame(const Face& face, char32_t character, uint32_t width, uint32_t height);

// FONT: every font of the manifest from its face, its glyph sheet added to the atlas. False,
// with a message, when a face cannot be read.
bool WriteFonts(const Manifest& manifest, Atlas& atlas, datafile::Writer& writer, std::string* error);

} // namespace worldgen
