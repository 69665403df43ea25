#include "datafile/DataFileWriter.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace datafile {

namespace {
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace

ChunkBuilder& ChunkBuilder::U8(uint8_t v) {
    m_bytes.push_back(v);
    return *this;
}

ChunkBuilder& ChunkBuilder::U16(uint16_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ChunkBuilder& ChunkBuilder::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ChunkBuilder& ChunkBuilder::U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    return U32(static_cast<uint32_t>(v >> 32));
}

ChunkBuilder& ChunkBuilder::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

ChunkBuilder& ChunkBuilder::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
    return *this;
}

ChunkBuilder& ChunkBuilder::Zeros(size_t count) {
    m_bytes.insert(m_bytes.end(), count, 0);
    return *this;
}

ChunkBuilder& ChunkBuilder::String(const std::string& text, bool nullWhenEmpty) {
    if (nullWhenEmpty && text.empty()) return U32(0);
    m_fixups.push_back(Fixup{m_bytes.size(), true, m_writer->Intern(text)});
    return U32(0);
}

ChunkBuilder& ChunkBuilder::Ref(Label label) {
    m_fixups.push_back(Fixup{m_bytes.size(), false, label.id});
    return U32(0);
}

ChunkBuilder& ChunkBuilder::Place(Label label) {
    m_places.emplace_back(label.id, m_bytes.size());
    return *this;
}

void ChunkBuilder::PatchU32(size_t at, uint32_t v) { Put32(m_bytes, at, v); }

ChunkBuilder& ChunkBuilder::AlignFromFileStart() {
    m_aligns.push_back(m_bytes.size());
    return *this;
}

void ChunkBuilder::ResolveAlignment(size_t payloadStart) {
    size_t shift = 0;
    for (size_t point : m_aligns) {
        const size_t at = point + shift;
        const size_t pad = (4 - (payloadStart + at) % 4) % 4;
        if (pad == 0) continue;
        m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(at), pad, 0);
        for (Fixup& f : m_fixups)
            if (f.at >= at) f.at += pad;
        for (auto& place : m_places)
            if (place.second >= at) place.second += pad;
        shift += pad;
    }
    m_aligns.clear();
}

Writer::Writer() = default;

Label Writer::NewLabel() { return Label{m_nextLabel++}; }

int32_t Writer::Intern(const std::string& text) {
    auto it = m_stringIndex.find(text);
    if (it != m_stringIndex.end()) return it->second;
    int32_t index = static_cast<int32_t>(m_strings.size());
    m_strings.push_back(text);
    m_stringIndex.emplace(text, index);
    return index;
}

ChunkBuilder& Writer::Chunk(const std::string& tag) {
    m_chunks.emplace_back(this, tag);
    return m_chunks.back();
}

void Writer::CodeList(const std::string& tag, const std::vector<int32_t>& codeIds) {
    ChunkBuilder& c = Chunk(tag);
    c.U32(static_cast<uint32_t>(codeIds.size()));
    for (int32_t id : codeIds) c.I32(id);
}

