// The layer renderer on the CPU device: a colour fill and a tilemap whose cells are mirrored,
// flipped and rotated, on an offset layer, compared byte for byte with a PNG; then the edge
// cases: the fill's alpha, the extra column and row past the visible edge, frame tile id 0,
// the per-tile path at the same place as the batched one, draw_tile's drawer, tiled and
// stretched sprite backgrounds, element clip rectangles, and a view-space UI layer.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Tilemap.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "tests/common/TileSetImage.h"
#include "runner/Files/Room/RoomDrawFixture.h"

namespace {

constexpr int32_t W = 64, H = 48;
// The tile set's page: 4 x 2 tiles of 8 x 8, each its own colour with a white 3 x 3 mark at its
// top-left corner and a black top row, so that every turn and mirror shows.
constexpr int32_t kPageWidth = 32, kPageHeight = 16, kTile = 8;
const uint32_t kTileColours[8] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF00FFFF,
                                  0xFFFF00FF, 0xFFFFFF00, 0xFF808080, 0xFF0080FF};

class LayerRenderTest : public RoomDrawScene {
protected:
    std::vector<uint8_t> image;
    CRoom* room = nullptr;
    CBackground* set = nullptr;
    int32_t page = -1;
    TexturePageItem* item = nullptr;

    void SetUp() override {
        RoomDrawScene::SetUp();
        Layer_InitPools();
        BackBuffer(W, H);
        g_SpriteCullOff = 0;  // the target's 2-D view switched culling off
        g_GR_Depth = 0;
        // Tile set 0: 8 tiles of two frames; in frame 1 tile 1 shows nothing.
        datafile::TileSetEntry entry;
        entry.name = "ts_test";
        entry.hasPageItem = false;
        entry.tileWidth = entry.tileHeight = kTile;
        entry.columns = 4;
        entry.tileCount = 8;
        entry.framesPerTile = 2;
        for (uint32_t t = 0; t < 8; ++t) entry.tileIds.insert(entry.tileIds.end(), {t, t == 1 ? 0u : t});
        ASSERT_TRUE(TileSetImage_Load(&image, {entry}));
        set = Background_GetByIndex(0);
        ASSERT_NE(set, nullptr);
        // Its image: the colour texture of a surface painted here.
        page = Surface_Create(kPageWidth, kPageHeight, -1, eSurfaceFormat_RGBA8);
        std::vector<uint32_t> px(size_t(kPageWidth) * kPageHeight);
        for (int32_t y = 0; y < kPageHeight; ++y)
            for (int32_t x = 0; x < kPageWidth; ++x) {
                int32_t tx = x % kTile, ty = y % kTile, t = (y / kTile) * 4 + x / kTile;
                uint32_t c = kTileColours[t];
                if (ty == 0) c = 0xFF000000;
                else if (tx < 3 && ty < 4) c = 0xFFFFFFFF;
                px[size_t(y) * kPageWidth + size_t(x)] = c;
            }
        D3DTexture_WriteRect(px.data(), GR_Texture_GetHandle(Surface_GetTexture(page)), 0, 0, kPageWidth, kPageHeight);
        set->textureId = Surface_GetTexture(page);
        set->width = kPageWidth, set->height = kPageHeight;
        room = new CRoom();
        room->width = W, room->height = H;
        g_CurrentRoom = room;
    }
    void TearDown() override {
        if (set) set->textureId = -1, set->pageItem = nullptr;
        if (item) TexturePageItem_Free(item);
        g_CurrentRoom = nullptr;
        Layer_ClearRoom(room);
        delete room;
        Background_DeleteAll();
        GameData_SetImage(nullptr, 0);
        g_SpriteCullOff = 0;
        RoomDrawScene::TearDown();
    }

