// Vector sprites drawn on the CPU device and compared byte for byte with PNGs (KW_UPDATE_GOLDENS=1
// rewrites them): a type-1 frame with a clip layer, every fill kind, fringes on and off at two
// scales, a type-3 frame, each through the cache and with the cache off; the same under a game
// shader (the textured path). Also the cache itself: keys, scales, tints, budget, ageing and its
// built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Sprite/Sprite_VectorCache.h"
#include "datafile/DataFileWriter.h"
#include "datafile/SdfShaders.h"
#include "datafile/ShaderBlob.h"
#include "datafile/ShaderWriter.h"
#include "datafile/VectorWriter.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

using namespace datafile;

// A fan around the centre of an n-gon of radius r about (cx, cy), fringed along its rim with
// unit outward offsets.
VectorMeshDesc Polygon(int n, float cx, float cy, float r, int32_t fill, float turn = 0) {
    VectorMeshDesc m;
    m.fillIndex = fill;
    m.vertices = {cx, cy};
    m.fillOffsets = {0, 0};
    for (int i = 0; i < n; ++i) {
        float a = turn + 6.2831853f * float(i) / float(n);
        m.vertices.push_back(cx + r * std::cos(a));
        m.vertices.push_back(cy + r * std::sin(a));
        m.fillOffsets.push_back(std::cos(a) * 1.41421356f);
        m.fillOffsets.push_back(std::sin(a) * 1.41421356f);
    }
    for (int i = 0; i < n; ++i) {
        uint16_t a = uint16_t(1 + i), b = uint16_t(1 + (i + 1) % n);
        m.triangles.insert(m.triangles.end(), {0, a, b});
        m.fillEdges.insert(m.fillEdges.end(), {a, b});
    }
    return m;
}

VectorShapeDesc ShapeOf(VectorFillDesc fill, VectorMeshDesc mesh) {
    VectorShapeDesc s;
    s.xmax = s.ymax = 400;
    VectorSubshapeDesc sub;
    sub.fills = {fill};
    sub.meshes = {mesh};
    s.subshapes = {sub};
    return s;
}

VectorFillDesc Solid(uint32_t c) {
    VectorFillDesc f;
    f.colour = c;
    return f;
}

// A 400-twip square (20 pixels) as a diamond-free four-gon.
VectorMeshDesc Square() { return Polygon(4, 200, 200, 282.842712f, 0, 0.78539816f); }

VectorItemDesc ShapeItem(int32_t id, VectorShapeDesc shape) {
    VectorItemDesc i;
    i.id = id;
    i.shape = std::move(shape);
    return i;
}

VectorPlacementDesc At(int32_t item, int32_t depth, float x, float y, int32_t clipDepth = 0) {
    VectorPlacementDesc p;
    p.item = item;
    p.depth = depth;
    p.clipDepth = clipDepth;
    p.matrix = {1, 0, x * 20, 0, 1, y * 20};
    return p;
}

