#include "datafile/FontWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace datafile {

void WriteFonts(Writer& w, const std::vector<FontEntry>& fonts) {
    ChunkBuilder& c = w.Chunk("FONT");
    bool modern = w.header.version >= 17;
    std::vector<Label> records;
    c.U32(static_cast<uint32_t>(fonts.size()));
    for (const FontEntry& f : fonts) {
        records.push_back(w.NewLabel());
        if (f.present) c.Ref(records.back());
        else c.U32(0);
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontEntry& f = fonts[i];
        if (!f.present) continue;
        c.Place(records[i]).String(f.name, true).String(f.faceName, true);
        if (modern) c.F32(f.size);
        else c.I32(static_cast<int32_t>(f.size));
        uint32_t aa = f.antialias < 0 ? 0u : static_cast<uint32_t>(f.antialias + 1) & 0xFF;
        c.U32(f.bold).U32(f.italic).U32(f.first | uint32_t{f.charset} << 16 | aa << 24).U32(f.last);
        c.Ref(f.sheet).F32(f.scaleX).F32(f.scaleY);
        if (modern) c.I32(f.ascenderOffset).I32(f.ascender).I32(f.sdfSpread).I32(f.lineHeight);
        c.U32(static_cast<uint32_t>(f.glyphs.size()));
        std::vector<Label> glyphs;
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            glyphs.push_back(w.NewLabel());
            c.Ref(glyphs.back());
        }
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphEntry& e = f.glyphs[g];
            c.Place(glyphs[g]).U16(e.chr).U16(static_cast<uint16_t>(e.x)).U16(static_cast<uint16_t>(e.y)).U16(e.w).U16(e.h);
            c.U16(static_cast<uint16_t>(e.shift)).U16(static_cast<uint16_t>(e.offset)).U16(static_cast<uint16_t>(e.yoffset));
            c.U16(static_cast<uint16_t>(e.kerning.size()));
            for (const FontKerning& k : e.kerning) c.U16(k.chr).U16(static_cast<uint16_t>(k.amount));
        }
    }
}

namespace {

// The image as a distance field with a border of `spread` texels; its size in w and h.
std::vector<uint8_t> DistanceField(const GlyphImage& g, int32_t spread, int32_t* w, int32_t* h) {
    const int32_t W = g.width + 2 * spread, H = g.height + 2 * spread, reach = spread + 1;
    auto inside = [&](int32_t x, int32_t y) {
        x -= spread;
        y -= spread;
        return x >= 0 && y >= 0 && x < g.width && y < g.height && g.coverage[size_t(y) * g.width + size_t(x)] >= 128;
    };
    std::vector<uint8_t> out(size_t(W) * size_t(H));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            bool in = inside(x, y);
            double nearest = reach;
            for (int32_t dy = -reach; dy <= reach; ++dy)
                for (int32_t dx = -reach; dx <= reach; ++dx)
                    if (inside(x + dx, y + dy) != in) nearest = std::min(nearest, std::sqrt(double(dx * dx + dy * dy)));
            // The edge lies halfway between the centres of a covered and an empty texel.
            double d = std::min(nearest - 0.5, double(spread));
            long v = std::lround(128.0 + 128.0 * (in ? d : -d) / spread);
            out[size_t(y) * size_t(W) + size_t(x)] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
        }
    *w = W;
    *h = H;
    return out;
}

} // namespace

FontSheet BuildFontSheet(std::vector<GlyphImage> glyphs, int32_t sdfSpread, uint32_t width) {
    constexpr int32_t kGap = 2;
    std::sort(glyphs.begin(), glyphs.end(), [](const GlyphImage& a, const GlyphImage& b) { return a.glyph.chr < b.glyph.chr; });
    std::vector<std::vector<uint8_t>> images;
    FontSheet sheet;
    for (GlyphImage& g : glyphs) {
        if (g.coverage.size() != size_t(g.width) * g.height)
            throw std::invalid_argument("glyph image of character " + std::to_string(g.glyph.chr) + ": wrong coverage size");
        int32_t w = g.width, h = g.height;
        images.push_back(sdfSpread > 0 ? DistanceField(g, sdfSpread, &w, &h) : g.coverage);
        g.glyph.w = static_cast<uint16_t>(w);
        g.glyph.h = static_cast<uint16_t>(h);
        sheet.width = std::max(sheet.width, uint32_t(w + 2 * kGap));
    }
    sheet.width = std::max(sheet.width, width);
    int32_t x = kGap, y = kGap, row = 0;
    for (GlyphImage& g : glyphs) {
        if (x + g.glyph.w + kGap > int32_t(sheet.width)) {
            x = kGap;
            y += row + kGap;
            row = 0;
        }
        g.glyph.x = static_cast<int16_t>(x);
        g.glyph.y = static_cast<int16_t>(y);
        x += g.glyph.w + kGap;
        row = std::max(row, int32_t(g.glyph.h));
    }
    sheet.height = uint32_t(y + row + kGap);
    sheet.pixels.assign(size_t(sheet.width) * sheet.height, 0x00FFFFFFu);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FontGlyphEntry& e = glyphs[i].glyph;
        for (int32_t r = 0; r < e.h; ++r)
            for (int32_t c = 0; c < e.w; ++c)
                sheet.pixels[size_t(e.y + r) * sheet.width + size_t(e.x + c)] =
                    0x00FFFFFFu | uint32_t(images[i][size_t(r) * e.w + size_t(c)]) << 24;
        sheet.glyphs.push_back(e);
    }
    return sheet;
}

} // namespace datafile
