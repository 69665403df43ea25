#include "datafile/BackgroundWriter.h"

#include "datafile/DataFileWriter.h"

namespace datafile {

void WriteTileSets(Writer& w, const std::vector<TileSetEntry>& sets) {
    ChunkBuilder& c = w.Chunk("BGND");
    std::vector<Label> records;
    c.U32(static_cast<uint32_t>(sets.size()));
    for (const TileSetEntry& t : sets) {
        records.push_back(w.NewLabel());
        if (t.present) c.Ref(records.back());
        else c.U32(0);
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        const TileSetEntry& t = sets[i];
        if (!t.present) continue;
        bool ownItem = t.hasPageItem && t.pageItem.id < 0;
        Label item = t.pageItem.id >= 0 ? t.pageItem : w.NewLabel();
        c.Place(records[i]).String(t.name, true).U32(t.transparent).U32(t.smooth).U32(t.preload);
        if (t.hasPageItem) c.Ref(item);
        else c.U32(0);
        c.I32(t.format);
        if (t.format >= 2) {
            c.I32(t.tileWidth).I32(t.tileHeight).I32(t.separationX).I32(t.separationY).I32(t.borderX).I32(t.borderY);
            c.I32(t.columns).I32(t.framesPerTile).I32(t.tileCount).I32(t.spriteIndex).U64(static_cast<uint64_t>(t.frameLength));
            for (uint32_t id : t.tileIds) c.U32(id);
        }
        if (ownItem) {
            // Source and target rectangles, bounding size, texture page.
            c.Place(item).U16(0).U16(0).U16(static_cast<uint16_t>(t.boundingWidth)).U16(static_cast<uint16_t>(t.boundingHeight));
            c.U16(0).U16(0).U16(static_cast<uint16_t>(t.boundingWidth)).U16(static_cast<uint16_t>(t.boundingHeight));
            c.U16(static_cast<uint16_t>(t.boundingWidth)).U16(static_cast<uint16_t>(t.boundingHeight)).U16(0);
        }
    }
}

} // namespace datafile
