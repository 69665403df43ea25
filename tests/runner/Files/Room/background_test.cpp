// The BGND chunk and the tile-set table, through the data file writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"

namespace {

class TileSetLoad : public ::testing::Test {
public:
    std::vector<uint8_t> image;
    uint32_t chunk = 0;

    void TearDown() override {
        Background_DeleteAll();
        GameData_SetImage(nullptr, 0);
    }
    void Write(const std::vector<datafile::TileSetEntry>& sets) {
        datafile::Writer w;
        datafile::WriteTileSets(w, sets);
        image = w.Build();
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "BGND", 4) == 0) chunk = static_cast<uint32_t>(at + 8);
            at += 8 + length;
        }
        ASSERT_NE(chunk, 0u);
    }
    bool Load() {
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        uint32_t length = 0;
        std::memcpy(&length, &image[chunk - 4], 4);
        return Background_LoadChunk(&image[chunk], length, image.data());
    }
    uint32_t U32At(uint32_t at) const {
        uint32_t v = 0;
        std::memcpy(&v, &image[at], 4);
        return v;
    }
    void PutU32(uint32_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }
    uint32_t Entry(uint32_t index) const { return U32At(chunk + 4 + 4 * index); }
};

datafile::TileSetEntry Animated() {
    datafile::TileSetEntry t;
    t.name = "ts_ground";
    t.smooth = t.preload = true;
    t.boundingWidth = 64;
    t.boundingHeight = 48;
    t.tileWidth = 16;
    t.tileHeight = 12;
    t.separationX = 1;
    t.borderY = 2;
    t.columns = 4;
    t.framesPerTile = 3;
    t.tileCount = 4;
    t.spriteIndex = 7;
    t.frameLength = 250000;
    for (uint32_t tile = 0; tile < 4; ++tile)
        for (uint32_t frame = 0; frame < 3; ++frame) t.tileIds.push_back(tile * 10 + frame);
    return t;
}

TEST_F(TileSetLoad, FormatsOneAndTwoEmptyEntriesAndLookups) {
    datafile::TileSetEntry plain;
    plain.name = "bg_sky";
    plain.format = 1;
    plain.transparent = true;
    plain.boundingWidth = 320;
    plain.boundingHeight = 200;
    datafile::TileSetEntry empty;
    empty.present = false;
    datafile::TileSetEntry bare = plain;
    bare.name = "bg_bare";
    bare.hasPageItem = false;
    Write({Animated(), empty, plain, bare});
    ASSERT_TRUE(Load());
    EXPECT_EQ(Background_GetLoadedCount(), 4);

    const CBackground* t = Background_GetByIndex(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(t->height, 48);
    EXPECT_TRUE(t->smooth && t->preload && !t->transparent);
    EXPECT_EQ(t->tileWidth, 16);
    EXPECT_EQ(t->tileHeight, 12);
    EXPECT_EQ(t->separationX, 1);
    EXPECT_EQ(t->borderY, 2);
    EXPECT_EQ(t->columns, 4);
    EXPECT_EQ(t->framesPerTile, 3);
    EXPECT_EQ(t->tileCount, 4);
    EXPECT_EQ(t->spriteIndex, 7);
    EXPECT_EQ(t->frameLength, 250000);
    EXPECT_TRUE(GameData_Contains(t->tileIds)) << "the ids are used in place";
    EXPECT_EQ(t->GetFrameTileId(1, 2), 12u) << "tile by tile, each tile's frames in turn";
    EXPECT_EQ(t->GetFrameTileId(3, 0), 30u);
    EXPECT_EQ(t->GetFrameTileId(4, 0), 0u) << "a tile past the ids reads 0";
    EXPECT_EQ(t->GetFrameTileId(0, 3), 0u) << "so does a frame past them";

    const CBackground* p = Background_GetByIndex(2);
    EXPECT_TRUE(p->transparent);
    EXPECT_EQ(p->width, 320);
    EXPECT_EQ(p->tileCount, 0);
    EXPECT_EQ(p->framesPerTile, 0);
    EXPECT_EQ(p->spriteIndex, -1);
    EXPECT_EQ(Background_GetByIndex(3)->width, 0) << "no page item";

    EXPECT_EQ(Background_GetByIndex(1), nullptr);
    EXPECT_EQ(Background_GetByIndex(4), nullptr);
    EXPECT_EQ(Background_GetByIndex(-1), nullptr);
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(2), "bg_sky");
    EXPECT_EQ(Background_Find("bg_sky"), 2);
    EXPECT_EQ(Background_Find("BG_SKY"), -1);
    std::vector<int32_t> ids;
    Background_GetIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));

    Tileset_InitTextures();
    EXPECT_EQ(Background_GetByIndex(0)->textureId, -1) << "a data-file tile set keeps its page item";
    EXPECT_TRUE(GameData_Contains(Background_GetByIndex(0)->pageItem));
    // Without a page item of the file the record gets its own, covering its (empty) bitmap.
    const CBackground* unnamed = Background_GetByIndex(3);
    ASSERT_NE(unnamed->pageItem, nullptr);
    EXPECT_TRUE(unnamed->ownsPageItem);
    EXPECT_EQ(unnamed->pageItem->boundingWidth, 0);

    EXPECT_TRUE(Background_Delete(2));
    EXPECT_FALSE(Background_Delete(2));
    EXPECT_EQ(Background_Find("bg_sky"), -1);
    Background_RestoreLoaded(2);
    ASSERT_NE(Background_GetByIndex(2), nullptr) << "the record as loaded comes back";
    EXPECT_EQ(Background_GetByIndex(2)->width, 320);
    EXPECT_EQ(Background_Find("bg_sky"), 2);
}

TEST_F(TileSetLoad, DamagedChunksAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(TileSetLoad*);
    } cases[] = {
        {"count past the chunk", [](TileSetLoad* t) { t->PutU32(t->chunk, 0x40000000u); }},
        {"entry past the file", [](TileSetLoad* t) { t->PutU32(t->chunk + 4, static_cast<uint32_t>(t->image.size()) - 8); }},
        {"name past the file", [](TileSetLoad* t) { t->PutU32(t->Entry(0), 0xFFFFFF00u); }},
        {"page item past the file", [](TileSetLoad* t) { t->PutU32(t->Entry(0) + 16, 0xFFFFFFF0u); }},
        {"tile count past the file", [](TileSetLoad* t) { t->PutU32(t->Entry(0) + 56, 0x10000000u); }},
        {"negative frames", [](TileSetLoad* t) { t->PutU32(t->Entry(0) + 52, 0xFFFFFFFFu); }},
        {"count times frames beyond 32 bits", [](TileSetLoad* t) {
             t->PutU32(t->Entry(0) + 52, 0x10000u);
             t->PutU32(t->Entry(0) + 56, 0x10001u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write({Animated()});
        c.damage(this);
        EXPECT_FALSE(Load());
        TearDown();
    }
}

} // namespace
