// Vector sprite payloads read from writer-made bytes (both forms, every data version, embedded
// bitmaps, gradient ramps), damaged payloads refused, tessellation counts and colour transforms,
// and vector sprites loaded from the data file and from ".vxs" files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Sprite/Sprite_VectorCache.h"
#include "datafile/SpriteWriter.h"
#include "datafile/VectorWriter.h"
#include "runner/Files/Sprite/SpriteLoadFixture.h"

namespace {

using namespace datafile;

// A fan of four triangles around vertex 0 inside a 100-unit square, fringed along three edges.
VectorMeshDesc FanMesh(int32_t fill, int32_t line = -1) {
    VectorMeshDesc m;
    m.fillIndex = fill;
    m.lineIndex = line;
    m.vertices = {50, 50, 0, 0, 100, 0, 100, 100, 0, 100};
    m.triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
    m.fillEdges = {1, 2, 2, 3, 3, 4};
    m.fillOffsets = {0, 0, -1, -1, 1, -1, 1, 1, -1, 1};
    if (line >= 0) {
        m.lineVertices = {0, 0, 10, 0, 10, 2};
        m.lineTriangles = {0, 1, 2};
        m.lineEdges = {0, 1};
        m.lineOffsets = {0, -1, 0, -1, 0, 1};
    }
    return m;
}

VectorShapeDesc SolidShape(uint32_t colour) {
    VectorShapeDesc s;
    s.xmax = s.ymax = 100;
    VectorSubshapeDesc sub;
    VectorFillDesc fill;
    fill.colour = colour;
    sub.fills = {fill};
    sub.lineColours = {0xFF000000u};
    sub.meshes = {FanMesh(0, 0)};
    s.subshapes = {sub};
    return s;
}

// One shape item and one frame placing it at 1:1 (twentieths of a pixel).
VectorMovieDesc OneShapeMovie(int32_t version) {
    VectorMovieDesc m;
    m.dataVersion = version;
    VectorItemDesc item;
    item.id = 1;
    item.shape = SolidShape(0xFF0000FFu);
    m.items = {item};
    m.bounds = {0, 2010, 0, 1010};
    VectorFrameDesc f;
    f.placements = {VectorPlacementDesc{}};
    m.frames = {f};
    return m;
}

const VectorMesh& FirstMesh(const VectorShape& s) { return s.subshapes[0].meshes[0]; }
VectorMeshDesc& FirstMeshOf(VectorMovieDesc& m) { return m.items[0].shape.subshapes[0].meshes[0]; }

class VectorDataTest : public SpriteLoadTest {
protected:
    void TearDown() override {
        VectorSpriteCache_Reset();
        SpriteLoadTest::TearDown();
    }
    static bool Load(CSprite& s, const std::vector<uint8_t>& payload, int32_t pages = 0) {
        return s.LoadVectorData(payload.data(), uint32_t(payload.size()), pages, 0, 0);
    }
    static bool LoadList(CSprite& s, const std::vector<uint8_t>& payload, int32_t version, int32_t pages = 0) {
        return s.LoadFrameListData(payload.data(), uint32_t(payload.size()), pages, 0, 0, version);
    }
    static std::vector<uint32_t> Read(GR_Texture* t) {
        std::vector<uint32_t> words(size_t(t->width) * size_t(t->height));
        uint8_t* px = D3DTexture_ReadPixels(t->texture, 0, 0, t->width, t->height);
        if (!px) return {};
        std::memcpy(words.data(), px, words.size() * 4);
        MemoryManager_Free(px);
        return words;
    }
};

TEST_F(VectorDataTest, FirstWordGivesTablesAndVersionAndVersionGivesMeshCounts) {
    struct Case {
        bool versionWord;
        int32_t version;
        size_t tables;
        uint32_t fillEdges, lineEdges;
    } cases[] = {{false, 4, 0, 0, 0}, {false, 4, 8, 0, 0}, {true, 5, 0, 3, 0},
                 {true, 6, 4, 3, 1}, {true, 9, 16, 3, 1}};
    for (const Case& c : cases) {
        VectorMovieDesc movie = OneShapeMovie(c.version);
        movie.versionWord = c.versionWord;
        movie.jpegTables.assign(c.tables, 0xAB);
        std::vector<uint8_t> payload = WriteVectorMovie(movie);
        uint32_t first;
        std::memcpy(&first, payload.data(), 4);
        EXPECT_EQ(first, c.versionWord ? (0x80000000u | uint32_t(c.tables)) : uint32_t(c.tables));
        CSprite s;
        ASSERT_TRUE(Load(s, payload)) << c.version;
        const VectorMesh& m = FirstMesh(VectorItems(&s)[0]->shape);
        EXPECT_EQ(m.triangleCount, 4u);
        EXPECT_EQ(m.fillEdgeCount, c.fillEdges) << c.version;
        EXPECT_EQ(m.fillOffsetCount, c.fillEdges ? 5u : 0u) << c.version;
        EXPECT_EQ(m.lineEdgeCount, c.lineEdges) << c.version;
        EXPECT_EQ(s.type, SPRITE_VECTOR);
        EXPECT_EQ(s.frameCount, 1);
    }
    // 0x80000010 then 9: sixteen bytes of tables and version 9.
    VectorMovieDesc movie = OneShapeMovie(9);
    movie.jpegTables.assign(16, 1);
    std::vector<uint8_t> payload = WriteVectorMovie(movie);
    EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 8),
              (std::vector<uint8_t>{0x10, 0, 0, 0x80, 9, 0, 0, 0}));
}