// Five frames; the last shows a clip layer (a square at depth 1 clipping depths 2 and 3) with a
// disc inside it, a bar at depth 4 across it, and the four fills.
std::vector<uint8_t> Movie() {
    VectorMovieDesc m;
    m.dataVersion = 7;
    VectorFillDesc linear;
    linear.kind = 2;
    linear.gradientKind = 0;
    linear.matrix = {81.92f, 0, -16384, 0, 81.92f, -16384};
    linear.stops = {{0, 0xFF2040F0u}, {128, 0xFF40F0F0u}, {255, 0xFFF04020u}};
    VectorFillDesc radial = linear;
    radial.gradientKind = 1;
    radial.stops = {{0, 0xFFFFFFFFu}, {255, 0x0080FF80u}};
    VectorFillDesc bitmapFill;
    bitmapFill.kind = 3;
    bitmapFill.bitmapId = 50;
    bitmapFill.matrix = {0.02f, 0, 0, 0, 0.02f, 0};
    VectorItemDesc bitmap;
    bitmap.kind = 2;
    bitmap.id = 50;
    bitmap.bitmap.kind = 6;
    bitmap.bitmap.width = bitmap.bitmap.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool dark = (x + y) & 1;
            // Stored 2, 1, 0, 3 (blue, green, red, alpha).
            bitmap.bitmap.block1.insert(bitmap.bitmap.block1.end(),
                                        {uint8_t(dark ? 120 : 30), uint8_t(dark ? 30 : 200), uint8_t(dark ? 30 : 240), 255});
        }
    VectorShapeDesc bar = ShapeOf(Solid(0xFF30C030u), Polygon(4, 200, 200, 282.842712f, 0, 0.78539816f));
    bar.subshapes[0].meshes[0].vertices = {200, 200, 0, 150, 560, 150, 560, 250, 0, 250};
    m.items = {ShapeItem(1, ShapeOf(Solid(0xFF4040E0u), Square())),
               ShapeItem(2, ShapeOf(Solid(0xFFE08020u), Polygon(16, 200, 200, 260, 0))),
               ShapeItem(3, bar),
               ShapeItem(4, ShapeOf(linear, Square())),
               ShapeItem(5, ShapeOf(radial, Square())),
               bitmap,
               ShapeItem(6, ShapeOf(bitmapFill, Square()))};
    m.bounds = {0, 3000, 0, 600};
    VectorFrameDesc empty;
    VectorFrameDesc last;
    last.placements = {At(0, 1, 0, 0, 3), At(1, 2, 8, 8), At(2, 4, 0, 0),
                       At(3, 5, 40, 0), At(4, 6, 64, 0), At(6, 7, 88, 0)};
    // The second disc is outside the clip square: only the part inside shows.
    last.placements.insert(last.placements.begin() + 2, At(1, 3, -8, -8));
    m.frames = {empty, empty, empty, empty, last};
    return WriteVectorMovie(m);
}

// A type-3 list of two frames: a ring of vertex-coloured gradient triangles with an outline.
std::vector<uint8_t> FrameList() {
    VectorFrameListDesc l;
    VectorFillDesc g;
    g.kind = 2;
    VectorMeshDesc mesh = Polygon(6, 10, 10, 9, 0);
    mesh.colours = {0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u};
    mesh.lineIndex = 0;
    mesh.lineVertices = {0, 0, 20, 0, 20, 1.5f, 0, 1.5f};
    mesh.lineTriangles = {0, 1, 2, 0, 2, 3};
    mesh.lineEdges = {2, 3};
    mesh.lineOffsets = {0, 0, 0, 0, 0, 1, 0, 1};
    VectorShapeDesc s = ShapeOf(g, mesh);
    s.xmax = s.ymax = 20;
    s.subshapes[0].lineColours = {0xFF202020u};
    l.shapes = {s};
    l.frameMap = {0, 0};
    return WriteVectorFrameList(l);
}

class VectorGolden : public GoldenScene {
protected:
    int32_t pageTexture = -1;

    void SetUp() override {
        GoldenScene::SetUp();
        VectorSpriteCache_Reset();
        g_TotalFrames = 100;
    }
    void TearDown() override {
        Sprite_FreeTable();
        VectorSpriteCache_Reset();
        g_SwfAAEnabled = g_SvgAAEnabled = false;
        GoldenScene::TearDown();
    }
    // A run-time vector sprite from payload bytes, with one page item whose top-left texel is the
    // colour solid fills sample under a shader.
    CSprite* Add(const char* name, const std::vector<uint8_t>& payload, bool list, int32_t ox, int32_t oy) {
        CSprite* s = Sprite_GetByIndex(Sprite_AddEmpty(name));
        bool loaded = list ? s->LoadFrameListData(payload.data(), uint32_t(payload.size()), 0, ox, oy, 4)
                           : s->LoadVectorData(payload.data(), uint32_t(payload.size()), 0, ox, oy);
        EXPECT_TRUE(loaded);
        if (pageTexture < 0) {
            std::vector<uint32_t> page(16, 0xFFFFFFFFu);
            page[5] = 0xFF80FFFFu;  // the texel at (1, 1)
            pageTexture = GR_Texture_CreateFromPixels(4, 4, page.data(), 64, eSurfaceFormat_RGBA8, 0);
        }
        s->ownsFrames = 1;
        s->ownedFrameCount = 1;
        s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        s->frames[0] = TexturePageItem_Make();
        *s->frames[0] = {1, 1, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(pageTexture)};
        return s;
    }
    void Clear() {
        const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
        m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    }
    // The scene: the movie's frame -1 (its fifth) with fringes off and on at scale 1, turned and
    // halved with fringes, tinted at half alpha; then the frame list twice.
    void Scene() {
        Clear();
        CSprite* movie = Add("spr_movie", Movie(), false, 0, 0);
        CSprite* list = Add("spr_list", FrameList(), true, 10, 10);
        g_SwfAAEnabled = false;
        SpriteDraw(movie, -1, 6, 6, 1, 1, 0, 0xFFFFFF, 1);
        g_SwfAAEnabled = true;
        SpriteDraw(movie, -1, 6, 36, 1, 1, 0, 0xFFFFFF, 1);
        SpriteDraw(movie, -1, 12, 70, 0.5f, 0.5f, 12, 0xFFFFFF, 1);
        SpriteDraw(movie, -1, 80, 70, 0.75f, 0.75f, 0, 0x80FFFF, 0.5f);
        g_SvgAAEnabled = false;
        SpriteDraw(list, 1, 20, 110, 1, 1, 0, 0xFFFFFF, 1);
        g_SvgAAEnabled = true;
        SpriteDraw(list, 0, 60, 110, 2, 2, 30, 0xFFFFFF, 1);
        // The clip walk leaves the states as it found them.
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILENABLE), 0u);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE), 15u);
    }
};

