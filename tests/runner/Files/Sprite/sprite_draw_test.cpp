// Sprite and nine-slice drawing read back as vertices from the batch (no device: the batch is
// read before it would be drawn).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics3D.h"
#include "Files/Function/Function_Graphics_Sprite.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Run/RunFixture.h"
#include "tests/common/TestSprites.h"
#include "runner/BuiltinCall.h"

namespace {

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

class SpriteDrawTest : public RunTest {
protected:
    int32_t page = -1; // 64 x 32: four 16 x 16 frames side by side, then a 32 x 32 frame below... in x
    std::vector<TexturePageItem> items;
    CSprite* sprite = nullptr;

    void SetUp() override {
        RunTest::SetUp();
        std::vector<uint32_t> px(64 * 32, 0xFFFFFFFFu);
        page = GR_Texture_CreateFromPixels(64, 32, px.data(), 64 * 32 * 4, eSurfaceFormat_RGBA8, 0);
        items.resize(4);
        for (int f = 0; f < 4; ++f)
            items[f] = {static_cast<uint16_t>(16 * f), 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)};
        sprite = Sprite_GetByIndex(Sprite_AddEmpty("spr_test"));
        UseFrames(4, 16, 16);
        GR_Batch_Flush();
        g_SpriteCullOff = 0;
    }
    void TearDown() override {
        GR_Batch_Flush();
        // The items are the test's; the sprite owns only the pointer array.
        Sprite_FreeTable();
        MemoryManager_Free(g_Batch.vertexBlock);
        g_Batch = {};
        g_DrawAlpha = 255;
        GR_Texture_FreeAll();
        RunTest::TearDown();
    }
    void UseFrames(int32_t count, int32_t w, int32_t h) {
        MemoryManager_Free(sprite->frames);
        sprite->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*) * 4, __FILE__, __LINE__, true));
        for (int f = 0; f < count; ++f) sprite->frames[f] = &items[static_cast<size_t>(f)];
        sprite->frameCount = count;
        sprite->width = w;
        sprite->height = h;
        sprite->ComputeCullRadius();
    }
    // Reservations made so far: one per quad or nine-slice draw (the batch may flush between).
    // A 640 x 480 view of the room from (0, 0), as the camera sets it (sprite culling stays on).
    static void UseView640() {
        float view[16], projection[16];
        const float eye[3] = {320, 240, -16000}, at[3] = {320, 240, 0}, up[3] = {0, -1, 0};
        Matrix_BuildLookAt(view, eye, at, up);
        Matrix_BuildOrtho(projection, 640, 480, 1, 32000);
        GR_SetMatrix(MATRIX_VIEW, view);
        GR_SetMatrix(MATRIX_PROJECTION, projection);
        GR_Batch_Flush();
    }
    static int32_t Queued() { return g_Batch.reserveCount; }
    static const Vertex* Last(int32_t n) {
        return reinterpret_cast<const Vertex*>(g_Batch.vertexBlock) + (g_Batch.vertexCount - n);
    }
    // The frame the last quad shows, from its first u.
    static int32_t LastFrame() { return static_cast<int32_t>(std::lround(Last(6)[0].u * 64 / 16)); }
    static void Extent(int32_t n, float* l, float* t, float* r, float* b) {
        const Vertex* v = Last(n);
        *l = *t = 1e9f;
        *r = *b = -1e9f;
        for (int i = 0; i < n; ++i) {
            *l = std::min(*l, v[i].x), *r = std::max(*r, v[i].x);
            *t = std::min(*t, v[i].y), *b = std::max(*b, v[i].y);
        }
    }
};