TEST_F(VectorDataTest, TimelinePlacementsAndBounds) {
    VectorMovieDesc movie = OneShapeMovie(9);
    VectorPlacementDesc& p = movie.frames[0].placements[0];
    p.mult = {30, 20, 10, 40};
    p.add = {3, 2, 1, 4};
    p.depth = 7;
    p.clipDepth = 9;
    p.bounds = {20, 40, 60, 80};
    p.matrix = {2, 3, 40, 5, 7, 60};
    std::vector<uint8_t> payload = WriteVectorMovie(movie);
    // Stored in the order of channels 2, 1, 0, 3.
    const uint8_t stored[] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_NE(std::search(payload.begin(), payload.end(), std::begin(stored), std::end(stored)), payload.end());
    CSprite s;
    ASSERT_TRUE(Load(s, payload));
    const VectorPlacement& pl = VectorTimelineOf(&s)->frames[0].placements[0];
    EXPECT_EQ(std::vector<int32_t>(pl.transform.mult, pl.transform.mult + 4), (std::vector<int32_t>{30, 20, 10, 40}));
    EXPECT_EQ(std::vector<int32_t>(pl.transform.add, pl.transform.add + 4), (std::vector<int32_t>{3, 2, 1, 4}));
    EXPECT_EQ(pl.depth, 7);
    EXPECT_EQ(pl.clipDepth, 9);
    EXPECT_FLOAT_EQ(pl.bounds[3], 4.0f);
    // Row vectors: x' = a x + b y + tx.
    EXPECT_EQ(std::vector<float>(pl.matrix, pl.matrix + 16),
              (std::vector<float>{2, 5, 0, 0, 3, 7, 0, 0, 0, 0, 1, 0, 40, 60, 0, 1}));
    // No masks: the size is the timeline's right and bottom in pixels, truncated; the run-time
    // sprite's box is the timeline's, and its radius truncates too.
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 50);
    EXPECT_FLOAT_EQ(s.bboxRight, 100.5f);
    EXPECT_FLOAT_EQ(s.bboxBottom, 50.5f);
    EXPECT_EQ(s.collisionKind, 0);
    EXPECT_EQ(s.cullRadius, 112);  // sqrt(100.5^2 + 50.5^2) = 112.47
}