TEST_F(VectorGolden, FramesThroughTheCacheAndImmediately) {
    Target(160, 132, eSurfaceFormat_RGBA8, true);
    uint32_t colourWrite = g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE);
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 15);
    Scene();
    EXPECT_GT(g_VectorCacheEntryCount, 0);
    ExpectFrame("vector_cached");
    Sprite_FreeTable();
    EXPECT_EQ(g_VectorCacheUsed, 0) << "freeing the sprites frees their entries";
    EXPECT_EQ(g_VectorCacheOldest, nullptr);
    VectorSpriteCache_SetLimit(0);
    Scene();
    EXPECT_EQ(g_VectorCacheEntryCount, 0);
    ExpectFrame("vector_immediate");
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, colourWrite);
}

// The scene under a game shader that gives the sampled texel times the vertex colour: solid
// fills take the page item's top-left texel (a pale yellow), and texture fills their ramp or
// bitmap, on both paths.
class VectorShaderGolden : public VectorGolden {
protected:
    std::vector<uint8_t> image;

    void SetUp() override {
        VectorGolden::SetUp();
        datafile::ShaderBlobSpec pixel;
        pixel.samplers = {{"kw_BaseTexture", 0}};
        std::vector<uint8_t> block;
        std::string error;
        ASSERT_TRUE(datafile::BuildShaderBlob(pixel, "ps\nsample r0, v1.xy, t0, s0\nmul o0, r0, v0\n", &block, &error))
            << error;
        datafile::ShaderEntry entry;
        entry.name = "shd_textured";
        entry.type = 0;
        entry.vertexBlock = datafile::BatchVertexBlock();
        entry.pixelBlock = block;
        entry.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
        datafile::Writer w;
        datafile::WriteShaders(w, {entry});
        image = w.Build();
        GameData_SetImage(image.data(), uint32_t(image.size()));
        // The chunk's payload follows its 8-byte header; chunks start after the container's.
        for (size_t at = 8; at + 8 <= image.size(); at += 8 + Word(at + 4)) {
            if (std::memcmp(image.data() + at, "SHDR", 4) == 0) {
                ASSERT_TRUE(Shader_LoadChunk(image.data() + at + 8, Word(at + 4), image.data()));
            }
        }
        ASSERT_NE(Shader_Get(0), nullptr);
    }
    void TearDown() override {
        Shader_SetPending(nullptr);
        Shader_Apply();
        Shader_FreeAll();
        CompiledShaders_FreeAll();
        GameData_SetImage(nullptr, 0);
        VectorGolden::TearDown();
    }
    uint32_t Word(size_t at) const {
        return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
    }
};

TEST_F(VectorShaderGolden, FramesThroughTheCacheAndImmediately) {
    Target(160, 132, eSurfaceFormat_RGBA8, true);
    uint32_t colourWrite = g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE);
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 15);
    Shader_SetPending(Shader_Get(0));
    Shader_Apply();
    ASSERT_EQ(g_CurrentShader, Shader_Get(0));
    Scene();
    EXPECT_GT(g_VectorCacheEntryCount, 0);
    ExpectFrame("vector_shader_cached");
    Sprite_FreeTable();
    VectorSpriteCache_SetLimit(0);
    Scene();
    EXPECT_EQ(g_VectorCacheEntryCount, 0);
    ExpectFrame("vector_shader_immediate");
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, colourWrite);
}

