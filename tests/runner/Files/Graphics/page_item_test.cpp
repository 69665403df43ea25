// Page-item and texture drawing as vertices in the batch (no device: the batch is read before
// it would be drawn), and background records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

namespace {

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

class PageItemTest : public ::testing::Test {
protected:
    int32_t page = -1;  // a 32 x 32 texture
    TexturePageItem item{};

    void SetUp() override {
        MemoryManager_Startup();
        std::vector<uint32_t> px(32 * 32, 0xFFFFFFFFu);
        page = GR_Texture_CreateFromPixels(32, 32, px.data(), 32 * 32 * 4, eSurfaceFormat_RGBA8, 0);
        // A 32 x 32 frame trimmed to 20 x 10 at (6, 11).
        item.sourceX = 4, item.sourceY = 2, item.sourceWidth = 20, item.sourceHeight = 10;
        item.targetX = 6, item.targetY = 11, item.targetWidth = 20, item.targetHeight = 10;
        item.boundingWidth = item.boundingHeight = 32;
        item.texture = int16_t(page);
        GR_Batch_Flush();
    }
    void TearDown() override {
        GR_Batch_Flush();
        MemoryManager_Free(g_Batch.vertexBlock);
        g_Batch = {};
        g_ShaderCornerId = false;
        GR_Texture_FreeAll();
    }
    // The last n vertices queued.
    static const Vertex* Last(int32_t n) {
        return reinterpret_cast<const Vertex*>(g_Batch.vertexBlock) + (g_Batch.vertexCount - n);
    }
    static void ExpectCorner(const Vertex& v, float x, float y, const char* what) {
        EXPECT_NEAR(v.x, x, 1e-4) << what;
        EXPECT_NEAR(v.y, y, 1e-4) << what;
    }
};

TEST_F(PageItemTest, TrimmedFramesArePlacedInsideTheirFrame) {
    const float pi = 3.14159265f;
    struct Case {
        const char* name;
        float angle;
        float x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
    } cases[] = {
        {"upright", 0, {90, 110, 110, 90}, {95, 95, 105, 105}},
        {"a quarter turn", pi / 2, {95, 95, 105, 105}, {110, 90, 90, 110}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GR_DrawPageItem(&item, 16, 16, 100, 100, 1, 1, c.angle, 0xFFFFFF, 1));
        const Vertex* v = Last(6);
        const int corner[4] = {0, 1, 2, 5};
        for (int i = 0; i < 4; ++i) ExpectCorner(v[corner[i]], c.x[i], c.y[i], c.name);
        EXPECT_FLOAT_EQ(v[0].u, 4.0f / 32);
        EXPECT_FLOAT_EQ(v[2].v, 12.0f / 32);
    }
    // Triangles 1-2-3 and 1-3-4 (3-4-1 started at corner 1).
    const Vertex* v = Last(6);
    EXPECT_EQ(std::memcmp(&v[3], &v[0], sizeof(Vertex)), 0);
    EXPECT_EQ(std::memcmp(&v[4], &v[2], sizeof(Vertex)), 0);
}

TEST_F(PageItemTest, APartOfTheFrameIsCroppedToTheTrimmedImage) {
    ASSERT_TRUE(GR_DrawPageItemPart(&item, 0, 0, 32, 32, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    const Vertex* v = Last(6);
    ExpectCorner(v[0], 106, 111, "top-left");
    ExpectCorner(v[2], 126, 121, "bottom-right");
    EXPECT_FLOAT_EQ(v[0].u, 4.0f / 32);
    EXPECT_FLOAT_EQ(v[2].u, 24.0f / 32);
    // A part lying wholly in the trimmed-away border draws nothing, and says it could.
    int32_t before = g_Batch.vertexCount;
    EXPECT_TRUE(GR_DrawPageItemPart(&item, 0, 0, 5, 5, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(g_Batch.vertexCount, before);
    EXPECT_FALSE(GR_DrawPageItemPart(nullptr, 0, 0, 5, 5, 0, 0, 1, 1, 0, 0, 1));
}

TEST_F(PageItemTest, TexturesTileOverAnArea) {
    std::vector<uint32_t> px(30 * 30, 0xFFFFFFFFu);
    int32_t tile = GR_Texture_CreateFromPixels(30, 30, px.data(), 30 * 30 * 4, eSurfaceFormat_RGBA8, 0);
    struct Case {
        const char* name;
        float x;
        bool horizontal;
        int32_t tiles;
        float lastColumn;
    } cases[] = {
        {"tiled from x 10: -20, 10, 40, 70", 10, true, 4, 70},
        {"tiled from x -35: -5, 25, 55, 85", -35, true, 4, 85},
        {"one column at x", 10, false, 1, 10},
        {"one column past the area", 110, false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t reserves = g_Batch.reserveCount;
        EXPECT_TRUE(GR_DrawTextureTiled(tile, 0, 0, c.x, 5, 1, 1, c.horizontal, false, 0, 0, 100, 100, 0xFFFFFF, 1));
        EXPECT_EQ(g_Batch.reserveCount - reserves, c.tiles) << c.name;
        if (c.tiles == 0) continue;
        // Tiles are triangle fans, each its own draw: the last one is still queued.
        const Vertex* v = Last(4);
        ExpectCorner(v[0], c.lastColumn, 5, c.name);
        ExpectCorner(v[2], c.lastColumn + 30, 35, c.name);
    }
    EXPECT_FALSE(GR_DrawTextureTiled(tile, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 100, 100, 0, 1)) << "no step";
}

TEST_F(PageItemTest, PageItemsTileOverTheCullRectangle) {
    g_CullRect = {0, 0, 100, 100};
    int32_t reserves = g_Batch.reserveCount;
    EXPECT_TRUE(GR_DrawPageItemTiled(&item, 0, 0, 10, 20, 0, 1, true, true, 0xFFFFFF, 1)) << "x scale 0";
    EXPECT_EQ(g_Batch.reserveCount, reserves);
    ASSERT_TRUE(GR_DrawPageItemTiled(&item, 16, 16, 10, 20, 1, 1, true, true, 0xFFFFFF, 1));
    // ((100 + 31) / 32 + 2) x 32 wide: 6 columns and 6 rows, in one reservation.
    EXPECT_EQ(g_Batch.reserveCount - reserves, 1);
    EXPECT_EQ(g_Batch.vertexCount, 6 * 36);
    const Vertex* v = reinterpret_cast<const Vertex*>(g_Batch.vertexBlock);
    // The first tile starts a step before the cull rectangle; the origin is not applied.
    ExpectCorner(v[0], 10 - 32 + 6, 20 - 32 + 11, "first tile");
    ExpectCorner(v[6 * 35], 10 - 32 + 6 + 5 * 32, 20 - 32 + 11 + 5 * 32, "last tile");
}

TEST_F(PageItemTest, CornerIdsAndAlphaBytes) {
    g_ShaderCornerId = true;
    ASSERT_TRUE(GR_DrawPageItem(&item, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const Vertex* v = Last(6);
    struct Corner {
        int vertex;
        uint32_t bits;
    } corners[] = {{0, 0}, {1, 0x1}, {2, 0x10000}, {5, 0x10001}};
    for (const Corner& c : corners) EXPECT_EQ(v[c.vertex].colour & 0x10001u, c.bits) << c.vertex;
    g_ShaderCornerId = false;
    struct Case {
        const char* name;
        bool pageItem;
        float alpha;
        uint32_t byte;
    } cases[] = {
        {"texture, 0.5 truncated", false, 0.5f, 127}, {"page item, 0.5 rounded", true, 0.5f, 128},
        {"texture, over 1", false, 2.0f, 255},        {"page item, below 0", true, -1.0f, 0},
    };
    for (const Case& c : cases) {
        if (c.pageItem)
            GR_DrawPageItemGeneral(&item, 0, 0, 32, 32, 0, 0, 1, 1, 0, 1, 2, 3, 4, c.alpha);
        else
            GR_DrawTextureGeneral(page, 0, 0, 32, 32, 0, 0, 1, 1, 0, 1, 2, 3, 4, c.alpha);
        const Vertex* q = Last(6);
        EXPECT_EQ(q[0].colour >> 24, c.byte) << c.name;
        EXPECT_EQ(q[2].colour & 0xFFFFFF, 3u) << c.name;
    }
}

TEST_F(PageItemTest, ZeroSizesAreRepairedWhereTheyAreKept) {
    item.targetWidth = 0;
    ASSERT_TRUE(GR_DrawPageItem(&item, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(item.targetWidth, 1);
    int32_t empty = GR_Texture_CreateRenderTarget(0, 0, false, false, eSurfaceFormat_RGBA8);
    ASSERT_TRUE(GR_DrawTexture(empty, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(GR_Texture_Exists(empty)->width, 8);
    EXPECT_FLOAT_EQ(Last(6)[2].u, 1.0f);
    EXPECT_FALSE(GR_DrawTexture(4000, 0, 0, 0, 0, 1, 1, 0, 0, 1)) << "no such texture";
}

// Background chunk entries as the table's reader hands them over, inside a data image.
class BackgroundTest : public PageItemTest {
protected:
    std::vector<uint8_t> image = std::vector<uint8_t>(256, 0);
    void SetUp() override {
        PageItemTest::SetUp();
        GameData_SetImage(image.data(), uint32_t(image.size()));
    }
    void TearDown() override {
        GameData_SetImage(nullptr, 0);
        PageItemTest::TearDown();
    }
    void Put(size_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); }
};

TEST_F(BackgroundTest, DataFileItemsAreKeptAndBitmapsGetTheirOwn) {
    // Entry at 0 with its item at 200.
    std::memcpy(image.data() + 200, &item, sizeof item);
    Put(16, 200);
    Put(20, 1);
    CBackground data;
    ASSERT_TRUE(data.LoadFromChunk(0, 0));
    TexturePageItem* kept = data.pageItem;
    EXPECT_EQ(kept, reinterpret_cast<TexturePageItem*>(image.data() + 200));
    EXPECT_EQ(data.GetWidth(), 32);
    data.InitTexture();
    data.MakePageItem();
    EXPECT_EQ(data.pageItem, kept);
    EXPECT_EQ(data.textureId, -1);
    EXPECT_EQ(data.tileWidth, 0) << "tile-set version 1 has no tile data";
    EXPECT_EQ(data.spriteIndex, -1);

    CBackground made;
    made.bitmap = new CBitmap32(5, 3, 0xFF0000);
    made.InitTexture();
    made.MakePageItem();
    ASSERT_GE(made.textureId, 0);
    ASSERT_TRUE(made.ownsPageItem);
    EXPECT_EQ(made.pageItem->sourceWidth, 5);
    EXPECT_EQ(made.pageItem->boundingHeight, 3);
    EXPECT_EQ(made.pageItem->texture, made.textureId);
    EXPECT_TRUE(TexturePageItem_IsKnown(made.pageItem));
    EXPECT_EQ(made.GetTexture(), reinterpret_cast<intptr_t>(made.pageItem));
    EXPECT_TRUE(made.DrawGeneral(0, 0, 5, 3, 10, 10, 1, 1, 90, 0, 0, 0, 0, 1));
    TexturePageItem* owned = made.pageItem;
    made.Free();
    EXPECT_FALSE(TexturePageItem_IsKnown(owned));
    EXPECT_EQ(made.textureId, -1);
}

TEST_F(BackgroundTest, TileSetsFromVersion2) {
    Put(20, 2);
    for (uint32_t i = 0; i < 10; ++i) Put(24 + 4 * i, 10 + i);
    Put(24 + 4 * 7, 2);  // frames per tile
    Put(24 + 4 * 8, 3);  // tiles
    Put(64, 5000);
    CBackground tiles;
    ASSERT_TRUE(tiles.LoadFromChunk(0, 0));
    EXPECT_EQ(tiles.tileWidth, 10);
    EXPECT_EQ(tiles.columns, 16);
    EXPECT_EQ(tiles.spriteIndex, 19);
    EXPECT_EQ(tiles.frameLength, 5000);
    EXPECT_EQ(tiles.tileIds, reinterpret_cast<const uint32_t*>(image.data() + 72));
    // A tile-id list running past the image is damage.
    Put(24 + 4 * 8, 1000);
    EXPECT_FALSE(tiles.LoadFromChunk(0, 0));
}

} // namespace