TEST_F(VectorDataTest, ABitmapFillResolvesOnlyToEarlierItems) {
    VectorMovieDesc movie = OneShapeMovie(7);
    VectorItemDesc bitmap;
    bitmap.kind = 2;
    bitmap.id = 5;
    bitmap.bitmap.kind = 6;
    bitmap.bitmap.width = bitmap.bitmap.height = 1;
    bitmap.bitmap.block1 = {1, 2, 3, 4};
    VectorItemDesc shape = movie.items[0];
    shape.shape.subshapes[0].fills[0].kind = 3;
    shape.shape.subshapes[0].fills[0].bitmapId = 5;
    struct Case {
        std::vector<VectorItemDesc> items;
        int32_t shapeAt, resolved;
    } cases[] = {{{shape, bitmap}, 0, -1}, {{bitmap, shape}, 1, 0}};
    for (const Case& c : cases) {
        movie.items = c.items;
        movie.frames[0].placements[0].item = c.shapeAt;
        CSprite s;
        ASSERT_TRUE(Load(s, WriteVectorMovie(movie)));
        const VectorShape& sh = VectorItems(&s)[c.shapeAt]->shape;
        EXPECT_EQ(sh.subshapes[0].fillStyles[0]->itemIndex, c.resolved);
        EXPECT_EQ(sh.textureFill, 1);
    }
}

TEST_F(VectorDataTest, GradientRamps) {
    VectorFillStyle style{};
    VectorGradientStop stops[] = {{0, 0x80402000u}, {255, 0x00FF80FFu}};
    style.stops = stops;
    style.stopCount = 2;
    auto mix = [](uint32_t c0, uint32_t c1) {
        uint32_t out = 0;
        for (int b = 0; b < 4; ++b)
            out |= ((128 * ((c1 >> (8 * b)) & 0xFF)) / 256 + (128 * ((c0 >> (8 * b)) & 0xFF)) / 256) << (8 * b);
        return out;
    };
    struct Case {
        int32_t position;
        uint32_t colour;
    } cases[] = {{0, stops[0].colour}, {128, mix(stops[0].colour, stops[1].colour)}, {255, stops[1].colour},
                 {-5, stops[0].colour}, {300, stops[1].colour}};
    for (const Case& c : cases) EXPECT_EQ(VectorGradient_Sample(&style, c.position), c.colour) << c.position;
    VectorGradientStop inner[] = {{100, 0x11u}, {200, 0x22u}};
    style.stops = inner;
    EXPECT_EQ(VectorGradient_Sample(&style, 50), 0x11u);
    EXPECT_EQ(VectorGradient_Sample(&style, 220), 0x22u);
    style.stopCount = 0;
    EXPECT_EQ(VectorGradient_Sample(&style, 10), 0u);

    // The ramp textures of a linear and a radial gradient, read back.
    VectorMovieDesc movie = OneShapeMovie(9);
    VectorSubshapeDesc& sub = movie.items[0].shape.subshapes[0];
    VectorFillDesc gradient;
    gradient.kind = 2;
    gradient.stops = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
    sub.fills = {gradient, gradient};
    sub.fills[1].gradientKind = 1;
    CSprite s;
    ASSERT_TRUE(Load(s, WriteVectorMovie(movie)));
    VectorFillStyle** styles = VectorItems(&s)[0]->shape.subshapes[0].fillStyles;
    ASSERT_NE(styles[0]->rampTexture, nullptr);
    std::vector<uint32_t> linear = Read(styles[0]->rampTexture);
    ASSERT_EQ(linear.size(), 256u);
    EXPECT_EQ(linear[0], 0xFF0000FFu);
    EXPECT_EQ(linear[128], mix(0xFF0000FFu, 0xFFFF0000u));
    EXPECT_EQ(linear[255], 0xFFFF0000u);
    std::vector<uint32_t> radial = Read(styles[1]->rampTexture);
    ASSERT_EQ(radial.size(), 64u * 64u);
    EXPECT_EQ(radial[31 * 64 + 31], 0xFF0000FFu);
    EXPECT_EQ(radial[0], 0xFFFF0000u);
    EXPECT_EQ(radial[63 * 64 + 63], 0xFFFF0000u);
}