void Writer::Objects(const std::vector<ObjectEntry>& objects, int32_t eventTypes) {
    ChunkBuilder& c = Chunk("OBJT");
    std::vector<Label> records;
    c.U32(static_cast<uint32_t>(objects.size()));
    for (const ObjectEntry& o : objects) {
        records.push_back(NewLabel());
        if (o.present) c.Ref(records.back());
        else c.U32(0);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const ObjectEntry& o = objects[i];
        if (!o.present) continue;
        c.Place(records[i]);
        c.String(o.name, true).I32(o.sprite).U32(o.visible).U32(o.managed).U32(o.solid).I32(o.depth);
        c.U32(o.persistent).I32(o.parent).I32(o.mask);
        if (header.version >= 6) {
            c.U32(o.usesPhysics).U32(o.sensor).I32(o.shape).F32(o.density).F32(o.restitution).I32(o.group);
            c.F32(o.linearDamping).F32(o.angularDamping).U32(static_cast<uint32_t>(o.points.size()));
            if (header.version >= 9) c.F32(o.friction).U32(o.awake).U32(o.kinematic);
            for (const auto& p : o.points) c.F32(p.first).F32(p.second);
        }
        std::vector<Label> lists;
        c.U32(static_cast<uint32_t>(eventTypes));
        for (int32_t t = 0; t < eventTypes; ++t) {
            lists.push_back(NewLabel());
            c.Ref(lists.back());
        }
        for (int32_t t = 0; t < eventTypes; ++t) {
            std::vector<const ObjectEvent*> of;
            for (const ObjectEvent& e : o.events)
                if (e.type == t) of.push_back(&e);
            c.Place(lists[static_cast<size_t>(t)]).U32(static_cast<uint32_t>(of.size()));
            std::vector<Label> entries, actions;
            for (size_t k = 0; k < of.size(); ++k) {
                entries.push_back(NewLabel());
                actions.push_back(NewLabel());
                c.Ref(entries.back());
            }
            for (size_t k = 0; k < of.size(); ++k) {
                c.Place(entries[k]).I32(of[k]->subtype).U32(0);
                if (of[k]->hasAction) c.Ref(actions[k]);
                else c.U32(0);
            }
            for (size_t k = 0; k < of.size(); ++k)
                if (of[k]->hasAction) c.Place(actions[k]).Zeros(32).I32(of[k]->codeId);
        }
    }
}

void Writer::Paths(const std::vector<PathEntry>& paths) {
    ChunkBuilder& c = Chunk("PATH");
    std::vector<Label> records;
    c.U32(static_cast<uint32_t>(paths.size()));
    for (const PathEntry& p : paths) {
        records.push_back(NewLabel());
        if (p.present) c.Ref(records.back());
        else c.U32(0);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathEntry& p = paths[i];
        if (!p.present) continue;
        c.Place(records[i]).String(p.name, true).I32(p.kind).U32(p.closed).I32(p.precision);
        c.U32(static_cast<uint32_t>(p.points.size()));
        for (const PathPoint& q : p.points) c.F32(q.x).F32(q.y).F32(q.speed);
    }
}

void Writer::Timelines(const std::vector<TimelineEntry>& timelines) {
    ChunkBuilder& c = Chunk("TMLN");
    std::vector<Label> records;
    c.U32(static_cast<uint32_t>(timelines.size()));
    for (const TimelineEntry& t : timelines) {
        records.push_back(NewLabel());
        if (t.present) c.Ref(records.back());
        else c.U32(0);
    }
    for (size_t i = 0; i < timelines.size(); ++i) {
        const TimelineEntry& t = timelines[i];
        if (!t.present) continue;
        c.Place(records[i]).String(t.name, true).U32(static_cast<uint32_t>(t.moments.size()));
        std::vector<Label> actions;
        for (const TimelineMoment& m : t.moments) {
            actions.push_back(NewLabel());
            c.I32(m.step);
            if (m.hasAction) c.Ref(actions.back());
            else c.U32(0);
        }
        for (size_t k = 0; k < t.moments.size(); ++k)
            if (t.moments[k].hasAction) c.Place(actions[k]).Zeros(32).I32(t.moments[k].codeId);
    }
}

void Writer::PageItems(const std::vector<PageItemEntry>& items) {
    ChunkBuilder& c = Chunk("TPAG");
    c.U32(static_cast<uint32_t>(items.size()));
    for (const PageItemEntry& i : items) c.Ref(i.label);
    for (const PageItemEntry& i : items) {
        c.Place(i.label).U16(i.sourceX).U16(i.sourceY).U16(i.sourceWidth).U16(i.sourceHeight);
        c.U16(static_cast<uint16_t>(i.targetX)).U16(static_cast<uint16_t>(i.targetY));
        c.U16(static_cast<uint16_t>(i.targetWidth)).U16(static_cast<uint16_t>(i.targetHeight));
        c.U16(i.boundingWidth).U16(i.boundingHeight).U16(static_cast<uint16_t>(i.texture));
    }
}

