// Tile values and the shared cell routines of tilemap elements.
#include <gtest/gtest.h>

#include "Files/Background/Background_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Tilemap.h"

namespace {

class TilemapCells : public ::testing::Test {
protected:
    TilemapElement map;
    uint32_t cells[6] = {1, 2, 3, 4, 0x80000001u, 6}; // 3 x 2
    CBackground tiles;
    CRoomLayer layer;
    void SetUp() override {
        map.width = 3;
        map.height = 2;
        map.cells = cells;
        tiles.tileWidth = 16;
        tiles.tileHeight = 8;
        tiles.tileCount = 4;
        tiles.framesPerTile = 2;
    }
    void TearDown() override {
        map.cells = nullptr;
        g_TileGlobalMask = TILE_DEFAULT_MASK;
    }
};

TEST_F(TilemapCells, MasksDecideWhatIsDrawnNotWhatIsStored) {
    TileValue v = 0;
    ASSERT_TRUE(Tilemap_CellAt(&map, 1, 1, &v));
    EXPECT_EQ(v, 0x80000001u);
    EXPECT_EQ(Tilemap_EffectiveValue(&map, v) & TILE_INDEX_MASK, 1u) << "bit 31 is masked off by default";
    g_TileGlobalMask = 0x7FFFFFFE;
    EXPECT_EQ(Tilemap_EffectiveValue(&map, v) & TILE_INDEX_MASK, 0u);
    ASSERT_TRUE(Tilemap_CellAt(&map, 1, 1, &v));
    EXPECT_EQ(v, 0x80000001u) << "the cell keeps its word";
    EXPECT_FALSE(Tilemap_CellAt(&map, 3, 0, &v));
    EXPECT_FALSE(Tilemap_CellAt(&map, 0, -1, &v));

    g_TileGlobalMask = TILE_DEFAULT_MASK;
    EXPECT_TRUE(Tilemap_ValidateValue(&map, 3 | TILE_MIRROR, &tiles));
    EXPECT_FALSE(Tilemap_ValidateValue(&map, 4, &tiles));
    EXPECT_TRUE(Tilemap_ValidateValue(&map, 99, nullptr)) << "no tile set: no check";
    map.tileMask = 0;
    EXPECT_TRUE(Tilemap_ValidateValue(&map, 99, &tiles)) << "everything is the empty tile";
    tiles.tileCount = 0;
    EXPECT_FALSE(Tilemap_ValidateValue(&map, 0, &tiles)) << "a tile set without tiles refuses every value";
}

TEST_F(TilemapCells, PositionsMapToCellsWithTheRightEdgeOutside) {
    layer.x = 100;
    map.x = 4;
    int32_t cx = -1, cy = -1;
    float fx = 0, fy = 0;
    ASSERT_TRUE(Tilemap_PositionToCell(&map, &layer, 104, 0, &tiles, &cx, &cy, &fx, &fy));
    EXPECT_EQ(cx, 0);
    ASSERT_TRUE(Tilemap_PositionToCell(&map, &layer, 104 + 47.9f, 15.5f, &tiles, &cx, &cy, &fx, &fy));
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 1);
    EXPECT_FALSE(Tilemap_PositionToCell(&map, &layer, 104 + 48, 0, &tiles, &cx, &cy)) << "dx = tile width x width";
    EXPECT_FALSE(Tilemap_PositionToCell(&map, &layer, 103.9f, 0, &tiles, &cx, &cy));
    EXPECT_FALSE(Tilemap_PositionToCell(&map, &layer, 110, 16, &tiles, &cx, &cy));
    tiles.tileWidth = 0;
    EXPECT_FALSE(Tilemap_PositionToCell(&map, &layer, 110, 0, &tiles, &cx, &cy)) << "no tile size, no cell";
}

TEST_F(TilemapCells, ShownTilesComeFromTheFrameIdsAndClearSetsEveryCell) {
    const uint32_t ids[] = {0, 0, 5, 6, 7, 8, 9, 10}; // 4 tiles x 2 frames
    tiles.tileIds = ids;
    map.frame = 1;
    EXPECT_EQ(Tilemap_ShownTileId(&map, &tiles, 2 | TILE_FLIP), 8u);
    EXPECT_EQ(Tilemap_ShownTileId(&map, &tiles, 0), 0u) << "the empty tile";
    EXPECT_EQ(Tilemap_ShownTileId(&map, &tiles, 9), 0u) << "an index past the ids reads 0";
    map.frame = 7;
    EXPECT_EQ(Tilemap_ShownTileId(&map, &tiles, 1), 0u) << "so does a frame past them";
    tiles.tileIds = nullptr;
    Tilemap_Clear(&map, 0x80000003u);
    for (uint32_t c : cells) EXPECT_EQ(c, 0x80000003u);
}

} // namespace