    CRoomLayer* AddLayer(int32_t depth) { return Layer_Create(room, depth, nullptr, LAYER_KIND_ROOM); }
    void AddFill(CRoomLayer* layer, int32_t colour, float alpha) {
        auto* e = static_cast<BackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        e->record = new BackgroundRecord{1, 0, -1, 0, 0, 1, 1, 0, colour, alpha, 0, 0, 0};
        Layer_AddElement(room, layer, e, false);
    }
    TilemapElement* AddTilemap(CRoomLayer* layer, float x, float y, int32_t w, int32_t h, std::vector<uint32_t> cells) {
        auto* e = static_cast<TilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        e->tileSet = 0;
        e->x = x, e->y = y, e->width = w, e->height = h;
        e->cells = new uint32_t[cells.size()];
        std::copy(cells.begin(), cells.end(), e->cells);
        Layer_AddElement(room, layer, e, false);
        return e;
    }
    void Draw(float x0, float y0, float x1, float y1) {
        const float rect[4] = {x0, y0, x1, y1};
        DrawLayers(rect, 3);
    }
    // A 4 x 4 sprite, red on its left half and blue on its right, origin at its centre (which
    // backgrounds ignore); freed by the test.
    int32_t HalvesSprite(TexturePageItem* item0) {
        std::vector<uint32_t> texels(16);
        for (int32_t i = 0; i < 16; ++i) texels[size_t(i)] = i % 4 < 2 ? 0xFF0000FFu : 0xFFFF0000u;
        int32_t texture = GR_Texture_CreateFromPixels(4, 4, texels.data(), 64, eSurfaceFormat_RGBA8, 0);
        *item0 = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(texture)};
        int32_t sprite = Sprite_AddEmpty("spr_halves");
        CSprite* s = Sprite_GetByIndex(sprite);
        s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        s->frames[0] = item0;
        s->frameCount = 1;
        s->width = s->height = 4;
        s->xOrigin = s->yOrigin = 2;
        s->ComputeCullRadius();
        return sprite;
    }
    void AddSpriteBackground(CRoomLayer* layer, int32_t sprite, bool htiled, bool vtiled, bool stretch) {
        auto* e = static_cast<BackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        e->record = new BackgroundRecord{1, 0, sprite, htiled, vtiled, 1, 1, stretch, 0xFFFFFF, 1.0f, 0, 0, 0};
        Layer_AddElement(room, layer, e, false);
    }
};

TEST_F(LayerRenderTest, FillAndTurnedMirroredFlippedTilesOnAnOffsetLayer) {
    AddFill(AddLayer(300), 0x402010, 1.0f);
    CRoomLayer* tiles = AddLayer(200);
    tiles->x = 8, tiles->y = 4;
    const uint32_t M = TILE_MIRROR, F = TILE_FLIP, R = TILE_ROTATE;
    AddTilemap(tiles, 4, 4, 6, 4,
               {1, 2 | M, 3 | F, 4 | R, 5 | M | R, 0,
                6, 7 | F | R, 1 | M | F, 0, 3 | M | F | R, 2,
                4 | M, 4 | F, 4 | R, 4 | M | R, 4 | F | R, 4 | M | F | R,
                7, 6 | M, 5 | F, 3, 2 | R, 1});
    Draw(0, 0, W, H);
    ExpectFrame("layers_tilemap");
}

TEST_F(LayerRenderTest, FillAtHalfAlphaCoversTheWholeTarget) {
    Draw_Clear(0);
    AddFill(AddLayer(0), 0x0000FF, 0.5f);
    Draw(10, 10, 20, 20);  // the visible area plays no part
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}, {W / 2, H / 2}})
        EXPECT_EQ(ReadPixel(frame, x, y) & 0xFF, 127u) << x << "," << y;
}