TEST(VectorColour, TransformAndFringe) {
    const int32_t m[4] = {256, 256, 256, 128}, a[4] = {0, 10, 0, 0};
    uint32_t c = VectorColour_Transform(0x80FF4020u, m, a);
    EXPECT_EQ(c, 0x40FF4A20u);
    EXPECT_EQ(VectorColour_Fringe(c), 0x00FF4A20u);
    // Products are unsigned, sums clamp.
    const int32_t big[4] = {512, 256, -256, 256}, neg[4] = {0, -300, 0, 0};
    EXPECT_EQ(VectorColour_Transform(0xFF80FFFFu, big, neg), 0xFFFF00FFu);
}

TEST_F(VectorDataTest, CountsAndExpandedVertices) {
    CSprite s;
    VectorMovieDesc movie = OneShapeMovie(9);
    movie.items[0].shape.subshapes[0].meshes[0] = FanMesh(0);
    ASSERT_TRUE(Load(s, WriteVectorMovie(movie)));
    VectorShape& shape = VectorItems(&s)[0]->shape;
    EXPECT_EQ(shape.fullVertexCount, 30);
    EXPECT_EQ(shape.triangleVertexCount, 12);
    EXPECT_EQ(shape.textureFill, 0);
    const int32_t m[4] = {256, 256, 256, 256}, a[4] = {0, 0, 0, 0};
    for (bool fringes : {true, false})
        for (bool textured : {false, true}) {
            VertexBufferGPU* buffer = nullptr;
            int32_t count = fringes ? shape.fullVertexCount : shape.triangleVertexCount;
            ASSERT_TRUE(VectorShape_BuildVertexBuffer(&buffer, count, &shape, 1.0f, fringes, textured, m, a, 0, 0));
            EXPECT_EQ(buffer->stride, textured ? 24 : 16);
            EXPECT_EQ(buffer->byteSize / buffer->stride, fringes ? 30 : 12);
            VertexBuffer_ReleaseGPU(buffer);
            MemoryManager_Free(buffer);
        }
    EXPECT_FALSE(VectorShape_CountVertices(nullptr));
}

