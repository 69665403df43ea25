// Primitive drawing: the vertices each shape leaves in the batch, the built-ins' argument
// readings, the primitive list and the pixel conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"

namespace {

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

class PrimitiveTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        Graphics_RegisterBuiltins();
        GR_Batch_Flush();
        GR_SetDrawColour(0x112233);
        GR_SetDrawAlpha(1.0f);
        g_PrimitiveOffsetX = g_PrimitiveOffsetY = 1.0f;
        g_GR_Depth = 0.0f;
        Draw_InitCircleTable();
        Prim_Begin(0);
    }
    void TearDown() override {
        GR_Batch_Flush();
        GR_Batch_FreeRing();
        MemoryManager_Free(g_Batch.vertexBlock);
        g_Batch = PrimitiveBatch{};
        Function_FreeAll();
        GR_SetDrawColour(0xFFFFFF);
        RuntimeTest::TearDown();
    }
    // What the last reservation left in the batch (earlier ones are flushed first).
    static int32_t Count() { return g_Batch.vertexCount; }
    static const PrimVertex* Textured() { return reinterpret_cast<const PrimVertex*>(g_Batch.vertexBlock); }
    static const ColourVertex* Coloured() { return reinterpret_cast<const ColourVertex*>(g_Batch.vertexBlock); }
    static float MinX() {
        float m = 1e9f;
        for (int32_t i = 0; i < Count(); ++i) m = std::min(m, Textured()[i].x);
        return m;
    }
    static float MaxX() {
        float m = -1e9f;
        for (int32_t i = 0; i < Count(); ++i) m = std::max(m, Textured()[i].x);
        return m;
    }
    void Call(const char* name, std::vector<double> values) {
        GR_Batch_Flush();
        CallWithReals(name, values);
    }
};

TEST_F(PrimitiveTest, EachShapeReservesItsVerticesInOneCall) {
    struct Case {
        const char* name;
        std::vector<double> args;
        int32_t primType, stride, count;
    } cases[] = {
        {"draw_point", {1, 2}, PrimType_PointList, 16, 1},
        {"draw_line_colour", {0, 0, 5, 5, 0xFF, 0xFF00}, PrimType_LineList, 16, 2},
        {"draw_line_width", {0, 0, 5, 5, 3}, PrimType_TriangleList, 16, 6},
        {"draw_rectangle", {0, 0, 9, 9, 0}, PrimType_TriangleList, 24, 6},
        {"draw_rectangle", {0, 0, 9, 9, 1}, PrimType_PointList, 24, 4},  // after its line strip
        {"draw_circle", {10, 10, 5, 0}, PrimType_TriangleList, 16, 72},
        {"draw_circle", {10, 10, 5, 1}, PrimType_LineStrip, 16, 25},
        {"draw_ellipse_colour", {0, 0, 10, 6, 0xFF, 0xFF00, 0}, PrimType_TriangleList, 16, 72},
        {"draw_roundrect", {0, 0, 40, 20, 0}, PrimType_TriangleList, 24, 3 * 28},
        {"draw_roundrect", {0, 0, 40, 20, 1}, PrimType_LineStrip, 24, 29},
        {"draw_triangle", {0, 0, 5, 0, 0, 5, 0}, PrimType_TriangleList, 24, 3},
        {"draw_triangle", {0, 0, 5, 0, 0, 5, 1}, PrimType_LineStrip, 24, 4},
        {"draw_arrow", {0, 0, 20, 0, 6}, PrimType_TriangleList, 24, 3},  // after its shaft
    };
    for (const Case& c : cases) {
        int32_t reserves = g_Batch.reserveCount;
        Call(c.name, c.args);
        EXPECT_EQ(g_Batch.primType, c.primType) << c.name << " " << c.args.back();
        EXPECT_EQ(g_Batch.stride, c.stride) << c.name;
        EXPECT_EQ(Count(), c.count) << c.name << " " << c.args.back();
        int32_t expected = (std::strcmp(c.name, "draw_arrow") == 0 || (std::strcmp(c.name, "draw_rectangle") == 0 && c.args.back() == 1)) ? 2 : 1;
        EXPECT_EQ(g_Batch.reserveCount - reserves, expected) << c.name;
    }
}