void Writer::Textures(const std::vector<TextureEntry>& pages) {
    ChunkBuilder& c = Chunk("TXTR");
    std::vector<Label> entries, blocks;
    c.U32(static_cast<uint32_t>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        entries.push_back(NewLabel());
        blocks.push_back(NewLabel());
        c.Ref(entries.back());
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const TextureEntry& p = pages[i];
        c.Place(entries[i]).U32(p.flags).I32(p.mipLevels).U32(static_cast<uint32_t>(p.image.size()));
        c.I32(p.width).I32(p.height).I32(p.fileIndex);
        if (p.image.empty()) c.U32(0);
        else c.Ref(blocks[i]);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].image.empty()) continue;
        c.Zeros((4 - c.Size() % 4) % 4);
        c.Place(blocks[i]).Bytes(pages[i].image.data(), pages[i].image.size());
    }
}

void Writer::TextureGroups(const std::vector<TextureGroupEntry>& groups, int32_t version) {
    ChunkBuilder& c = Chunk("TGIN");
    std::vector<Label> entries;
    c.I32(version).U32(static_cast<uint32_t>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i) {
        entries.push_back(NewLabel());
        c.Ref(entries.back());
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupEntry& g = groups[i];
        Label lists[4] = {NewLabel(), NewLabel(), NewLabel(), NewLabel()};
        c.Place(entries[i]).String(g.name).String(g.directory, true).String(g.extension, true).I32(g.loadType);
        for (Label l : lists) c.Ref(l);
        const std::vector<int32_t>* values[4] = {&g.textures, &g.sprites, &g.fonts, &g.tilesets};
        for (int l = 0; l < 4; ++l) {
            c.Place(lists[l]).U32(static_cast<uint32_t>(values[l]->size()));
            for (int32_t v : *values[l]) c.I32(v);
        }
    }
}

void Writer::EmbeddedImages(const std::vector<EmbeddedImageEntry>& images, int32_t version) {
    ChunkBuilder& c = Chunk("EMBI");
    c.I32(version).U32(static_cast<uint32_t>(images.size()));
    for (const EmbeddedImageEntry& e : images) c.String(e.name).Ref(e.item);
}

void Writer::Features(const std::vector<std::string>& names) {
    ChunkBuilder& c = Chunk("FEAT");
    c.U32(static_cast<uint32_t>(names.size()));
    for (const std::string& n : names) c.String(n);
}

void Writer::Variables(uint32_t globalCount, uint32_t instanceCount, uint32_t maxLocals,
                       const std::vector<VariableEntry>& entries) {
    ChunkBuilder& c = Chunk("VARI");
    c.U32(globalCount).U32(instanceCount).U32(maxLocals);
    for (const VariableEntry& e : entries) {
        c.String(e.name).I32(e.kind).I32(e.id).U32(e.occurrences);
        if (e.occurrences)
            c.Ref(e.first);
        else
            c.U32(0);
    }
    // The list ends at a name offset of 0; keep the chunk at least 32 bytes long.
    c.U32(0).Zeros(16);
}

void Writer::Functions(const std::vector<FunctionEntry>& entries) {
    ChunkBuilder& c = Chunk("FUNC");
    c.U32(static_cast<uint32_t>(entries.size()));
    for (const FunctionEntry& e : entries) {
        c.String(e.name).U32(e.occurrences);
        if (e.occurrences)
            c.Ref(e.first);
        else
            c.U32(0);
    }
}