TEST_F(LayerRenderTest, CulledRangeTakesOneColumnAndRowPastTheEdge) {
    Draw_Clear(0);
    std::vector<uint32_t> cells(8 * 6, 1);
    AddTilemap(AddLayer(0), 0, 0, 8, 6, cells);
    Draw(0, 0, 24, 16);
    EXPECT_EQ(ReadPixel(frame, 28, 6), kTileColours[1]) << "the column past the edge";
    EXPECT_EQ(ReadPixel(frame, 36, 6), 0xFF000000u) << "two past: culled";
    EXPECT_EQ(ReadPixel(frame, 4, 22), kTileColours[1]) << "the row past the edge";
    EXPECT_EQ(ReadPixel(frame, 4, 30), 0xFF000000u);
    g_SpriteCullOff = 1;  // without culling every cell
    Draw(0, 0, 24, 16);
    EXPECT_EQ(ReadPixel(frame, 60, 44), kTileColours[1]);
}

TEST_F(LayerRenderTest, FrameTileIdZeroDrawsNothing) {
    Draw_Clear(0);
    TilemapElement* map = AddTilemap(AddLayer(0), 0, 0, 2, 1, {1, 2});
    map->frame = 1;
    Draw(0, 0, W, H);
    EXPECT_EQ(ReadPixel(frame, 4, 5), 0xFF000000u) << "tile 1 shows id 0 in frame 1";
    EXPECT_EQ(ReadPixel(frame, 12, 5), kTileColours[2]);
}

TEST_F(LayerRenderTest, PerTilePathDrawsAtTheSameOffsetPlace) {
    // A page item trimmed by its last column (no tile used here lies there): the tiles go one
    // by one.
    item = TexturePageItem_Make();
    item->sourceX = item->sourceY = 0;
    item->sourceWidth = item->boundingWidth = kPageWidth;
    item->targetWidth = kPageWidth - 1;
    item->sourceHeight = item->targetHeight = item->boundingHeight = kPageHeight;
    item->targetX = item->targetY = 0;
    item->texture = int16_t(set->textureId);
    for (bool perTile : {false, true}) {
        SCOPED_TRACE(perTile ? "per tile" : "batched");
        set->pageItem = perTile ? item : nullptr;
        Draw_Clear(0);
        Layer_ClearRoom(room);
        CRoomLayer* layer = AddLayer(0);
        layer->x = 8, layer->y = 4;
        AddTilemap(layer, 4, 4, 2, 1, {5, 6 | TILE_MIRROR});
        Draw(0, 0, W, H);
        EXPECT_EQ(ReadPixel(frame, 16, 14), kTileColours[5]);
        EXPECT_EQ(ReadPixel(frame, 11, 14), 0xFF000000u);
        EXPECT_EQ(ReadPixel(frame, 13, 9), 0xFFFFFFFFu) << "the mark at the top-left";
        EXPECT_EQ(ReadPixel(frame, 26, 9), 0xFFFFFFFFu) << "mirrored: the mark at the top-right";
    }
}

TEST_F(LayerRenderTest, DrawTileUsesTheDrawColourAndSkipsEmptyTiles) {
    Draw_Clear(0);
    GR_SetDrawColour(0xFFFFFF);
    GR_SetDrawAlpha(1);
    Tile_DrawFromTileSet(set, 3 | TILE_FLIP, 2, 8, 8, 0);  // frame 2 is frame 0
    Tile_DrawFromTileSet(set, 1, 1, 24, 8, 0);  // tile 1 shows id 0 in frame 1
    Tile_DrawFromTileSet(set, 0, 0, 40, 8, 0);  // tile index 0: nothing
    GR_Batch_Flush();
    EXPECT_EQ(ReadPixel(frame, 12, 12), kTileColours[3]);
    EXPECT_EQ(ReadPixel(frame, 12, 15), 0xFF000000u) << "flipped: the black row at the bottom";
    EXPECT_EQ(ReadPixel(frame, 28, 12), 0xFF000000u);
    EXPECT_EQ(ReadPixel(frame, 44, 12), 0xFF000000u);
}