TEST_F(VectorDataTest, FrameLists) {
    VectorFrameListDesc list;
    list.version = 3;
    list.shapes = {SolidShape(0xFF00FF00u)};
    list.shapes[0].xmin = -10.5f;
    CSprite one;
    ASSERT_TRUE(LoadList(one, WriteVectorFrameList(list), 3));
    EXPECT_EQ(one.type, SPRITE_VECTOR_FRAMES);
    EXPECT_EQ(one.frameCount, 1);
    EXPECT_EQ(one.vectorFrameCount, 1);
    EXPECT_EQ(one.vectorFrameMap[0], 0);
    // Frame lists always carry ten counts.
    EXPECT_EQ(FirstMesh(*VectorFrameShapes(&one)[0]).lineEdgeCount, 1u);
    EXPECT_EQ(one.width, 110);
    EXPECT_EQ(one.height, 100);
    EXPECT_EQ(one.cullRadius, 142);  // ceil(sqrt(100^2 + 100^2)) = ceil(141.42)

    list.version = 4;
    list.shapes.push_back(SolidShape(0xFFFF0000u));
    list.shapes[1].xmax = 300;
    list.frameMap = {1, 0, 1};
    CSprite three;
    ASSERT_TRUE(LoadList(three, WriteVectorFrameList(list), 4));
    EXPECT_EQ(three.frameCount, 3);
    EXPECT_EQ(three.vectorFrameCount, 2);
    EXPECT_EQ(std::vector<int32_t>(three.vectorFrameMap, three.vectorFrameMap + 3), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(three.width, 300);
    EXPECT_FLOAT_EQ(three.bboxLeft, -10.5f);
    EXPECT_FLOAT_EQ(three.bboxRight, 300.0f);
}

// Every cut and every damaged index fails the load; nothing is read past the payload.
TEST_F(VectorDataTest, DamagedPayloadsFail) {
    VectorMovieDesc movie = OneShapeMovie(9);
    VectorItemDesc bitmap;
    bitmap.kind = 2;
    bitmap.id = 9;
    bitmap.bitmap.kind = 6;
    bitmap.bitmap.width = 2;
    bitmap.bitmap.height = 1;
    bitmap.bitmap.pageItem = 0;
    movie.items.push_back(bitmap);
    movie.masks = {RunLengthMask(std::vector<uint8_t>(8, 1))};
    movie.maskWidth = movie.maskHeight = 1;
    std::vector<uint8_t> good = WriteVectorMovie(movie);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // A copy of exactly `cut` bytes, so that the sanitizer sees any read past it.
        std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
        CSprite s;
        EXPECT_FALSE(s.LoadVectorData(part.empty() ? nullptr : part.data(), uint32_t(cut), 1, 0, 0)) << cut;
        EXPECT_EQ(s.vectorItems, nullptr);
    }
    CSprite whole;
    EXPECT_TRUE(Load(whole, good, 1));
    EXPECT_FALSE(whole.LoadVectorData(nullptr, 0, 0, 0, 0));

    struct Case {
        const char* what;
        void (*damage)(VectorMovieDesc&);
    } cases[] = {
        {"triangle index past the vertices", [](VectorMovieDesc& m) { FirstMeshOf(m).triangles[4] = 5; }},
        {"edge index past the vertices", [](VectorMovieDesc& m) { FirstMeshOf(m).fillEdges[0] = 7; }},
        {"line index past the line vertices", [](VectorMovieDesc& m) { FirstMeshOf(m).lineTriangles[2] = 3; }},
        {"fill style past the styles", [](VectorMovieDesc& m) { FirstMeshOf(m).fillIndex = 1; }},
        {"line colour past the colours", [](VectorMovieDesc& m) { FirstMeshOf(m).lineIndex = 1; }},
        {"colours fewer than the indices", [](VectorMovieDesc& m) { FirstMeshOf(m).colours = {1, 2}; }},
        {"placement of no item", [](VectorMovieDesc& m) { m.frames[0].placements[0].item = 2; }},
        {"page item past the frames", [](VectorMovieDesc& m) { m.items[1].bitmap.pageItem = 1; }},
        {"gradient page item past the frames",
         [](VectorMovieDesc& m) {
             VectorFillDesc g;
             g.kind = 2;
             g.pageItem = 3;
             m.items[0].shape.subshapes[0].fills.push_back(g);
         }},
    };
    for (const Case& c : cases) {
        VectorMovieDesc damaged = movie;
        c.damage(damaged);
        CSprite s;
        EXPECT_FALSE(Load(s, WriteVectorMovie(damaged), 1)) << c.what;
    }
    // Counts far beyond the payload are refused before anything is made.
    std::vector<uint8_t> huge = good;
    uint32_t items = 0x7FFFFFFF;
    std::memcpy(huge.data() + 8 + 0, &items, 4);
    CSprite s;
    EXPECT_FALSE(Load(s, huge, 1));

    // Bitmap blocks must hold what their kind and size need (version 7 carries pixels).
    VectorMovieDesc pixels = OneShapeMovie(7);
    bitmap.bitmap.block1 = {1, 2, 3, 4};  // one pixel of the two
    pixels.items.push_back(bitmap);
    CSprite short1;
    EXPECT_FALSE(Load(short1, WriteVectorMovie(pixels)));

    // Frame lists: a frame naming no shape, and every cut.
    VectorFrameListDesc list;
    list.shapes = {SolidShape(1)};
    list.frameMap = {0, 1};
    CSprite bad;
    EXPECT_FALSE(LoadList(bad, WriteVectorFrameList(list), 4));
    list.frameMap = {0};
    std::vector<uint8_t> listBytes = WriteVectorFrameList(list);
    for (size_t cut = 0; cut < listBytes.size(); ++cut) {
        std::vector<uint8_t> part(listBytes.begin(), listBytes.begin() + long(cut));
        CSprite t;
        EXPECT_FALSE(t.LoadFrameListData(part.data(), uint32_t(cut), 0, 0, 0, 4)) << cut;
    }
}

