#pragma once
// The BGND chunk: tile-set entries with their flags, an optional texture page item and, from
// tile data format 2, the tile geometry and the frame tile ids (tile by tile).
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"

namespace datafile {


struct TileSetEntry {
    bool present = true; // false leaves the index empty (offset 0)
    std::string name;
    bool transparent = false, smooth = false, preload = false;
    // A 22-byte texture page item is written beside the entry when set, with this bounding size.
    bool hasPageItem = true;
    int16_t boundingWidth = 0, boundingHeight = 0;
    // Set: the entry names this TPAG item instead (its texture then names a TXTR entry that the
    // loader resolves, as for sprites); the bounding size above is not used.
    Label pageItem;
    int32_t format = 2;
    int32_t tileWidth = 16, tileHeight = 16;
    int32_t separationX = 0, separationY = 0, borderX = 0, borderY = 0;
    int32_t columns = 1, framesPerTile = 1, tileCount = 0, spriteIndex = -1;
    int64_t frameLength = 0;
    std::vector<uint32_t> tileIds; // tileCount x framesPerTile
};

void WriteTileSets(Writer& writer, const std::vector<TileSetEntry>& sets);

} // namespace datafile