// A tile set of no columns or no frames would divide by zero: it draws nothing.
TEST_F(LayerRenderTest, TileSetWithoutColumnsOrFramesDrawsNothing) {
    AddTilemap(AddLayer(0), 0, 0, 2, 1, {1, 2});
    for (int32_t* field : {&set->columns, &set->framesPerTile}) {
        Draw_Clear(0);
        int32_t saved = *field;
        *field = 0;
        Draw(0, 0, W, H);
        Tile_DrawFromTileSet(set, 3, 1, 16, 16, 0);
        GR_Batch_Flush();
        EXPECT_EQ(ReadPixel(frame, 4, 5), 0xFF000000u);
        EXPECT_EQ(ReadPixel(frame, 20, 20), 0xFF000000u);
        *field = saved;
    }
}

// A sprite background tiles from the layer's offset along the tiled axes only, and a
// stretched one covers the room whatever the sprite's size.
TEST_F(LayerRenderTest, SpriteBackgroundsTileFromTheLayerOffsetOrStretchOverTheRoom) {
    constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0xFFFF0000, kBlack = 0xFF000000;
    TexturePageItem spriteFrame{};
    const int32_t sprite = HalvesSprite(&spriteFrame);
    g_CullRect = {0, 0, float(W), float(H)};  // tiles cover what the view shows
    struct Case {
        const char* name;
        bool htiled, vtiled, stretch;
        std::vector<std::tuple<int32_t, int32_t, uint32_t>> pixels;
    } cases[] = {
        {"across", true, false, false,
         {{2, 1, kRed}, {4, 1, kBlue}, {0, 1, kBlue}, {62, 2, kRed}, {2, 6, kBlack}, {2, 0, kBlack}}},
        {"down", false, true, false, {{2, 1, kRed}, {2, 41, kRed}, {5, 46, kBlue}, {6, 10, kBlack}, {0, 10, kBlack}}},
        {"both", true, true, false, {{0, 0, kBlue}, {62, 47, kRed}, {33, 20, kBlue}}},
        {"stretched", false, false, true, {{2, 1, kRed}, {33, 1, kRed}, {34, 1, kBlue}, {63, 47, kBlue}, {1, 0, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw_Clear(0);
        Layer_ClearRoom(room);
        CRoomLayer* layer = AddLayer(0);
        layer->x = 2, layer->y = 1;
        AddSpriteBackground(layer, sprite, c.htiled, c.vtiled, c.stretch);
        Draw(0, 0, W, H);
        for (auto [x, y, colour] : c.pixels) EXPECT_EQ(ReadPixel(frame, x, y), colour) << x << "," << y;
    }
    Layer_ClearRoom(room);
    Sprite_FreeAll();
    GR_Texture_Free(spriteFrame.texture);
}

// An element's clip rectangle (inclusive corners) holds while it draws; the next element
// without one draws under the layer's scissor again. Corners past the integer range are held
// to it rather than overflowing.
TEST_F(LayerRenderTest, ElementClipRectanglesHoldForTheirElementOnly) {
    CRoomLayer* layer = AddLayer(0);
    TilemapElement* clipped = AddTilemap(layer, 0, 0, 8, 6, std::vector<uint32_t>(48, 1));
    clipped->clipRect = new float[4]{8, 8, 23, 15};
    AddTilemap(layer, 0, 40, 8, 1, std::vector<uint32_t>(8, 2));
    Draw_Clear(0);
    Draw(0, 0, W, H);
    EXPECT_EQ(ReadPixel(frame, 13, 12), kTileColours[1]);
    EXPECT_EQ(ReadPixel(frame, 23, 15), kTileColours[1]);
    EXPECT_EQ(ReadPixel(frame, 24, 12), 0xFF000000u) << "right of the clip";
    EXPECT_EQ(ReadPixel(frame, 12, 16), 0xFF000000u) << "below the clip";
    EXPECT_EQ(ReadPixel(frame, 7, 12), 0xFF000000u) << "left of the clip";
    EXPECT_EQ(ReadPixel(frame, 60, 44), kTileColours[2]) << "the next element is not clipped";
    clipped->clipRect[0] = clipped->clipRect[1] = -1e30f;
    clipped->clipRect[2] = clipped->clipRect[3] = 1e30f;
    Draw_Clear(0);
    Draw(0, 0, W, H);
    EXPECT_EQ(ReadPixel(frame, 60, 5), kTileColours[1]);
    EXPECT_EQ(ReadPixel(frame, 5, 38), kTileColours[1]);
}

// A view-space UI layer draws in the view's port with the camera's view size as its units.
TEST_F(LayerRenderTest, ViewSpaceUiLayerDrawsInThePortInViewUnits) {
    room->enableViews = true;
    room->views[0].visible = true;
    room->views[0].xport = 16, room->views[0].yport = 8, room->views[0].wport = 32, room->views[0].hport = 24;
    CViewCamera* camera = CViewCameraManager::CreateCamera();
    camera->SetViewX(0), camera->SetViewY(0), camera->SetViewWidth(64), camera->SetViewHeight(48);
    CViewCameraManager::SetActiveCamera(camera->id);
    g_CurrentView = 0;
    g_PortScaleX = g_PortScaleY = 1;  // ports in back-buffer pixels
    CRoomLayer* ui = Layer_Create(room, 0, nullptr, LAYER_KIND_UI_VIEW);
    AddTilemap(ui, 0, 0, 1, 1, {3});  // an 8 x 8 tile at the view's corner: 4 x 4 in the port
    GR_SetViewport(0, 0, W, H);
    Draw_Clear(0);
    const float rect[4] = {0, 0, 64, 48};
    DrawLayers(rect, LAYER_KIND_UI_VIEW);
    EXPECT_EQ(ReadPixel(frame, 17, 10), kTileColours[3]);
    EXPECT_EQ(ReadPixel(frame, 19, 11), kTileColours[3]);
    EXPECT_EQ(ReadPixel(frame, 20, 12), 0xFF000000u) << "past the scaled tile";
    EXPECT_EQ(ReadPixel(frame, 1, 1), 0xFF000000u) << "nothing outside the port";
    EXPECT_EQ(g_ViewportRect[2], W) << "the viewport is put back";
    g_CurrentView = 0;
}

// With the camera far from the origin the view-space layer's tilemap cells and tiled background
// still cover the port: they are culled against the view's own rectangle, and the room-space
// one is back for the layers after it.
TEST_F(LayerRenderTest, ViewSpaceUiLayerKeepsItsCellsWhenTheCameraScrolls) {
    room->width = 400, room->height = 300;
    room->enableViews = true;
    room->views[0].visible = true;
    room->views[0].xport = 16, room->views[0].yport = 8, room->views[0].wport = 32, room->views[0].hport = 24;
    CViewCamera* camera = CViewCameraManager::CreateCamera();
    camera->SetViewX(200), camera->SetViewY(120), camera->SetViewWidth(64), camera->SetViewHeight(48);
    CViewCameraManager::SetActiveCamera(camera->id);
    g_CurrentView = 0;
    g_PortScaleX = g_PortScaleY = 1;
    CRoomLayer* ui = Layer_Create(room, 0, nullptr, LAYER_KIND_UI_VIEW);
    TexturePageItem halves{};
    const int32_t sprite = HalvesSprite(&halves);
    AddSpriteBackground(ui, sprite, true, true, false);
    AddTilemap(ui, 8, 8, 3, 2, {1, 2, 3, 4, 5, 6});
    GR_SetViewport(0, 0, W, H);
    Draw_Clear(0);
    const float rect[4] = {200, 120, 264, 168};
    DrawLayers(rect, LAYER_KIND_UI_VIEW);
    EXPECT_EQ(std::memcmp(g_VisibleRect, rect, sizeof rect), 0) << "the room-space rectangle is put back";
    ExpectFrame("layers_view_space_scrolled");
    Layer_ClearRoom(room);
    Sprite_FreeAll();
    GR_Texture_Free(halves.texture);
    g_CurrentView = 0;
}

}  // namespace