TEST_F(PrimitiveTest, RectangleEdgesFollowTheOffsets) {
    struct Case {
        float offset, x1, x2, lo, hi;
    } cases[] = {
        {1.0f, 0, 9, 0.0f, 10.01f},
        {0.0f, 0, 9, 0.0f, 9.0f},
        {1.0f, 10, 0, 1.0f, 10.01f},  // the offset goes to the second corner before sorting
        {1.0f, 0, 8.5f, 0.0f, 9.5f},  // a fractional edge is not nudged
    };
    for (const Case& c : cases) {
        g_PrimitiveOffsetX = g_PrimitiveOffsetY = c.offset;
        GR_Batch_Flush();
        Draw_RectangleColour(c.x1, 0, c.x2, 9, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
        ASSERT_EQ(Count(), 6);
        EXPECT_FLOAT_EQ(MinX(), c.lo) << c.x1 << "," << c.x2;
        EXPECT_FLOAT_EQ(MaxX(), c.hi) << c.x1 << "," << c.x2;
        // colour1 stays top-left whichever way the corners came.
        EXPECT_FLOAT_EQ(Textured()[0].x, c.lo);
        EXPECT_EQ(Textured()[0].colour, 0xFF0000FFu);
        EXPECT_EQ(Textured()[2].colour, 0xFFFF0000u);
    }
}

TEST_F(PrimitiveTest, NarrowRoundRectUsesACornerAsWideAsItself) {
    g_PrimitiveOffsetX = g_PrimitiveOffsetY = 0.0f;
    Call("draw_roundrect", {0, 0, 6.5, 30, 1});
    ASSERT_EQ(Count(), 29);
    EXPECT_FLOAT_EQ(MinX(), 0.0f);
    EXPECT_FLOAT_EQ(MaxX(), 6.5f);
    // Ends where it began.
    EXPECT_EQ(Textured()[0].x, Textured()[28].x);
    EXPECT_EQ(Textured()[0].y, Textured()[28].y);
}

TEST_F(PrimitiveTest, ZeroLengthLinesAndArrowsDrawNothing) {
    for (const char* name : {"draw_line_width", "draw_arrow"}) {
        Call(name, {4, 4, 4, 4, 3});
        EXPECT_EQ(Count(), 0) << name;
    }
    Call("draw_line_width_colour", {4, 4, 4, 4, 3, 0xFF, 0xFF});
    EXPECT_EQ(Count(), 0);
}

TEST_F(PrimitiveTest, TriangleOutlineIsANumberOnlyForThePlainForm) {
    Call("draw_triangle", {0, 0, 5, 0, 0, 5, 0.25});
    EXPECT_EQ(g_Batch.primType, PrimType_LineStrip);
    Call("draw_triangle_colour", {0, 0, 5, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0.25});
    EXPECT_EQ(g_Batch.primType, PrimType_TriangleList);
    Call("draw_roundrect_ext", {0, 0, 40, 20, 8, 8, 0.25});
    EXPECT_EQ(g_Batch.primType, PrimType_LineStrip);
}

TEST_F(PrimitiveTest, HealthbarColourFollowsTheAmount) {
    const uint32_t back = 0x404040, low = 0x0000FF, high = 0x00FF00;
    const uint32_t mid = Colour_Merge(int32_t(low), int32_t(high), 0.5f);
    struct Case {
        double amount;
        uint32_t colour;
        float right;
    } cases[] = {{150, high, 101.01f}, {50, mid, 51.01f}};
    for (const Case& c : cases) {
        // Without back and border, the bar is the only shape.
        Call("draw_healthbar", {0, 0, 100, 10, c.amount, double(back), double(low), double(high), 0, 0, 0});
        ASSERT_EQ(Count(), 6) << c.amount;
        EXPECT_EQ(Textured()[0].colour, 0xFF000000u | c.colour) << c.amount;
        EXPECT_FLOAT_EQ(MaxX(), c.right) << c.amount;
    }
    // Amount 0: the back then its black border, nothing more.
    int32_t reserves = g_Batch.reserveCount;
    Call("draw_healthbar", {0, 0, 100, 10, 0, double(back), double(low), double(high), 0, 1, 1});
    EXPECT_EQ(g_Batch.reserveCount - reserves, 3);  // filled back, border strip, border points
    EXPECT_EQ(Textured()[0].colour, 0xFF000000u);
    // Direction 1 shrinks from the left.
    Call("draw_healthbar", {0, 0, 100, 10, 25, double(back), double(low), double(high), 1, 0, 0});
    EXPECT_FLOAT_EQ(MinX(), 75.0f);
}

TEST_F(PrimitiveTest, ColoursCarryTheDrawAlpha) {
    GR_SetDrawAlpha(0.5f);
    Call("draw_point_colour", {0, 0, double(0xABCDEF)});
    EXPECT_EQ(Coloured()[0].colour, 0x7FABCDEFu);
    EXPECT_FLOAT_EQ(Coloured()[0].x, 1.0f);
    Call("draw_circle_colour", {0, 0, 4, double(0x0000FF), double(0x00FF00), 0});
    EXPECT_EQ(Coloured()[0].colour, 0x7F0000FFu);  // centre
    EXPECT_EQ(Coloured()[1].colour, 0x7F00FF00u);  // edge
}

TEST_F(PrimitiveTest, PrimitiveListCountsPrimitivesByKind) {
    struct Case {
        int32_t kind, vertices, emitted;
    } cases[] = {
        {4, 5, 5}, {4, 2, 0}, {1, 1, 1}, {2, 1, 0}, {3, 2, 2}, {5, 2, 0}, {6, 3, 3}, {0, 3, 0}, {7, 3, 0},
    };
    for (const Case& c : cases) {
        GR_Batch_Flush();
        Call("draw_primitive_begin", {double(c.kind)});
        for (int32_t i = 0; i < c.vertices; ++i) CallWithReals("draw_vertex", {double(i), double(i * 2)});
        CallWithReals("draw_primitive_end", {});
        EXPECT_EQ(Count(), c.emitted) << c.kind << " x " << c.vertices;
        // The list stays after the end.
        EXPECT_EQ(g_PrimCount, c.vertices);
    }
}

TEST_F(PrimitiveTest, PrimitiveListKeepsAtMost1001Vertices) {
    Prim_Begin(PrimType_PointList);
    for (int32_t i = 0; i < 1002; ++i) Prim_AddVertexColour(float(i), 0, 0x00FF00, 0.5f);
    EXPECT_EQ(g_PrimCount, 1001);
    EXPECT_EQ(g_PrimVertices[1000].x, 1000.0f);
    EXPECT_EQ(g_PrimVertices[1000].colour, 0x7F00FF00u);
    // No offset is added to list vertices.
    EXPECT_EQ(g_PrimVertices[0].x, 0.0f);
    Prim_End();
    EXPECT_EQ(Count(), 1001);
}

TEST_F(PrimitiveTest, TexturedListMapsIntoItsPageItem) {
    uint32_t pixels[64 * 32] = {};
    int32_t id = GR_Texture_CreateFromPixels(64, 32, pixels, int32_t(sizeof pixels), eSurfaceFormat_RGBA8, 0);
    ASSERT_GE(id, 0);
    TexturePageItem* item = TexturePageItem_Make();
    item->sourceX = 16, item->sourceY = 8, item->targetWidth = 32, item->targetHeight = 16;
    item->texture = int16_t(id);
    CallWithReals("draw_primitive_begin_texture", {4, double(reinterpret_cast<uintptr_t>(item))});
    EXPECT_EQ(g_PrimTextureId, id);
    Prim_AddVertexTexture(0, 0, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(g_PrimVertices[0].u, (0.5f * 32 + 16) / 64);
    EXPECT_FLOAT_EQ(g_PrimVertices[0].v, (1.0f * 16 + 8) / 32);
    // A plain texture id keeps the coordinates as given.
    CallWithReals("draw_primitive_begin_texture", {4, double(id)});
    EXPECT_EQ(g_PrimPageItem, nullptr);
    Prim_AddVertexTexture(0, 0, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(g_PrimVertices[0].u, 0.5f);
    TexturePageItem_Free(item);
    GR_Texture_Free(id);
}

TEST_F(PrimitiveTest, UnknownTextureIsIllegal) {
    static TexturePageItem stray{};
    for (double value : {123456.0, double(reinterpret_cast<uintptr_t>(&stray))}) {
        Prim_Begin(0);
        Prim_AddVertex(1, 1);
        EXPECT_EQ(ErrorFrom([&] { CallWithReals("draw_primitive_begin_texture", {4, value}); }),
                  "Illegal texture supplied.");
        // The kind is stored and the list emptied before the check.
        EXPECT_EQ(g_PrimKind, 4);
        EXPECT_EQ(g_PrimCount, 0);
    }
    CallWithReals("draw_primitive_begin_texture", {3, -1});
    EXPECT_EQ(g_PrimTextureId, -1);
}

TEST_F(PrimitiveTest, PixelsBecomeValuesByFormat) {
    struct Case {
        int32_t format;
        std::vector<uint8_t> bytes;
        std::vector<double> values;  // one: a number; four: an array
    } cases[] = {
        {eSurfaceFormat_RGBA8, {0x11, 0x22, 0x33, 0x44}, {double(0x44332211u)}},
        // rgba4: blue bits 0-3, green 4-7, red 8-11, alpha 12-15.
        {eSurfaceFormat_RGBA4, {0x21, 0xF3}, {double(0xFF112233u)}},
        {eSurfaceFormat_R8, {0x80}, {128}},
        {eSurfaceFormat_RG8, {0x34, 0x12}, {double(0x1234)}},
        {eSurfaceFormat_R16F, {0x00, 0x3C}, {1, 0, 0, 0}},
        {eSurfaceFormat_R32F, {0x00, 0x00, 0x20, 0x40}, {2.5, 0, 0, 0}},
        {eSurfaceFormat_RGBA16F, {0x00, 0x38, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3C}, {0.5, -2, 0, 1}},
        {eSurfaceFormat_RGBA32F,
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x40, 0x3F},
         {1, 0, 8, 0.75}},
        {eSurfaceFormat_Depth, {1, 2, 3, 4}, {0}},
    };
    for (const Case& c : cases) {
        Value v;
        RValue_InitReal(&v.v, 0);
        Pixel_ToValue(&v.v, c.bytes.data(), c.format);
        if (c.values.size() == 1) {
            ASSERT_EQ(RValue_Kind(&v.v), uint32_t(VALUE_REAL)) << c.format;
            EXPECT_EQ(v.v.real, c.values[0]) << c.format;
            continue;
        }
        ASSERT_EQ(RValue_Kind(&v.v), uint32_t(VALUE_ARRAY)) << c.format;
        ASSERT_EQ(RValueArray_GetLength(v.v.arr), 4) << c.format;
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(RValueArray_GetItem(v.v.arr, i)->real, c.values[size_t(i)]) << c.format << "[" << i << "]";
    }
}

} // namespace
