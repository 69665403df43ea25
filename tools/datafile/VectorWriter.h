#pragma once
// Vector sprite payloads: the type-1 movie (JPEG tables, shape and bitmap items, frames of
// placements, run-length masks), which is also the content of a ".vxs" file, and the type-3
// frame list. Meshes are given triangulated, with their fill and line offsets for fringes.
// The bytes go into SpriteEntry::rawBody after the body's version word.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace datafile {

// a, b, tx, c, d, ty: x' = a x + b y + tx, y' = c x + d y + ty.
using VectorAffine = std::array<float, 6>;

struct VectorMeshDesc {
    int32_t spare = 0, fillIndex = -1, lineIndex = -1;
    std::vector<float> vertices;  // pairs
    std::vector<uint32_t> colours;
    std::vector<uint16_t> pairs;
    std::vector<uint16_t> triangles;
    std::vector<float> lineVertices;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillEdges;
    std::vector<float> fillOffsets;
    std::vector<uint16_t> lineEdges;
    std::vector<float> lineOffsets;
};

struct VectorFillDesc {
    int32_t kind = 1;  // 1 solid, 2 gradient, 3 bitmap, others written as the kind alone
    uint32_t colour = 0;
    int32_t gradientKind = 0;
    int32_t pageItem = -1;  // written for data version 8 and up (always in frame lists)
    VectorAffine matrix{1, 0, 0, 0, 1, 0};
    std::vector<std::pair<int32_t, uint32_t>> stops;  // ratio, colour
    int32_t bitmapFlags = 0, bitmapId = 0;
};

struct VectorSubshapeDesc {
    std::vector<VectorFillDesc> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMeshDesc> meshes;
};

struct VectorShapeDesc {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::vector<VectorSubshapeDesc> subshapes;
};

struct VectorBitmapDesc {
    int32_t kind = 6, width = 0, height = 0;
    int32_t pageItem = -1;  // data version 8 and up: no pixel data follows
    std::vector<uint8_t> block1, block2, block3;
};

struct VectorItemDesc {
    int32_t kind = 1;  // 1 shape, 2 bitmap, others written as kind and id alone
    int32_t id = 0;
    VectorShapeDesc shape;
    VectorBitmapDesc bitmap;
};

struct VectorPlacementDesc {
    int32_t present = 1, item = 0, depth = 1, clipDepth = 0;
    // In channel order 0..3 (the payload stores 2, 1, 0, 3).
    std::array<int32_t, 4> mult{256, 256, 256, 256};
    std::array<int32_t, 4> add{0, 0, 0, 0};
    std::array<float, 4> bounds{0, 0, 0, 0};  // twentieths of a pixel
    VectorAffine matrix{1, 0, 0, 0, 1, 0};    // twentieths of a pixel
};

struct VectorFrameDesc {
    std::array<float, 4> bounds{0, 0, 0, 0};  // twentieths of a pixel
    std::vector<VectorPlacementDesc> placements;
};

struct VectorMovieDesc {
    // The version word is written (bit 31 of the first word) unless dataVersion is 4 and
    // versionWord is false.
    int32_t dataVersion = 9;
    bool versionWord = true;
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItemDesc> items;
    int32_t spare = 0;
    std::array<float, 4> bounds{0, 0, 0, 0};  // xmin, xmax, ymin, ymax in twentieths of a pixel
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // run-length streams
    std::vector<VectorFrameDesc> frames;
};

struct VectorFrameListDesc {
    int32_t version = 4;             // below 4: exactly one shape and no frame map
    std::vector<int32_t> frameMap;   // version 4 and up
    std::vector<VectorShapeDesc> shapes;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;
};

std::vector<uint8_t> WriteVectorMovie(const VectorMovieDesc& movie);
std::vector<uint8_t> WriteVectorFrameList(const VectorFrameListDesc& list);
// A run-length mask stream from one byte per mask bit (non-zero set), rows of whole bytes.
std::vector<uint8_t> RunLengthMask(const std::vector<uint8_t>& bits);

} // namespace datafile