std::vector<uint8_t> Writer::Build() {
    // The header: every field at its offset, the room order at 0x80 for version 14 and later.
    ChunkBuilder gen8(this, header.tag);
    uint32_t n = static_cast<uint32_t>(header.roomOrder.size());
    gen8.U8(header.noDebug).U8(header.version).U16(0).U32(0);
    gen8.String(header.configName, true).U32(header.lastInstanceId).U32(header.lastLayerElementId).U32(header.gameId);
    gen8.Zeros(16);
    gen8.String(header.gameName, true);
    gen8.Zeros(16);
    gen8.U32(header.windowWidth).U32(header.windowHeight).U32(header.windowFlags);
    gen8.U32(0).Zeros(16).U64(0);
    gen8.String(header.displayName, true);
    gen8.U64(0).U64(header.featureMask).U32(0).U32(0);
    gen8.U32(n);
    for (uint32_t room : header.roomOrder) gen8.U32(room);
    gen8.U64(0);
    for (int i = 0; i < 4; ++i) gen8.U64(0);
    gen8.F32(header.fps);

    // Chunk order: GEN8, STRG, then the others as added.
    std::vector<ChunkBuilder*> order;
    if (writeHeader) order.push_back(&gen8);
    ChunkBuilder strg(this, "STRG");
    if (writeStringTable) order.push_back(&strg);
    for (ChunkBuilder& c : m_chunks) order.push_back(&c);

    // STRG's content is fixed now that every chunk interned its strings: a count, offsets of
    // each string's length word, then [u32 length][text][NUL] per string.
    std::vector<size_t> textAt(m_strings.size());
    std::vector<size_t> lengthAt(m_strings.size());
    if (writeStringTable) {
        strg.U32(static_cast<uint32_t>(m_strings.size()));
        strg.Zeros(4 * m_strings.size());
        for (size_t i = 0; i < m_strings.size(); ++i) {
            lengthAt[i] = strg.Size();
            strg.U32(static_cast<uint32_t>(m_strings[i].size()));
            textAt[i] = strg.Size();
            strg.Bytes(m_strings[i].data(), m_strings[i].size()).U8(0);
        }
    }

    // Layout.
    std::vector<size_t> payloadAt(order.size());
    size_t at = 8;
    for (size_t i = 0; i < order.size(); ++i) {
        payloadAt[i] = at + 8;
        order[i]->ResolveAlignment(payloadAt[i]);
        at += 8 + order[i]->Size();
    }
    std::vector<uint8_t> out(at, 0);
    std::memcpy(out.data(), "FORM", 4);
    Put32(out, 4, static_cast<uint32_t>(at - 8));

    std::map<int32_t, size_t> labels;
    size_t strgAt = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        for (auto& [id, pos] : order[i]->m_places) labels[id] = payloadAt[i] + pos;
        if (order[i] == &strg) strgAt = payloadAt[i];
    }
    if (writeStringTable)
        for (size_t i = 0; i < m_strings.size(); ++i) strg.PatchU32(4 + 4 * i, static_cast<uint32_t>(strgAt + lengthAt[i]));

    for (size_t i = 0; i < order.size(); ++i) {
        ChunkBuilder& c = *order[i];
        for (const auto& f : c.m_fixups) {
            uint32_t value = 0;
            if (f.isString) {
                value = writeStringTable ? static_cast<uint32_t>(strgAt + textAt[static_cast<size_t>(f.id)]) : 0;
            } else {
                auto it = labels.find(f.id);
                value = it == labels.end() ? 0 : static_cast<uint32_t>(it->second);
            }
            c.PatchU32(f.at, value);
        }
        size_t start = payloadAt[i] - 8;
        for (int k = 0; k < 4; ++k) out[start + k] = k < static_cast<int>(c.Tag().size()) ? static_cast<uint8_t>(c.Tag()[k]) : ' ';
        Put32(out, start + 4, static_cast<uint32_t>(c.Size()));
        if (c.Size()) std::memcpy(out.data() + payloadAt[i], c.m_bytes.data(), c.Size());
    }
    return out;
}

bool Writer::WriteFile(const std::string& path) {
    std::vector<uint8_t> bytes = Build();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace datafile
