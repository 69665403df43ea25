// Tilemap, tile value and tile element built-ins on a room loaded from the data file.
#include <cmath>
#include <limits>

#include "Files/Room/Room_Tilemap.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

class TileBuiltinTest : public LayerBuiltinTest {
protected:
    double map = -1;

    void SetUp() override {
        LayerBuiltinTest::SetUp();
        auto tiles = Layer("Tiles", 14, LayerKind::Tilemap, 200);
        tiles.tileSet = 0;
        tiles.widthCells = 4;
        tiles.heightCells = 3;
        tiles.cells = {0xC0000003u, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 2};
        tiles.x = 0;
        StartGame({tiles, Layer("Assets", 12, LayerKind::Assets, 100)}, {Layer("Far", 20, LayerKind::Assets, 50)});
        Run("layer_tilemap_get_id", {Text("Tiles")});
        map = Ref().second;
        g_TileGlobalMask = TILE_DEFAULT_MASK;
    }
    void TearDown() override {
        g_TileGlobalMask = TILE_DEFAULT_MASK;
        g_ForceLayerDepth = false;
        LayerBuiltinTest::TearDown();
    }
    bool Set(double value, double cx, double cy) {
        return RValue_ToBool(&Run("tilemap_set", {Real(map), Real(value), Real(cx), Real(cy)}));
    }
    double Get(double cx, double cy) { return Number("tilemap_get", {Real(map), Real(cx), Real(cy)}); }
};

TEST_F(TileBuiltinTest, CellsAtTheEdgesKeepTheir32Bits) {
    EXPECT_EQ(Number("tilemap_get_width", {Real(map)}), 4);
    EXPECT_EQ(Get(3, 2), 2);
    EXPECT_EQ(Get(-1, 0), -1);
    EXPECT_EQ(Get(4, 0), -1);
    EXPECT_EQ(Get(0, 3), -1);
    ErrorOnWarning = true;
    EXPECT_FALSE(Set(1, 4, 0));
    EXPECT_FALSE(Set(1, 0, -1));
    ErrorOnWarning = false;
    EXPECT_TRUE(Set(4, 3, 2));
    EXPECT_EQ(Get(3, 2), 4);

    // Bits 31 and 30 with index 3: unsigned from the cell, signed from tile_set_*.
    double cell = Get(0, 0);
    EXPECT_EQ(cell, 3221225475.0);
    double cleared = Number("tile_set_rotate", {Real(cell), Real(0)});
    EXPECT_EQ(cleared, static_cast<double>(static_cast<int32_t>(0x80000003u)));
    EXPECT_TRUE(Set(cleared, 1, 0));
    EXPECT_EQ(Get(1, 0), 2147483651.0);
    EXPECT_TRUE(Set(cell, 1, 0));
    EXPECT_EQ(Get(1, 0), cell);
}

TEST_F(TileBuiltinTest, ValuesAreCheckedAgainstTheTileSetThroughBothMasks) {
    EXPECT_EQ(Warning("tilemap_set", {Real(map), Real(5), Real(0), Real(0)}), "tilemap_set() - tile index outside tile set size\n");
    EXPECT_FALSE(Set(5, 0, 0));
    Number("tilemap_set_mask", {Real(map), Real(0xFFFFFFF0u)});
    EXPECT_EQ(Number("tilemap_get_mask", {Real(map)}), 4294967280.0);
    EXPECT_TRUE(Set(5, 0, 0));
    EXPECT_EQ(Get(0, 0), 5);

    Number("tilemap_set_mask", {Real(map), Real(TILE_DEFAULT_MASK)});
    Number("tilemap_set_global_mask", {Real(0xFFFFFFF8u)});
    EXPECT_EQ(Number("tilemap_get_global_mask", {}), 4294967288.0);
    EXPECT_TRUE(Set(6, 1, 0));
    EXPECT_EQ(Warning("tilemap_set_at_pixel", {Real(map), Real(13), Real(1), Real(1)}),
              "tilemap_set_at_pixel() - tile index outside tile set count\n");
}