TEST_F(VectorDataTest, EmbeddedBitmapsOfEveryPixelKind) {
    auto decode = [](int32_t kind, int32_t w, int32_t h, const std::vector<uint8_t>& b1, const std::vector<uint8_t>& b2,
                     const std::vector<uint8_t>& b3, const std::vector<uint8_t>& tables = {}) {
        VectorBitmap bitmap{-1, nullptr, -1, 0, 0};
        CSprite::DecodeVectorBitmap(&bitmap, kind, w, h, int32_t(b1.size()), int32_t(b2.size()), int32_t(b3.size()),
                                    b1.empty() ? nullptr : b1.data(), b2.empty() ? nullptr : b2.data(),
                                    b3.empty() ? nullptr : b3.data(), tables.empty() ? nullptr : tables.data(),
                                    int32_t(tables.size()));
        return bitmap;
    };
    // Palette: rows padded to 4 bytes; entries stored 2, 1, 0, 3; an index past the palette
    // is transparent black.
    VectorBitmap palette = decode(5, 2, 2, {0, 1, 9, 9, 1, 7, 9, 9}, {}, {10, 20, 30, 40, 50, 60, 70, 80});
    ASSERT_NE(palette.texture, nullptr);
    EXPECT_EQ(Read(palette.texture), (std::vector<uint32_t>{0x280A141Eu, 0x50323C46u, 0x50323C46u, 0}));
    // Direct pixels, stored 2, 1, 0, 3.
    VectorBitmap direct = decode(9, 1, 1, {1, 2, 3, 4}, {}, {});
    EXPECT_EQ(Read(direct.texture), (std::vector<uint32_t>{0x04010203u}));
    // JPEG with a zlib alpha block longer than the image: the rest is ignored.
    std::vector<uint32_t> grey(4 * 2, 0xFF808080u);
    std::vector<uint8_t> jpeg = EncodeJpegImage(grey.data(), 4, 2, 100, false);
    std::vector<uint8_t> alpha(20);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 10);
    uLongf packedSize = compressBound(uLong(alpha.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, alpha.data(), uLong(alpha.size())), Z_OK);
    packed.resize(packedSize);
    VectorBitmap withAlpha = decode(2, 0, 0, jpeg, packed, {});
    ASSERT_NE(withAlpha.texture, nullptr);
    EXPECT_EQ(withAlpha.width, 4);
    EXPECT_EQ(withAlpha.height, 2);
    std::vector<uint32_t> read = Read(withAlpha.texture);
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i] >> 24, i * 10) << i;
    // Kind 0 joins the shared tables and block 1 (here the tables are the image's own start).
    size_t split = jpeg.size() / 2;
    VectorBitmap joined = decode(0, 0, 0, std::vector<uint8_t>(jpeg.begin() + long(split), jpeg.end()), {}, {},
                                 std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(split)));
    EXPECT_EQ(joined.width, 4);
    // PNG, and a broken image or an unknown kind leave the bitmap without texture.
    std::vector<uint32_t> red(3, 0xFF0000FFu);
    EXPECT_EQ(Read(decode(3, 0, 0, PngOf(red, 3, 1), {}, {}).texture), red);
    EXPECT_EQ(decode(1, 0, 0, {0xFF, 0xD8, 0xFF, 0}, {}, {}).textureId, -1);
    EXPECT_EQ(decode(10, 1, 1, {1, 2, 3, 4}, {}, {}).textureId, -1);
    for (VectorBitmap* b : {&palette, &direct, &withAlpha, &joined}) GR_Texture_Free(b->textureId);
}

