#include "datafile/VectorWriter.h"

#include <cstring>

namespace datafile {

namespace {

class Words {
public:
    std::vector<uint8_t> out;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Padded(const std::vector<uint8_t>& bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        while (out.size() % 4) out.push_back(0);
    }
    void Matrix(const VectorAffine& m) {
        for (float v : m) F32(v);
        F32(0), F32(0), F32(1);
    }
    void Floats(const std::vector<float>& v) {
        for (float f : v) F32(f);
    }
    void Indices(const std::vector<uint16_t>& v) {
        for (uint16_t i : v) U32(i);
    }
};

struct Form {
    bool type1;
    int32_t version;
};

void Shape(Words& w, const VectorShapeDesc& s, Form form) {
    w.F32(s.xmin), w.F32(s.xmax), w.F32(s.ymin), w.F32(s.ymax);
    w.U32(uint32_t(s.subshapes.size()));
    for (const VectorSubshapeDesc& sub : s.subshapes) {
        w.U32(uint32_t(sub.fills.size()));
        w.U32(uint32_t(sub.lineColours.size()));
        w.U32(uint32_t(sub.meshes.size()));
        for (const VectorFillDesc& f : sub.fills) {
            w.I32(f.kind);
            if (f.kind == 1) {
                w.U32(f.colour);
            } else if (f.kind == 2) {
                w.I32(f.gradientKind);
                if (!form.type1 || form.version >= 8) w.I32(f.pageItem);
                w.Matrix(f.matrix);
                w.U32(uint32_t(f.stops.size()));
                for (const auto& [ratio, colour] : f.stops) w.I32(ratio), w.U32(colour);
            } else if (f.kind == 3) {
                w.I32(f.bitmapFlags), w.I32(f.bitmapId);
                w.Matrix(f.matrix);
            }
        }
        for (uint32_t c : sub.lineColours) w.U32(c);
        for (const VectorMeshDesc& m : sub.meshes) {
            w.I32(m.spare), w.I32(m.fillIndex), w.I32(m.lineIndex);
            w.U32(uint32_t(m.vertices.size() / 2));
            w.U32(uint32_t(m.colours.size()));
            w.U32(uint32_t(m.pairs.size() / 2));
            w.U32(uint32_t(m.triangles.size() / 3));
            w.U32(uint32_t(m.lineVertices.size() / 2));
            w.U32(uint32_t(m.lineTriangles.size() / 3));
            bool fillFringe = !form.type1 || form.version >= 5, lineFringe = !form.type1 || form.version >= 6;
            if (fillFringe) w.U32(uint32_t(m.fillEdges.size() / 2)), w.U32(uint32_t(m.fillOffsets.size() / 2));
            if (lineFringe) w.U32(uint32_t(m.lineEdges.size() / 2)), w.U32(uint32_t(m.lineOffsets.size() / 2));
            w.Floats(m.vertices);
            for (uint32_t c : m.colours) w.U32(c);
            w.Indices(m.pairs);
            w.Indices(m.triangles);
            w.Floats(m.lineVertices);
            w.Indices(m.lineTriangles);
            if (fillFringe) w.Indices(m.fillEdges), w.Floats(m.fillOffsets);
            if (lineFringe) w.Indices(m.lineEdges), w.Floats(m.lineOffsets);
        }
    }
}

void Masks(Words& w, const std::vector<std::vector<uint8_t>>& masks) {
    for (const std::vector<uint8_t>& m : masks) {
        w.U32(uint32_t(m.size()));
        w.Padded(m);
    }
}

} // namespace

std::vector<uint8_t> WriteVectorMovie(const VectorMovieDesc& movie) {
    Words w;
    uint32_t tables = uint32_t(movie.jpegTables.size());
    bool versionWord = movie.versionWord || movie.dataVersion != 4;
    w.U32(versionWord ? (tables | 0x80000000u) : tables);
    if (versionWord) w.I32(movie.dataVersion);
    w.Padded(movie.jpegTables);
    Form form{true, movie.dataVersion};
    w.U32(uint32_t(movie.items.size()));
    for (const VectorItemDesc& item : movie.items) {
        w.I32(item.kind), w.I32(item.id);
        if (item.kind == 1) {
            Shape(w, item.shape, form);
        } else if (item.kind == 2) {
            const VectorBitmapDesc& b = item.bitmap;
            w.I32(b.kind), w.I32(b.width), w.I32(b.height);
            if (movie.dataVersion >= 8) {
                w.I32(b.pageItem);
            } else {
                w.U32(uint32_t(b.block1.size())), w.U32(uint32_t(b.block2.size())), w.U32(uint32_t(b.block3.size()));
                std::vector<uint8_t> blocks = b.block1;
                blocks.insert(blocks.end(), b.block2.begin(), b.block2.end());
                blocks.insert(blocks.end(), b.block3.begin(), b.block3.end());
                w.Padded(blocks);
            }
        }
    }
    w.I32(movie.spare);
    w.U32(uint32_t(movie.frames.size()));
    for (float v : movie.bounds) w.F32(v);
    w.U32(uint32_t(movie.masks.size()));
    w.I32(movie.maskWidth), w.I32(movie.maskHeight);
    for (const VectorFrameDesc& f : movie.frames) {
        w.U32(uint32_t(f.placements.size()));
        for (float v : f.bounds) w.F32(v);
        for (const VectorPlacementDesc& p : f.placements) {
            w.I32(p.present), w.I32(p.item), w.I32(p.depth), w.I32(p.clipDepth);
            for (int c : {2, 1, 0, 3}) w.I32(p.mult[size_t(c)]);
            for (int c : {2, 1, 0, 3}) w.I32(p.add[size_t(c)]);
            for (float v : p.bounds) w.F32(v);
            w.Matrix(p.matrix);
        }
    }
    Masks(w, movie.masks);
    return w.out;
}

std::vector<uint8_t> WriteVectorFrameList(const VectorFrameListDesc& list) {
    Words w;
    Form form{false, list.version};
    if (list.version < 4) {
        if (!list.shapes.empty()) Shape(w, list.shapes.front(), form);
    } else {
        w.U32(uint32_t(list.frameMap.size()));
        for (int32_t f : list.frameMap) w.I32(f);
        w.U32(uint32_t(list.shapes.size()));
        for (const VectorShapeDesc& s : list.shapes) Shape(w, s, form);
    }
    w.U32(uint32_t(list.masks.size()));
    w.I32(list.maskWidth), w.I32(list.maskHeight);
    Masks(w, list.masks);
    return w.out;
}

std::vector<uint8_t> RunLengthMask(const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bits.size();) {
        bool set = bits[i] != 0;
        size_t run = 1;
        while (run < 128 && i + run < bits.size() && (bits[i + run] != 0) == set) ++run;
        out.push_back(uint8_t((set ? 0x80 : 0) | (run - 1)));
        i += run;
    }
    return out;
}

} // namespace datafile