TEST_F(TileBuiltinTest, PixelsMapToCellsUpToTheRightEdge) {
    EXPECT_EQ(Number("tilemap_get_at_pixel", {Real(map), Real(64), Real(0)}), -1);
    EXPECT_EQ(Number("tilemap_get_at_pixel", {Real(map), Real(63.9), Real(0)}), 3);
    EXPECT_EQ(Number("tilemap_get_at_pixel", {Real(map), Real(0), Real(-0.1)}), -1);
    EXPECT_EQ(Number("tilemap_get_cell_x_at_pixel", {Real(map), Real(40), Real(20)}), 2);
    EXPECT_EQ(Number("tilemap_get_cell_y_at_pixel", {Real(map), Real(40), Real(20)}), 1);
    EXPECT_TRUE(RValue_ToBool(&Run("tilemap_set_at_pixel", {Real(map), Real(2), Real(40), Real(20)})));
    EXPECT_EQ(Get(2, 1), 2);
    // The layer offset moves the grid.
    Number("layer_x", {Text("Tiles"), Real(16)});
    EXPECT_EQ(Number("tilemap_get_cell_x_at_pixel", {Real(map), Real(40), Real(20)}), 1);
    EXPECT_EQ(Number("tilemap_get_at_pixel", {Real(map), Real(8), Real(0)}), -1);
}

TEST_F(TileBuiltinTest, ResizeClearAndPosition) {
    Number("tilemap_set_width", {Real(map), Real(0)});
    Number("tilemap_set_height", {Real(map), Real(0)});
    EXPECT_EQ(Number("tilemap_get_width", {Real(map)}), 1);
    EXPECT_EQ(Number("tilemap_get_height", {Real(map)}), 1);
    EXPECT_EQ(Get(0, 0), 3221225475.0);
    Number("tilemap_set_width", {Real(map), Real(3)});
    EXPECT_EQ(Get(2, 0), 0);
    Number("tilemap_clear", {Real(map), Real(4)});
    for (int cx = 0; cx < 3; ++cx) EXPECT_EQ(Get(cx, 0), 4);

    Number("tilemap_x", {Real(map), Real(2.5)});
    Number("tilemap_tileset", {Real(map), Real(9)});
    EXPECT_EQ(Number("tilemap_get_x", {Real(map)}), 2.5);
    Run("tilemap_get_tileset", {Real(map)});
    EXPECT_EQ(Ref(), std::make_pair(0x100000D, 9));
    EXPECT_EQ(Error("tilemap_get_tile_width", {Real(map)}), "tilemap_get_tile_width() - could not find tileset for this map");
    EXPECT_EQ(Error("tilemap_get_at_pixel", {Real(map), Real(0), Real(0)}),
              "tilemap_get_at_pixel() - could not find tileset for this map");
    EXPECT_EQ(Error("tilemap_set_at_pixel", {Real(map), Real(0), Real(0), Real(0)}),
              "tilemap_set_at_pixel() - could not find tileset for this map\n");
    // Without a tile set any value is stored.
    EXPECT_TRUE(Set(77, 0, 0));
}