// Vector sprites of the data file: type 1 with its page items, type 3, and a damaged payload.
TEST_F(VectorDataTest, DataFileVectorSprites) {
    datafile::Writer w;
    std::vector<datafile::Writer::PageItemEntry> entries(1);
    entries[0].sourceWidth = entries[0].boundingWidth = 4;
    entries[0].label = w.NewLabel();
    w.PageItems(entries);
    SpriteEntry movie;
    movie.name = "spr_movie";
    movie.version = 1;
    movie.type = 1;
    movie.bodyVersion = 9;
    movie.frames = {entries[0].label};
    movie.collisionKind = 0;
    VectorMovieDesc m = OneShapeMovie(9);
    m.frames.resize(5, m.frames[0]);
    movie.rawBody = WriteVectorMovie(m);
    SpriteEntry list;
    list.name = "spr_list";
    list.version = 1;
    list.type = 3;
    list.bodyVersion = 4;
    VectorFrameListDesc l;
    l.shapes = {SolidShape(1)};
    l.frameMap = {0, 0};
    list.rawBody = WriteVectorFrameList(l);
    datafile::WriteSprites(w, {movie, list});
    Use(w);
    ASSERT_TRUE(LoadTest::Load());
    const CSprite* a = Sprite_GetByIndex(0);
    EXPECT_EQ(a->type, SPRITE_VECTOR);
    EXPECT_EQ(a->frameCount, 5);
    ASSERT_NE(a->frames, nullptr);
    EXPECT_EQ(a->frames[0]->sourceWidth, 4);
    EXPECT_EQ(a->fromGameData, 1);
    const CSprite* b = Sprite_GetByIndex(1);
    EXPECT_EQ(b->type, SPRITE_VECTOR_FRAMES);
    EXPECT_EQ(b->frameCount, 2);

    // A frame map naming no shape fails the load, with a line saying so.
    l.frameMap = {0, 4};
    list.rawBody = WriteVectorFrameList(l);
    datafile::Writer w2;
    datafile::WriteSprites(w2, {list});
    Sprite_FreeTable();
    Use(w2);
    Log().clear();
    EXPECT_FALSE(LoadTest::Load());
    EXPECT_TRUE(Logged("SPRT: sprite spr_list: the vector data is damaged")) << Log();
}

// A ".vxs" file added at run time takes the given origin, the timeline's box and its masks,
// and collides by them; a damaged file gives -1.
TEST_F(VectorDataTest, VectorFileWithMasksCollidesByThem) {
    VectorMovieDesc movie = OneShapeMovie(9);
    movie.bounds = {0, 160, 0, 160};  // 8 x 8 pixels
    movie.maskWidth = movie.maskHeight = 8;
    // The left half of each row set (a 9 x 9 box: rows of two bytes).
    std::vector<uint8_t> bits;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) bits.push_back(x < 4 ? 1 : 0);
    movie.masks = {RunLengthMask(bits)};
    WriteFile("ship.vxs", WriteVectorMovie(movie));
    int32_t index = Sprite_Add("ship.vxs", 1, true, false, false, 2, 3);
    ASSERT_GE(index, 0);
    CSprite* s = Sprite_GetByIndex(index);
    EXPECT_EQ(s->type, SPRITE_VECTOR);
    EXPECT_EQ(s->xOrigin, 2);
    EXPECT_EQ(s->yOrigin, 3);
    EXPECT_EQ(s->collisionKind, SPRITE_COLLISION_PRECISE);
    EXPECT_EQ(s->maskCount, 1);
    EXPECT_EQ(s->width, 8);
    EXPECT_FLOAT_EQ(s->bboxRight, 8.0f);
    // Instance at (100, 100): frame pixel (1, 4) is solid, (6, 4) is not.
    EXPECT_TRUE(s->PreciseCollidePoint(0, 100, 100, 1, 1, 0, 99.5f, 101.5f));
    EXPECT_FALSE(s->PreciseCollidePoint(0, 100, 100, 1, 1, 0, 104.5f, 101.5f));

    std::vector<uint8_t> cut = WriteVectorMovie(movie);
    cut.resize(cut.size() - 6);
    WriteFile("broken.vxs", cut);
    EXPECT_EQ(Sprite_Add("broken.vxs", 1, true, false, false, 0, 0), -1);
}

} // namespace