// ---- The cache ---------------------------------------------------------------------------------

class VectorCache : public VectorGolden {
protected:
    CSprite* sprite = nullptr;
    VectorShape* shape = nullptr;
    void SetUp() override {
        VectorGolden::SetUp();
        Target(32, 32, eSurfaceFormat_RGBA8, true);
        sprite = Add("spr_list", FrameList(), true, 0, 0);
        shape = VectorFrameShapes(sprite)[0];
    }
    // One draw of the shape with the colour word and fringe width given.
    int32_t Draw(uint32_t colour, float w, bool fringes, float x = 0, bool textured = false) {
        float m[16], b[16];
        Matrix_Identity(m);
        Matrix_Identity(b);
        m[12] = x;
        const int32_t mult[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
        return VectorShape_Draw(sprite, shape, m, w, fringes, textured, b, colour, mult, add, nullptr, 0, 0);
    }
    int32_t Tints() const { return shape->tintMap ? shape->tintMap->Count() : 0; }
    static double Get(const char* name) {
        RValue r = CallWithReals(name, {});
        return RValue_AsReal(&r);
    }
};

TEST_F(VectorCache, EntriesByScaleAndTintsByColour) {
    EXPECT_EQ(Draw(0xFFFFFFFFu, 0.9f, true), 6 + 2 * 6 + 2 + 2 * 1);
    EXPECT_EQ(g_VectorCacheEntryCount, 1);
    // 0.72 <= 1.0 <= 1.125: the entry built at 0.9 serves.
    Draw(0xFFFFFFFFu, 1.0f, true);
    EXPECT_EQ(g_VectorCacheEntryCount, 1);
    Draw(0xFFFFFFFFu, 1.2f, true);
    EXPECT_EQ(g_VectorCacheEntryCount, 2);
    // Without fringes only entries of scale 0 match, whatever the width.
    Draw(0xFFFFFFFFu, 1.0f, false);
    Draw(0xFFFFFFFFu, 7.0f, false, 5);
    EXPECT_EQ(g_VectorCacheEntryCount, 3);
    EXPECT_EQ(Tints(), 1);
    // Another alpha is another tint; the same colour elsewhere reuses tint and entry.
    Draw(0x7FFFFFFFu, 1.0f, false);
    EXPECT_EQ(Tints(), 2);
    Draw(0x7FFFFFFFu, 1.0f, false, 9);
    EXPECT_EQ(g_VectorCacheEntryCount, 4);
    // A textured draw of the same colour does not take the coloured vertices.
    Draw(0x7FFFFFFFu, 1.0f, false, 0, true);
    EXPECT_EQ(Tints(), 3);
    // Each entry is charged its vertex bytes and 72.
    int32_t full = shape->fullVertexCount, tri = shape->triangleVertexCount;
    EXPECT_EQ(g_VectorCacheUsed, 2 * (full * 16 + 72) + 2 * (tri * 16 + 72) + tri * 24 + 72);
    EXPECT_EQ(Get("vector_sprite_cache_get_used"), g_VectorCacheUsed);
    EXPECT_EQ(Get("vector_sprite_cache_get_max_used"), g_VectorCacheUsed);
}

TEST_F(VectorCache, TextureFillsAndAZeroBudgetDrawImmediately) {
    CSprite* movie = Add("spr_movie", Movie(), false, 0, 0);
    VectorShape* linear = &VectorItems(movie)[3]->shape;
    EXPECT_EQ(linear->textureFill, 1);
    float m[16];
    Matrix_Identity(m);
    const int32_t mult[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
    EXPECT_GT(VectorShape_Draw(movie, linear, m, 1, true, false, m, 0xFFFFFFFFu, mult, add, nullptr, 0, 0), 0);
    EXPECT_EQ(linear->tintMap, nullptr);
    EXPECT_EQ(g_VectorCacheEntryCount, 0);
    CallWithReals("vector_sprite_cache_limit", {0});
    EXPECT_EQ(Draw(0xFFFFFFFFu, 1, true), 6 + 2 * 6 + 2 + 2 * 1);
    EXPECT_EQ(Get("vector_sprite_cache_get_used"), 0);
    EXPECT_EQ(Get("vector_sprite_cache_get_limit"), 0);
}

TEST_F(VectorCache, SettingsBuiltins) {
    struct Case {
        double given, stored;
    } fractions[] = {{2, 1}, {-1, 0}, {0.25, 0.25}};
    for (const Case& c : fractions) {
        CallWithReals("vector_sprite_cache_prune_fraction", {c.given});
        EXPECT_FLOAT_EQ(float(Get("vector_sprite_cache_get_prune_fraction")), float(c.stored)) << c.given;
    }
    CallWithReals("vector_sprite_cache_prune_age", {90});
    EXPECT_EQ(Get("vector_sprite_cache_get_prune_age"), 90);
    EXPECT_EQ(Get("vector_sprite_cache_get_limit"), 33554432);
    EXPECT_EQ(Get("vector_sprite_cache_get_oldest_entry_age"), -1);
    Draw(0xFFFFFFFFu, 1, false);
    g_TotalFrames += 5;
    EXPECT_EQ(Get("vector_sprite_cache_get_oldest_entry_age"), 5);
    EXPECT_EQ(VectorSpriteCache_GetOldestAge(), 5);
}

TEST_F(VectorCache, LoweringTheBudget) {
    Draw(0xFF0000FFu, 1, false);  // frame 100
    g_TotalFrames = 110;
    Draw(0xFF00FF00u, 1, false);
    Draw(0xFFFF0000u, 1, false);  // frame 110, both in use
    int32_t entry = shape->triangleVertexCount * 16 + 72;
    ASSERT_EQ(g_VectorCacheUsed, 3 * entry);
    // The same budget again keeps the highest use.
    VectorSpriteCache_SetLimit(g_VectorCacheLimit);
    EXPECT_EQ(g_VectorCacheMaxUsed, 3 * entry);
    // Below use: the old entry goes; the two drawn this frame are detached and stay charged.
    VectorSpriteCache_SetLimit(entry / 2);
    EXPECT_EQ(g_VectorCacheMaxUsed, 0);
    EXPECT_EQ(g_VectorCacheEntryCount, 2);
    EXPECT_EQ(g_VectorCacheUsed, 2 * entry);
    EXPECT_EQ(Tints(), 0) << "detached entries leave no tint behind";
    // Drawn again, the shape misses: it cannot make room, so it draws immediately.
    Draw(0xFF00FF00u, 1, false);
    EXPECT_EQ(g_VectorCacheEntryCount, 2);
    // Three frames on, the per-frame update frees the excess.
    g_TotalFrames = 113;
    VectorSpriteCache_Update();
    EXPECT_EQ(g_VectorCacheEntryCount, 0);
    EXPECT_EQ(g_VectorCacheUsed, 0);
    EXPECT_EQ(g_VectorCacheOldest, nullptr);
    EXPECT_EQ(g_VectorCacheNewest, nullptr);
}

TEST_F(VectorCache, AgePruningSpreadsOverFrames) {
    int32_t entry = shape->triangleVertexCount * 16 + 72;
    for (uint32_t c = 0; c < 4; ++c) Draw(0xFF000000u | c, 1, false);
    ASSERT_EQ(g_VectorCacheEntryCount, 4);
    g_VectorCachePruneAge = 10;
    // A budget of one entry a frame.
    g_VectorCachePruneFraction = float(entry) / float(g_VectorCacheLimit);
    g_TotalFrames = 105;
    VectorSpriteCache_Update();
    EXPECT_EQ(g_VectorCacheEntryCount, 4) << "not old enough";
    g_TotalFrames = 110;
    VectorSpriteCache_Update();
    EXPECT_EQ(g_VectorCacheEntryCount, 3);
    Draw(0xFF000003u, 1, false);  // the newest is used again
    for (int64_t f = 111; f < 115; ++f) {
        g_TotalFrames = f;
        VectorSpriteCache_Update();
    }
    EXPECT_EQ(g_VectorCacheEntryCount, 1);
    EXPECT_EQ(VectorSpriteCache_GetOldestAge(), 4);
}

} // namespace
