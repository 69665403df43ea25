#include "datafile/FontWriter.h"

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

} // namespace datafile