TEST_F(SpriteDrawTest, FrameChoice) {
    SpriteDraw(sprite, -1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(LastFrame(), 3) << "SpriteDraw floors";
    SpriteDraw(sprite, 5.7f, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(LastFrame(), 1);
    SpriteDrawSimple(sprite, -1, 0, 0);
    EXPECT_EQ(LastFrame(), 3);
    CInstance* inst = new CInstance(10, 10, 100001, -1, false);
    inst->image_index = -0.5f;
    sprite->DrawSimpleForInstance(inst);
    EXPECT_EQ(LastFrame(), 0) << "the simple instance path truncates";
    sprite->DrawForInstance(inst);
    EXPECT_EQ(LastFrame(), 3);
    inst->image_index = -1;
    sprite->DrawForInstance(inst);
    EXPECT_EQ(LastFrame(), 3);
    delete inst;
}

TEST_F(SpriteDrawTest, RotationThresholdAndTrimmedExtents) {
    struct Case {
        float angle;
        bool rotated;
    } cases[] = {{0.05f, false}, {0.06f, true}, {-0.05f, false}};
    for (const Case& c : cases) {
        SpriteDraw(sprite, 0, 100, 100, 1, 1, c.angle, 0xFFFFFF, 1);
        EXPECT_EQ(Last(6)[1].y != 100.0f, c.rotated) << c.angle; // the top-right corner
    }
    // Trimmed to 10 x 12 at (3, 5) in a 16 x 16 frame, origin (8, 8), scale 2.
    items[0].targetX = 3, items[0].targetY = 5, items[0].targetWidth = 10, items[0].targetHeight = 12;
    sprite->xOrigin = sprite->yOrigin = 8;
    SpriteDraw(sprite, 0, 100, 100, 2, 2, 0, 0xFFFFFF, 1);
    float l, t, r, b;
    Extent(6, &l, &t, &r, &b);
    EXPECT_EQ(l, 90);
    EXPECT_EQ(r, 110);
    EXPECT_EQ(t, 94);
    EXPECT_EQ(b, 118);
}

TEST_F(SpriteDrawTest, AlphaBytes) {
    struct Case {
        float alpha;
        uint32_t byte;
    } cases[] = {{0.999f, 254}, {1.5f, 255}, {-0.2f, 0}, {0.5f, 127}};
    for (const Case& c : cases) {
        SpriteDraw(sprite, 0, 0, 0, 1, 1, 0, 0x123456, c.alpha);
        EXPECT_EQ(Last(6)[0].colour, c.byte << 24 | 0x123456u) << c.alpha;
    }
    // The simple draw uses the draw alpha; nine-slice simple draws are opaque.
    g_DrawAlpha = 127;
    SpriteDrawSimple(sprite, 0, 0, 0);
    EXPECT_EQ(Last(6)[0].colour >> 24, 127u);
    sprite->nineSlice = new CNineSliceData();
    sprite->nineSlice->enabled = 1;
    SpriteDrawSimple(sprite, 0, 0, 0);
    EXPECT_EQ(Last(54)[0].colour >> 24, 255u);
}

TEST_F(SpriteDrawTest, CullingAndEmptyDraws) {
    UseView640();
    int32_t before = Queued();
    SpriteDraw(sprite, 0, -100, 240, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before) << "wholly outside the view";
    SpriteDraw(sprite, 0, -8, 240, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before + 1) << "the sphere still reaches in";
    g_SpriteCullOff = 1;
    SpriteDraw(sprite, 0, -100, 240, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before + 2);
    before = Queued();
    sprite->DrawStretched(0, 0, 0, 0, 10, 0xFFFFFF, 1);
    sprite->DrawStretched(0, 0, 0, 10, -1, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before);
}

// matrix_set of the view moves the volume sprites are culled against.
TEST_F(SpriteDrawTest, MatrixSetViewMovesTheCulling) {
    Graphics3D_RegisterBuiltins();
    float savedView[16], savedProjection[16];
    GR_GetMatrix(MATRIX_VIEW, savedView);
    GR_GetMatrix(MATRIX_PROJECTION, savedProjection);
    UseView640();
    int32_t before = Queued();
    SpriteDraw(sprite, 0, 1000, 240, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before) << "outside the first view";
    BuiltinCall lookAt, set;
    lookAt.Run("matrix_build_lookat", {Real(1000), Real(240), Real(-16000), Real(1000), Real(240), Real(0), Real(0),
                                       Real(-1), Real(0)});
    set.Run("matrix_set", {Real(0), lookAt.result});
    SpriteDraw(sprite, 0, 320, 240, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before) << "the first view's centre has left the new one";
    SpriteDraw(sprite, 0, 1000, 240, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before + 1);
    GR_SetMatrix(MATRIX_VIEW, savedView);
    GR_SetMatrix(MATRIX_PROJECTION, savedProjection);
    Function_FreeAll();
}

TEST_F(SpriteDrawTest, NineSliceRefusedByPartDraws) {
    sprite->nineSlice = new CNineSliceData();
    sprite->nineSlice->enabled = 1;
    EXPECT_EQ(ErrorFrom([&] { sprite->DrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1); }),
              "This function can't be used to draw sprites that have nine-slice drawing enabled");
    int32_t before = Queued();
    sprite->DrawStretched(0, 0, 0, 40, 20, 0xFFFFFF, 1);
    EXPECT_EQ(Queued(), before + 1) << "stretched draws go nine-sliced";
    EXPECT_EQ(g_Batch.vertexCount % 54, 0);
}

class NineSliceDrawTest : public SpriteDrawTest {
protected:
    void SetUp() override {
        SpriteDrawTest::SetUp();
        // One 32 x 32 frame covering the whole page's left half.
        items[0] = {0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(page)};
        UseFrames(1, 32, 32);
        sprite->nineSlice = new CNineSliceData();
        sprite->nineSlice->enabled = 1;
        sprite->nineSlice->left = sprite->nineSlice->top = sprite->nineSlice->right = sprite->nineSlice->bottom = 8;
    }
    // Distinct x (or y) values of the last n vertices, sorted.
    static std::vector<float> Columns(int32_t n, bool y = false) {
        std::vector<float> out;
        const Vertex* v = Last(n);
        for (int i = 0; i < n; ++i) out.push_back(y ? v[i].y : v[i].x);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
};

TEST_F(NineSliceDrawTest, StretchEdges) {
    struct Case {
        float width;
        std::vector<float> columns;
    } cases[] = {
        {100, {0, 8, 92, 100}},
        {12, {0, 8, 12}},  // the right region shows the first 4 pixels of the right border
        {5, {0, 5}},       // only the first 5 columns of the left border
        {-100, {-100, -92, -8, 0}},
    };
    for (const Case& c : cases) {
        sprite->DrawStretched(0, 0, 0, c.width, 40, 0xFFFFFF, 1);
        if (c.width < 0) sprite->nineSlice->Draw(0, 0, c.width, 40, 0, 0xFFFFFF, 1, 0, sprite, true);
        EXPECT_EQ(Columns(54), c.columns) << c.width;
    }
    sprite->DrawStretched(0, 0, 0, 100, 40, 0xFFFFFF, 1);
    EXPECT_EQ(Columns(54, true), (std::vector<float>{0, 8, 32, 40}));
    // Width 12: the right region's texture starts at the right border (u of 24 / 64).
    sprite->DrawStretched(0, 0, 0, 12, 40, 0xFFFFFF, 1);
    bool rightBorder = false;
    for (int i = 0; i < 54; ++i) rightBorder |= Last(54)[i].x == 8 && Last(54)[i].u == 24.0f / 64;
    EXPECT_TRUE(rightBorder);
}

TEST_F(NineSliceDrawTest, CentreTileModes) {
    // Source centre 16 wide (8..24), drawn 40 wide in a box of 56: copies at 8, 24, 40 (cut to 8).
    struct Case {
        int32_t mode;
        int32_t centreQuads;
    } cases[] = {{NINESLICE_REPEAT, 3}, {NINESLICE_MIRROR, 3}, {NINESLICE_BLANK, 1}, {NINESLICE_HIDE, 0}};
    for (const Case& c : cases) {
        sprite->nineSlice->tileModes[NINESLICE_CENTRE] = c.mode;
        sprite->nineSlice->changed = 1;
        sprite->nineSlice->BuildMesh(56, 32, 0, sprite);
        // Eight stretched regions besides the centre.
        EXPECT_EQ(sprite->nineSlice->vertexCount, (8 + c.centreQuads) * 6) << c.mode;
    }
    sprite->nineSlice->tileModes[NINESLICE_CENTRE] = NINESLICE_MIRROR;
    sprite->nineSlice->BuildMesh(56, 32, 0, sprite);
    // Centre copies are quads 4, 5, 6 (after the top row's three); the second is mirrored.
    const float* uv = sprite->nineSlice->texcoords;
    const float* xy = sprite->nineSlice->positions;
    auto quadU = [&](int q) { return uv[2 * (q * 6)]; };
    auto quadX = [&](int q) { return xy[2 * (q * 6)]; };
    EXPECT_EQ(quadX(4), 8);
    EXPECT_EQ(quadU(4), 8.0f / 64);
    EXPECT_EQ(quadX(5), 24);
    EXPECT_EQ(quadU(5), 24.0f / 64) << "mirrored: starts at the far edge";
    EXPECT_EQ(quadX(6), 40);
    EXPECT_EQ(xy[2 * (6 * 6 + 1)], 48) << "the last copy is cut to 8 pixels";
    EXPECT_EQ(uv[2 * (6 * 6 + 1)], 16.0f / 64);
    // Drawing the same size again uses the cache; a border change rebuilds it.
    sprite->DrawStretched(0, 0, 0, 56, 32, 0xFFFFFF, 1);
    int32_t count = sprite->nineSlice->vertexCount;
    EXPECT_EQ(Last(count)[0].x, 0);
    sprite->nineSlice->left = 0;
    sprite->nineSlice->changed = 1;
    sprite->DrawStretched(0, 0, 0, 56, 32, 0xFFFFFF, 1);
    EXPECT_EQ(sprite->nineSlice->changed, 0);
    EXPECT_NE(sprite->nineSlice->vertexCount, count);
}

} // namespace

namespace {

// Heap requests and pool blocks in use, as the memory manager counts them.
struct AllocationCounter {
    static int64_t& HeapRequests() {
        static int64_t n = 0;
        return n;
    }
    static int64_t PoolBlocks() {
        int64_t total = 0;
        for (size_t size : {8u, 16u, 24u, 32u, 48u, 64u, 96u, 128u, 192u, 256u, 384u, 512u, 16384u}) {
            uint32_t inUse = 0, freeCount = 0;
            if (MemoryManager_GetPoolCounts(size, &inUse, &freeCount)) total += inUse;
        }
        return total;
    }
    int64_t pools;
    AllocationCounter() : pools(PoolBlocks()) {
        HeapRequests() = 0;
        MemoryManager_SetHeapFailHook([](size_t) {
            ++HeapRequests();
            return false;
        });
    }
    ~AllocationCounter() { MemoryManager_SetHeapFailHook(nullptr); }
    int64_t Made() const { return HeapRequests() + (PoolBlocks() - pools); }
};

TEST_F(SpriteDrawTest, DrawsAndPreciseTestsAllocateNothing) {
    CInstance* inst = new CInstance(10, 10, 100001, -1, false);
    sprite->bboxRight = sprite->bboxBottom = 15;
    sprite->collisionKind = 1;
    std::vector<uint8_t> solid(256, 1);
    TestSprite_SetMasks(sprite, {solid});
    CollisionBox box{0, 0, 16, 16};
    // Warm-up: the batch reaches its size.
    for (int k = 0; k < 200; ++k) SpriteDraw(sprite, 0, 1, 1, 1, 1, 0, 0xFFFFFF, 1);
    GR_Batch_Flush();
    {
        // The counter sees a pool block and a heap block.
        AllocationCounter probe;
        void* small = MemoryManager_Alloc(40, __FILE__, __LINE__, false);
        void* large = MemoryManager_Alloc(100000, __FILE__, __LINE__, false);
        EXPECT_EQ(probe.Made(), 2);
        MemoryManager_Free(small);
        MemoryManager_Free(large);
    }
    AllocationCounter counter;
    bool hit = false;
    for (int k = 0; k < 100; ++k) {
        SpriteDraw(sprite, float(k), 1, 1, 1.5f, 1, 10, 0xFFFFFF, 0.5f);
        sprite->DrawSimpleForInstance(inst);
        hit |= sprite->PreciseCollideSprite(0, box, 0, 0, 1, 1, 0, sprite, 0, box, 8, 8, 1, 1, 30);
        hit |= sprite->PreciseCollideRect(0, box, 0, 0, 1, 1, 0, {2, 2, 5, 5});
        hit |= sprite->PreciseCollidePoint(0, 0, 0, 1, 1, 0, 3, 3);
    }
    EXPECT_TRUE(hit);
    EXPECT_EQ(counter.Made(), 0);
    delete inst;
}

} // namespace

namespace {

class SpriteBuiltinTest : public SpriteDrawTest {
protected:
    void SetUp() override {
        SpriteDrawTest::SetUp();
        Graphics_RegisterBuiltins();
        Function_Add("sphere_is_visible", F_sphere_is_visible, 4, false);
    }
    void TearDown() override {
        Function_FreeAll();
        SpriteDrawTest::TearDown();
    }
    static RValue Call(const char* name, std::vector<double> values, CInstance* self) {
        return CallWithReals(name, values, self);
    }
};

TEST_F(SpriteBuiltinTest, NegativeImageIndexAndSelf) {
    CInstance* inst = new CInstance(10, 10, 100001, -1, false);
    inst->image_index = 2;
    Call("draw_sprite", {double(sprite->index), -1, 0, 0}, inst);
    EXPECT_EQ(LastFrame(), 2) << "an instance's own frame";
    Call("draw_sprite", {double(sprite->index), -1, 0, 0}, nullptr);
    EXPECT_EQ(LastFrame(), 3) << "from no instance: the last frame";
    EXPECT_EQ(ErrorFrom([&] { Fast_draw_sprite(nullptr, sprite->index, -1, 0, 0); }),
              "draw_sprite() can only be called with a negative index from an instance\n");
    EXPECT_EQ(ErrorFrom([&] { Fast_draw_sprite(inst, 999, 0, 0, 0); }), "Unable to render sprite 999\n");
    EXPECT_EQ(ErrorFrom([&] { Call("draw_self", {}, nullptr); }), "draw_self() can only be called from an instance\n");
    // draw_self draws the instance's sprite from its own fields.
    inst->sprite_index = sprite->index;
    inst->image_xscale = 2;
    Call("draw_self", {}, inst);
    float l, t, r, b;
    Extent(6, &l, &t, &r, &b);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(LastFrame(), 2);
    Fast_draw_sprite_ext(inst, sprite->index, 1, 0, 0, 1, 1, 0, 0x7F123456, 1);
    EXPECT_EQ(Last(6)[0].colour, 0xFF123456u) << "only the colour's low 24 bits";
    delete inst;
}

TEST_F(SpriteBuiltinTest, KindsRefusedAndSphereVisibility) {
    sprite->type = SPRITE_SKELETON;
    EXPECT_EQ(ErrorFrom([&] { Call("draw_sprite_part", {double(sprite->index), 0, 0, 0, 4, 4, 0, 0}, nullptr); }),
              "draw_sprite_part: not supported for skeleton based sprites");
    EXPECT_EQ(ErrorFrom([&] { Call("draw_sprite_general", {double(sprite->index), 0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}, nullptr); }),
              "draw_sprite_general: not supported for skeleton based sprites");
    sprite->type = SPRITE_BITMAP;
    EXPECT_EQ(ErrorFrom([&] { Call("draw_sprite", {1000, 0, 0, 0}, nullptr); }).rfind("Unable", 0), std::string::npos)
        << "a bad reference is refused by the argument check first";
    // A sphere whose centre lies outside the view by less than its radius is visible.
    UseView640();
    RValue in = Call("sphere_is_visible", {-5, 240, 0, 10}, nullptr);
    RValue out = Call("sphere_is_visible", {-50, 240, 0, 10}, nullptr);
    EXPECT_EQ(in.kind, VALUE_BOOL);
    EXPECT_EQ(in.real, 1.0);
    EXPECT_EQ(out.real, 0.0);
}

TEST_F(SpriteBuiltinTest, UvsOfATrimmedFrame) {
    // Frame 1 cropped to 10 x 12 at (3, 5) inside the 16 x 16 frame.
    items[1].targetX = 3, items[1].targetY = 5, items[1].targetWidth = 10, items[1].targetHeight = 12;
    RValue uvs = Call("sprite_get_uvs", {double(sprite->index), 1}, nullptr);
    ASSERT_EQ(uvs.kind, VALUE_ARRAY);
    const double expected[8] = {16.0 / 64, 0, 32.0 / 64, 16.0 / 32, 3, 5, 0.625, 0.75};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(float(uvs.arr->items[i].real), float(expected[i])) << i;
    RValue_Release(&uvs);
    MemoryManager_Free(sprite->frames);
    sprite->frames = nullptr;
    RValue whole = Call("sprite_get_uvs", {double(sprite->index), 0}, nullptr);
    const double none[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(whole.arr->items[i].real, none[i]) << i;
    RValue_Release(&whole);
}

} // namespace
