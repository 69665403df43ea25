#include "datafile/ShaderWriter.h"

#include "datafile/DataFileWriter.h"

namespace datafile {

namespace {

// The offset of a block placed later, or 0 for an empty one.
Label BlockRef(Writer& w, ChunkBuilder& c, const std::vector<uint8_t>& block) {
    if (block.empty()) {
        c.U32(0);
        return Label{};
    }
    Label label = w.NewLabel();
    c.Ref(label);
    return label;
}

void PlaceBlock(ChunkBuilder& c, Label label, const std::vector<uint8_t>& block) {
    if (block.empty()) return;
    c.Place(label).Bytes(block.data(), block.size());
    c.Zeros((4 - block.size() % 4) % 4);
}

}  // namespace

void WriteShaders(Writer& w, const std::vector<ShaderEntry>& shaders) {
    ChunkBuilder& c = w.Chunk("SHDR");
    const std::vector<Label> records = WriteOffsetList(w, c, shaders);
    for (size_t i = 0; i < shaders.size(); ++i) {
        const ShaderEntry& s = shaders[i];
        if (!s.present) continue;
        c.Place(records[i]).String(s.name).U32((s.type & 0x7FFFFFFFu) | (s.hasVersion ? 0x80000000u : 0));
        Label other[6], extra[4];
        for (int b = 0; b < 6; ++b) other[b] = BlockRef(w, c, s.otherBlocks[b]);
        Label vertex = BlockRef(w, c, s.vertexBlock), pixel = BlockRef(w, c, s.pixelBlock);
        c.I32(static_cast<int32_t>(s.attributes.size()));
        for (const std::string& a : s.attributes) c.String(a);
        bool extras = s.hasVersion && s.version >= 1;
        if (s.hasVersion) c.I32(s.version);
        if (extras)
            for (int b = 0; b < 4; ++b) {
                extra[b] = BlockRef(w, c, s.extraBlocks[b]);
                c.I32(static_cast<int32_t>(s.extraBlocks[b].size()));
            }
        for (int b = 0; b < 6; ++b) PlaceBlock(c, other[b], s.otherBlocks[b]);
        PlaceBlock(c, vertex, s.vertexBlock);
        PlaceBlock(c, pixel, s.pixelBlock);
        if (extras)
            for (int b = 0; b < 4; ++b) PlaceBlock(c, extra[b], s.extraBlocks[b]);
    }
}

}  // namespace datafile