TEST_F(TileBuiltinTest, MissesMessagesAndTheCreator) {
    EXPECT_EQ(Warning("tilemap_get", {Real(999), Real(0), Real(0)}), "tilemap_get() - couldn't find specified tilemap\n");
    EXPECT_EQ(Warning("tilemap_get_x", {Real(999)}), "<no error>");
    EXPECT_EQ(Number("tilemap_get_x", {Real(999)}), -1);
    EXPECT_EQ(Warning("tilemap_clear", {Real(999), Real(0)}), "<no error>");
    EXPECT_EQ(Error("tilemap_get_x", {}), "tilemap_get_x() - wrong number of arguments");
    EXPECT_EQ(Error("tilemap_set", {Real(map)}), "tilemap_set() - wrong number of arguments\n");
    EXPECT_EQ(Error("tilemap_set_at_pixel", {Real(map)}), "tilemap_set_at_pixel() - wrong number of arguments");
    // A missing tilemap reads no further argument.
    EXPECT_EQ(Error("tilemap_x", {Real(999), Text("x")}), "<no error>");
    EXPECT_EQ(Warning("layer_tilemap_exists", {Text("nope"), Real(map)}), "layer_tilemap_exists() - specified tilemap not found\n");
    EXPECT_EQ(Warning("layer_tilemap_get_id", {Text("nope")}), "layer_tilemap_get_id() - specified tilemap not found\n");
    EXPECT_EQ(Number("layer_tilemap_exists", {Text("Tiles"), Real(map)}), 1);
    EXPECT_EQ(Number("layer_tilemap_exists", {Text("Assets"), Real(map)}), 0);
    EXPECT_EQ(Error("layer_tilemap_create", {Text("nope"), Real(0), Real(0), Real(0), Real(2), Real(2)}),
              "layer_tilemap_create() - could not find specified layer in current room\n");

    Run("layer_tilemap_create", {Text("Assets"), Real(0), Real(0), Real(0), Real(0), Real(5)});
    double empty = Ref().second;
    EXPECT_EQ(Ref().first, 0x100000C);
    EXPECT_EQ(Warning("tilemap_set", {Real(empty), Real(1), Real(0), Real(0)}),
              "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    EXPECT_EQ(Error("tilemap_get", {Real(empty), Real(0), Real(0)}), "tilemap_get() - tilemap element corrupted");
    EXPECT_EQ(Error("tilemap_clear", {Real(empty), Real(0)}), "tilemap_clear() - tilemap element corrupted");

    // Negative sizes are kept; the cells hold exactly the positive product and nothing reaches
    // past them.
    Run("layer_tilemap_create", {Text("Assets"), Real(0), Real(0), Real(0), Real(-2), Real(-3)});
    double negative = Ref().second;
    EXPECT_EQ(Number("tilemap_get_width", {Real(negative)}), -2);
    EXPECT_EQ(Number("tilemap_get", {Real(negative), Real(0), Real(0)}), -1);
    EXPECT_FALSE(RValue_ToBool(&Run("tilemap_set", {Real(negative), Real(1), Real(-1), Real(-1)})));
    Number("tilemap_clear", {Real(negative), Real(1)});
    EXPECT_EQ(Number("tilemap_get_at_pixel", {Real(negative), Real(1), Real(1)}), -1);
    Number("tilemap_set_height", {Real(negative), Real(2)});
    EXPECT_EQ(Number("tilemap_get_width", {Real(negative)}), 1);

    // Two unnamed tilemaps: the one nearer the end of the list.
    CRoomLayer* assets = Layer_FindByName(g_CurrentRoom, "Assets");
    int32_t last = -1;
    for (LayerElement* e = assets->elements.first; e; e = e->next)
        if (e->kind == LAYER_ELEMENT_TILEMAP) last = e->id;
    Run("layer_tilemap_get_id", {Text("Assets")});
    EXPECT_EQ(Ref().second, last);
}

TEST_F(TileBuiltinTest, DestroyDefersInTheCurrentRoomAndActsAtOnceElsewhere) {
    Number("layer_tilemap_destroy", {Real(map)});
    EXPECT_EQ(Number("tilemap_get_width", {Real(map)}), -1);
    Layer_RemovePendingElements();
    EXPECT_EQ(Layer_FindElement(g_CurrentRoom, static_cast<int32_t>(map), nullptr), nullptr);

    Run("layer_set_target_room", {Real(1)});
    Run("layer_tilemap_create", {Text("Far"), Real(0), Real(0), Real(0), Real(2), Real(2)});
    double far = Ref().second;
    CRoom* second = Room_GetByIndex(1);
    ASSERT_NE(Layer_FindElement(second, static_cast<int32_t>(far), nullptr), nullptr);
    EXPECT_EQ(Number("tilemap_get_width", {Real(far)}), 2);
    Number("layer_tilemap_destroy", {Real(far)});
    EXPECT_EQ(Layer_FindElement(second, static_cast<int32_t>(far), nullptr), nullptr);
}

TEST_F(TileBuiltinTest, DrawingChecksItsArguments) {
    // What the renderer draws is tested with the renderer (room_render_golden_test.cpp).
    EXPECT_EQ(Warning("draw_tile", {Real(9), Real(1), Real(0), Real(0), Real(0)}), "draw_tile() - couldn't find specified tilemap\n");
    EXPECT_EQ(Warning("draw_tile", {Real(0), Real(5), Real(0), Real(0), Real(0)}), "draw_tile() - tile index outside tile set count\n");
}

TEST_F(TileBuiltinTest, TileValueBits) {
    EXPECT_EQ(Number("tile_get_index", {Real(-1)}), 524287);
    EXPECT_EQ(Number("tile_get_empty", {Real(0x10000000)}), 1);
    EXPECT_EQ(Number("tile_get_empty", {Real(1)}), 0);
    EXPECT_EQ(Number("tile_get_mirror", {Real(0x10000000)}), 1);
    EXPECT_EQ(Number("tile_get_flip", {Real(0x10000000)}), 0);
    EXPECT_EQ(Number("tile_get_rotate", {Real(0x40000000)}), 1);
    EXPECT_EQ(Number("tile_set_empty", {Real(0x1007FFFF)}), 0x10000000);
    EXPECT_EQ(Number("tile_set_index", {Real(0x20000005), Real(0x80001)}), 0x20080001);
    EXPECT_EQ(Number("tile_set_mirror", {Real(3), Real(0.6)}), 0x10000003);
    EXPECT_EQ(Number("tile_set_flip", {Real(0x20000003), Real(0.5)}), 3);
    EXPECT_EQ(Number("tile_set_rotate", {Real(3), Real(1)}), 0x40000003);
    EXPECT_EQ(Error("tile_get_index", {}), "tilemap_tile_get_index() - wrong number of arguments");
    EXPECT_EQ(Error("tile_set_flip", {Real(1)}), "tile_set_flip() - wrong number of arguments");
}

TEST_F(TileBuiltinTest, TileElements) {
    EXPECT_EQ(Warning("layer_tile_create", {Text("nope"), Real(0), Real(0), Real(0), Real(0), Real(0), Real(8), Real(8)}),
              "layer_tile_create() - could not find specified layer in current room\n");
    EXPECT_EQ(Number("layer_tile_create", {Text("nope"), Real(0), Real(0), Real(0), Real(0), Real(0), Real(8), Real(8)}), -1);
    double tile = Number("layer_tile_create", {Text("Assets"), Real(3), Real(4), Real(2), Real(5), Real(6), Real(8), Real(9)});
    ASSERT_GE(tile, 0);
    EXPECT_EQ(Number("layer_tile_get_x", {Real(tile)}), 3);
    EXPECT_EQ(Number("layer_tile_get_sprite", {Real(tile)}), 2);
    EXPECT_EQ(Number("layer_tile_get_visible", {Real(tile)}), 1);
    EXPECT_EQ(Number("layer_tile_get_xscale", {Real(tile)}), 1);
    Run("layer_tile_get_region", {Real(tile)});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_ARRAY);
    ASSERT_EQ(call.result.arr->length, 4);
    EXPECT_EQ(call.result.arr->items[0].real, 5);
    EXPECT_EQ(call.result.arr->items[3].real, 9);
    Number("layer_tile_region", {Real(tile), Real(1), Real(2), Real(3), Real(4)});
    Run("layer_tile_get_region", {Real(tile)});
    EXPECT_EQ(call.result.arr->items[2].real, 3);

    Number("layer_tile_visible", {Real(tile), Real(0)});
    EXPECT_EQ(Number("layer_tile_get_visible", {Real(tile)}), 0);
    Number("layer_tile_visible", {Real(tile), Real(std::numeric_limits<double>::quiet_NaN())});
    EXPECT_EQ(Number("layer_tile_get_visible", {Real(tile)}), 1);
    Number("layer_tile_visible", {Real(tile), Real(0)});
    Number("layer_tile_visible", {Real(tile), Real(0.4)});
    EXPECT_EQ(Number("layer_tile_get_visible", {Real(tile)}), 1);
    Number("layer_tile_blend", {Real(tile), Real(-1)});
    EXPECT_EQ(Number("layer_tile_get_blend", {Real(tile)}), 4294967295.0);

    // With only an id any kind answers; with a layer only a tile.
    EXPECT_EQ(Number("layer_tile_exists", {Real(map)}), 1);
    EXPECT_EQ(Number("layer_tile_exists", {Text("Tiles"), Real(map)}), 0);
    EXPECT_EQ(Number("layer_tile_exists", {Text("Assets"), Real(tile)}), 1);
    EXPECT_EQ(Error("layer_tile_exists", {}), "layer_tile_exists() - takes one or two parameters");
    EXPECT_EQ(Error("layer_tile_x", {Real(tile)}), "\"layer_tile_x\"() - wrong number of arguments");
    EXPECT_EQ(Error("layer_tile_region", {Real(tile)}), "layer_tile_region() - wrong number of arguments");
    // A tilemap id is not a tile.
    EXPECT_EQ(Number("layer_tile_get_x", {Real(map)}), -1);

    Number("layer_tile_destroy", {Real(tile)});
    EXPECT_EQ(Number("layer_tile_get_x", {Real(tile)}), -1);
    EXPECT_EQ(Number("layer_tile_get_visible", {Real(tile)}), 0);
    EXPECT_EQ(Number("layer_tile_get_visible", {Real(12345)}), 0);
    EXPECT_EQ(Number("layer_tile_get_alpha", {Real(12345)}), -1);
}

TEST_F(TileBuiltinTest, CollisionMaskSprite) {
    Run("layer_tilemap_get_colmask", {Real(map)});
    EXPECT_EQ(Ref(), std::make_pair(0x1000001, -1));
    EXPECT_EQ(Number("layer_tilemap_set_colmask", {Real(map), Real(0)}), -1);
}

} // namespace
