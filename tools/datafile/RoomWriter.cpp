#include "datafile/RoomWriter.h"

#include "datafile/DataFileWriter.h"

namespace datafile {

std::vector<uint8_t> EncodeTileCells(const std::vector<uint32_t>& cells) {
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    size_t i = 0;
    while (i < cells.size()) {
        size_t same = 1;
        while (i + same < cells.size() && same < 128 && cells[i + same] == cells[i]) ++same;
        if (same >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (same - 1)));
            word(cells[i]);
            i += same;
            continue;
        }
        // A literal run stops where a repeat of two or more begins.
        size_t n = 1;
        while (i + n < cells.size() && n < 127 && !(i + n + 1 < cells.size() && cells[i + n] == cells[i + n + 1])) ++n;
        out.push_back(static_cast<uint8_t>(n));
        for (size_t k = 0; k < n; ++k) word(cells[i + k]);
        i += n;
    }
    return out;
}

namespace {

// A pointer list at `at`: the count, an offset per item, then each item's record.
template <typename T, typename Write>
void PointerList(Writer& w, ChunkBuilder& c, Label at, const std::vector<T>& items, Write write) {
    std::vector<Label> records(items.size());
    c.Place(at).U32(static_cast<uint32_t>(items.size()));
    for (Label& l : records) c.Ref(l = w.NewLabel());
    for (size_t k = 0; k < items.size(); ++k) {
        c.Place(records[k]);
        write(items[k]);
    }
}

void Layer(Writer& w, ChunkBuilder& c, const RoomLayer& l) {
    int32_t type = l.rawType != 0 ? l.rawType : static_cast<int32_t>(l.kind);
    c.String(l.name, true).I32(l.id).I32(type).I32(l.depth);
    c.F32(l.x).F32(l.y).F32(l.hspeed).F32(l.vspeed);
    c.I32(l.visible).I32(l.effectEnabled).String(l.effectType, true).I32(static_cast<int32_t>(l.effectEntries.size()));
    for (const RoomLayerEffectEntry& e : l.effectEntries) c.I32(e.kind).String(e.name, true).String(e.value, true);
    if (l.rawType != 0) return;
    switch (l.kind) {
    case LayerKind::Background: {
        const RoomLayerBackground& b = l.background;
        c.I32(b.visible).I32(b.foreground).I32(b.sprite).I32(b.htiled).I32(b.vtiled).I32(b.stretch);
        c.U32(b.colour).F32(b.firstFrame).F32(b.animationSpeed).I32(b.speedType);
        break;
    }
    case LayerKind::Instances:
        c.I32(static_cast<int32_t>(l.instances.size()));
        for (uint32_t id : l.instances) c.U32(id);
        break;
    case LayerKind::Assets: {
        Label lists[5];
        for (Label& x : lists) c.Ref(x = w.NewLabel());
        PointerList(w, c, lists[0], l.tiles, [&](const RoomLayerTile& t) {
            c.I32(t.x).I32(t.y).I32(t.source).I32(t.left).I32(t.top).I32(t.width).I32(t.height).I32(0).I32(0);
            c.F32(t.xscale).F32(t.yscale).U32(t.colour);
        });
        PointerList(w, c, lists[1], l.sprites, [&](const RoomLayerSprite& t) {
            c.String(t.name, true).I32(t.sprite).I32(t.x).I32(t.y).F32(t.xscale).F32(t.yscale).U32(t.colour);
            c.F32(t.animationSpeed).I32(t.speedType).F32(t.frame).F32(t.rotation);
        });
        PointerList(w, c, lists[2], l.sequences, [&](const RoomLayerSequence& t) {
            c.String(t.name, true).I32(t.sequence).I32(t.x).I32(t.y).F32(t.xscale).F32(t.yscale).U32(t.colour);
            c.F32(t.speedScale).I32(t.speedType).F32(t.headPosition).F32(t.rotation);
        });
        PointerList(w, c, lists[3], l.particles, [&](const RoomLayerParticles& t) {
            c.String(t.name, true).I32(t.systemId).I32(t.asset).I32(t.x).I32(t.y).F32(t.xscale).F32(t.yscale);
            c.U32(t.colour).F32(t.rotation);
        });
        PointerList(w, c, lists[4], l.texts, [&](const RoomLayerText& t) {
            c.String(t.name, true).I32(t.x).I32(t.y).I32(t.font).F32(t.xscale).F32(t.yscale).F32(t.rotation);
            c.U32(t.colour).F32(t.xorigin).F32(t.yorigin).String(t.text, true).I32(t.alignment);
            c.F32(t.charSpacing).F32(t.lineSpacing).F32(t.paragraphSpacing).F32(t.frameWidth).F32(t.frameHeight);
            c.I32(t.wrap).I32(t.wrapMode).I32(t.origin);
        });
        break;
    }
    case LayerKind::Tilemap: {
        c.I32(l.tileSet).I32(l.widthCells).I32(l.heightCells);
        std::vector<uint8_t> rle = EncodeTileCells(l.cells);
        c.Bytes(rle.data(), rle.size());
        break;
    }
    case LayerKind::Effect:
        break;
    }
}

} // namespace

