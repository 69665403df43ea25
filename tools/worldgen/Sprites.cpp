#include "Sprites.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "Atlas.h"
#include "GlyphTable.h"
#include "Lettering.h"
#include "Manifest.h"
#include "datafile/SpriteWriter.h"

namespace worldgen {

namespace {

// The sprite fonts: the sprite, then the characters of its frames in frame order.
struct SpriteFont {
    int32_t sprite;
    std::u32string_view characters;
};
constexpr std::u32string_view kDigits = U"0123456789";
constexpr SpriteFont kSpriteFonts[] = {
    {80, kDigits},
    {81, kDigits},
    {82, kDigits},
    {83, kDigits},
    {119, U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789~@#$%^&*-+=/_<>¡!¿?'`;:|()[]{}"
          U"ÁÉÍÓÚáéíóúÀÈÌÒÙàèìòùÄËÏÖÜäëïöüÃÑÕãõñ.,"},
    {23, U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,'?!@$%^+-*/=<>#`()_{}[]|:&"},
};
// The sprite fonts' face is bold, grown by the largest whole number of pixels its frames hold.
Face SpriteFontFace(uint32_t width, uint32_t height) {
    return Face(std::min(width / (kGlyphColumns + 1), height / kGlyphRows), true);
}

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r | g << 8 | b << 16 | a << 24;
}

uint32_t Channel(uint32_t colour, int shift) { return colour >> shift & 0xFF; }

// The colour scaled by num / 4 per channel, clamped.
uint32_t Shade(uint32_t colour, uint32_t num) {
    auto c = [&](int shift) { return std::min<uint32_t>(255, Channel(colour, shift) * num / 4); };
    return Rgba(c(0), c(8), c(16));
}

bool ReadNumber(const std::string& text, int32_t* out) {
    try {
        size_t used = 0;
        *out = std::stoi(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

} // namespace

uint32_t SpriteColour(const std::string& name) {
    const uint32_t hash = NameHash(name);
    // Each channel in 64..255, so that the darker frame and the mark both show.
    return Rgba(64 + (hash & 0xFF) * 3 / 4, 64 + (hash >> 8 & 0xFF) * 3 / 4, 64 + (hash >> 16 & 0xFF) * 3 / 4);
}

Picture PlainFrame(uint32_t colour, uint32_t width, uint32_t height, uint32_t frame) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, colour)};
    if (width < 3 || height < 3) return p;
    const uint32_t edge = Shade(colour, 2), mark = Rgba(255, 255, 255);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) p.texels[static_cast<size_t>(y) * width + x] = edge;
    // Frame k + 1 in binary along the first row inside the frame, lowest bit at the left.
    for (uint32_t bit = 0; bit + 2 < width && bit < 32; ++bit)
        if ((frame + 1) >> bit & 1) p.texels[width + 1 + bit] = mark;
    return p;
}

Picture PaletteFrame(uint32_t colour, uint32_t width, uint32_t height) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Blue tells the columns apart, red the rows; green follows the sprite.
            const uint32_t r = height > 1 ? y * 255 / (height - 1) : 0, b = width > 1 ? x * 255 / (width - 1) : 0;
            p.texels[static_cast<size_t>(y) * width + x] = Rgba(r, Channel(colour, 8), b);
        }
    return p;
}

bool WriteSprites(const Manifest& m, Atlas& atlas, datafile::Writer& w, std::string* error) {
    std::vector<datafile::SpriteEntry> sprites(m.sprites.rows.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        datafile::SpriteEntry& s = sprites[i];
        s.name = m.sprites.Cell(i, "name");
        int32_t frames = 0;
        if (!ReadNumber(m.sprites.Cell(i, "frames"), &frames) || !ReadNumber(m.sprites.Cell(i, "width"), &s.width) ||
            !ReadNumber(m.sprites.Cell(i, "height"), &s.height) ||
            !ReadNumber(m.sprites.Cell(i, "origin_x"), &s.xOrigin) ||
            !ReadNumber(m.sprites.Cell(i, "origin_y"), &s.yOrigin) || frames < 1 || s.width < 1 || s.height < 1 ||
            s.width > 4096 || s.height > 4096) {
            if (error) *error = "sprites.tsv: the sizes of " + s.name + " do not read";
            return false;
        }
        s.bboxRight = s.width - 1;
        s.bboxBottom = s.height - 1;
        const uint32_t width = static_cast<uint32_t>(s.width), height = static_cast<uint32_t>(s.height);
        const uint32_t colour = SpriteColour(s.name);
        const SpriteFont* font = nullptr;
        for (const SpriteFont& f : kSpriteFonts)
            if (static_cast<size_t>(f.sprite) == i) font = &f;
        const bool palette = m.sprites.Cell(i, "note").rfind("palette", 0) == 0;
        for (uint32_t k = 0; k < static_cast<uint32_t>(frames); ++k) {
            Picture picture = font && k < font->characters.size()
                                  ? GlyphFrame(SpriteFontFace(width, height), font->characters[k], width, height)
                                  : palette ? PaletteFrame(colour, width, height) : PlainFrame(colour, width, height, k);
            s.frames.push_back(atlas.Add(std::move(picture)));
        }
    }
    datafile::WriteSprites(w, sprites);
    return true;
}

} // namespace worldgen
