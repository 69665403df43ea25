#include "datafile/SpriteWriter.h"

namespace datafile {

std::vector<uint8_t> PackSpriteMask(const SpriteEntry& s, const std::vector<uint8_t>& pixels) {
    int32_t stride = ((s.bboxRight - s.bboxLeft + 1) + 7) / 8, rows = s.bboxBottom - s.bboxTop + 1;
    std::vector<uint8_t> mask(static_cast<size_t>(stride > 0 && rows > 0 ? stride * rows : 0));
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x <= s.bboxRight - s.bboxLeft; ++x) {
            size_t at = static_cast<size_t>(s.bboxTop + y) * static_cast<size_t>(s.width) + static_cast<size_t>(s.bboxLeft + x);
            if (at < pixels.size() && pixels[at]) mask[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    return mask;
}

void WriteSprites(Writer& w, const std::vector<SpriteEntry>& sprites) {
    ChunkBuilder& c = w.Chunk("SPRT");
    std::vector<Label> records;
    c.U32(static_cast<uint32_t>(sprites.size()));
    for (const SpriteEntry& s : sprites) {
        records.push_back(w.NewLabel());
        if (s.present) c.Ref(records.back());
        else c.U32(0);
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteEntry& s = sprites[i];
        if (!s.present) continue;
        Label nine = w.NewLabel();
        Label embedded = w.NewLabel();
        bool extended = s.version > 0;
        int32_t count = static_cast<int32_t>(s.frames.size());
        c.Place(records[i]).String(s.name, true).I32(s.width).I32(s.height);
        c.I32(s.bboxLeft).I32(s.bboxRight).I32(s.bboxBottom).I32(s.bboxTop);
        c.U32(s.transparent).U32(s.smooth).U32(s.preload).I32(s.bboxMode).I32(s.collisionKind);
        c.I32(s.xOrigin).I32(s.yOrigin);
        if (extended) {
            c.I32(-1).I32(s.version).I32(s.type).F32(s.playbackSpeed).I32(s.playbackSpeedType);
            if (s.version >= 2) {
                if (s.sequence.empty()) c.U32(0);
                else c.Ref(embedded);
            }
            if (s.version >= 3) {
                if (s.nineSlice.empty()) c.U32(0);
                else c.Ref(nine);
            }
        } else {
            c.I32(s.countInBody ? 0 : count);
        }
        int32_t type = extended ? s.type : 0;
        if (type == 0) {
            if (extended || s.countInBody) c.I32(count);
            for (const Label& f : s.frames) c.Ref(f);
            c.I32(static_cast<int32_t>(s.masks.size()));
            for (const std::vector<uint8_t>& m : s.masks) c.Bytes(m.data(), m.size());
        } else if (type == 2) {
            c.I32(count);
            for (const Label& f : s.frames) c.Ref(f);
            c.Bytes(s.rawBody.data(), s.rawBody.size());
        } else {
            c.I32(s.bodyVersion);
            if (s.bodyVersion >= (type == 1 ? 8 : 1)) {
                c.I32(count);
                for (const Label& f : s.frames) c.Ref(f);
            }
            c.Bytes(s.rawBody.data(), s.rawBody.size());
        }
        if (!s.nineSlice.empty() && s.version >= 3) {
            const NineSliceRecord& n = s.nineSlice.front();
            c.Place(nine).I32(n.left).I32(n.top).I32(n.right).I32(n.bottom).U32(n.enabled);
            for (int32_t m : n.tileModes) c.I32(m);
        }
        if (!s.sequence.empty() && s.version >= 2) {
            c.Place(embedded).U32(0);
            WriteSequenceRecord(c, s.sequence.front());
        }
    }
}

} // namespace datafile