void WriteRooms(Writer& w, const std::vector<RoomEntry>& rooms) {
    ChunkBuilder& c = w.Chunk("ROOM");
    std::vector<Label> records;
    c.U32(static_cast<uint32_t>(rooms.size()));
    for (const RoomEntry& r : rooms) {
        records.push_back(w.NewLabel());
        if (r.present) c.Ref(records.back());
        else c.U32(0);
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        const RoomEntry& r = rooms[i];
        if (!r.present) continue;
        Label backgrounds = w.NewLabel(), views = w.NewLabel(), instances = w.NewLabel(), tiles = w.NewLabel();
        Label order = w.NewLabel(), layers = w.NewLabel(), sequences = w.NewLabel();
        uint32_t flags = (r.enableViews ? 1u : 0u) | (r.clearViewportBackground ? 2u : 0u) |
                         (r.keepDisplayBuffer ? 4u : 0u) |
                         (static_cast<uint32_t>(static_cast<uint16_t>(r.formatVersion)) << 16);
        c.Place(records[i]).String(r.name, true).String(r.caption, true).I32(r.width).I32(r.height).I32(r.speed);
        c.U32(r.persistent).Zeros(8).I32(r.creationCode).U32(flags);
        c.Ref(backgrounds).Ref(views).Ref(instances).Ref(tiles).Ref(order).U32(r.physicsWorld).Zeros(16);
        c.F32(r.gravityX).F32(r.gravityY).F32(r.pixToMeters).Ref(layers).Ref(sequences);

        c.Place(backgrounds).U32(0);
        PointerList(w, c, views, r.views, [&](const RoomView& v) {
            c.U32(v.visible).I32(v.xview).I32(v.yview).I32(v.wview).I32(v.hview);
            c.I32(v.xport).I32(v.yport).I32(v.wport).I32(v.hport);
            c.I32(v.hborder).I32(v.vborder).I32(v.hspeed).I32(v.vspeed).I32(v.object);
        });
        PointerList(w, c, instances, r.instances, [&](const RoomInstance& p) {
            c.I32(p.x).I32(p.y).I32(p.object).U32(p.id).I32(p.creationCode);
            c.F32(p.xscale).F32(p.yscale).F32(p.imageSpeed).I32(p.imageIndex).U32(p.colour).F32(p.angle);
            c.I32(p.preCreationCode);
        });
        c.Place(tiles).U32(0);
        c.Place(order).U32(static_cast<uint32_t>(r.creationOrder.size()));
        for (uint32_t id : r.creationOrder) c.U32(id);
        PointerList(w, c, layers, r.layers, [&](const RoomLayer& l) { Layer(w, c, l); });
        c.Place(sequences).U32(static_cast<uint32_t>(r.sequences.size()));
        for (int32_t s : r.sequences) c.I32(s);
    }
}

} // namespace datafile
