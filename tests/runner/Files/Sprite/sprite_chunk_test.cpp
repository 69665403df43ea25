// The SPRT chunk read into the sprite table (writer-made data files, damaged copies of them) and
// the table's slots, names and name map.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"
#include "datafile/SkeletonWriter.h"
#include "datafile/SpriteWriter.h"
#include "runner/Files/Animation/SkeletonTestData.h"
#include "runner/Files/Runner/LoadFixture.h"

namespace {

using datafile::SpriteEntry;

class SpriteChunkTest : public LoadTest {
protected:
    datafile::Writer w;
    std::vector<datafile::Label> items;

    // Page items 0..n-1 of a TPAG chunk, item i being (i + 1) pixels wide.
    void PageItems(int n) {
        std::vector<datafile::Writer::PageItemEntry> entries;
        for (int i = 0; i < n; ++i) {
            datafile::Writer::PageItemEntry e;
            e.sourceWidth = e.targetWidth = e.boundingWidth = static_cast<uint16_t>(i + 1);
            e.sourceHeight = e.targetHeight = e.boundingHeight = 1;
            e.label = w.NewLabel();
            items.push_back(e.label);
            entries.push_back(e);
        }
        w.PageItems(entries);
    }
    static SpriteEntry Bitmap(const std::string& name, int frames) {
        SpriteEntry s;
        s.name = name;
        s.width = 10;
        s.height = 8;
        s.bboxRight = 9;
        s.bboxBottom = 7;
        (void)frames;
        return s;
    }
    bool LoadSprites(const std::vector<SpriteEntry>& sprites) {
        datafile::WriteSprites(w, sprites);
        Use(w);
        return Load();
    }
    static int32_t ItemWidth(const CSprite* s, int f) { return s->frames[f] ? s->frames[f]->sourceWidth : -1; }
};

TEST_F(SpriteChunkTest, RecordFormsPlaceTheirBodies) {
    PageItems(4);
    struct Case {
        const char* what;
        int32_t version;
        bool countInBody;
    } cases[] = {{"short, count at +56", 0, false}, {"short, count in the body", 0, true},
                 {"extended version 1", 1, false}, {"extended version 2", 2, false}, {"extended version 3", 3, false}};
    std::vector<SpriteEntry> sprites;
    for (const Case& c : cases) {
        SpriteEntry s = Bitmap(c.what, 3);
        s.frames = {items[2], datafile::Label{}, items[0]};
        s.version = c.version;
        s.countInBody = c.countInBody;
        s.playbackSpeed = 12;
        s.playbackSpeedType = 1;
        sprites.push_back(s);
    }
    sprites.push_back(SpriteEntry{});
    sprites.back().present = false;
    ASSERT_TRUE(LoadSprites(sprites));
    ASSERT_EQ(g_SpriteCount, 6);
    EXPECT_EQ(g_GameDataSpriteCount, 6);
    for (int i = 0; i < 5; ++i) {
        const CSprite* s = Sprite_GetByIndex(i);
        ASSERT_NE(s, nullptr) << cases[i].what;
        EXPECT_EQ(s->frameCount, 3) << cases[i].what;
        EXPECT_EQ(ItemWidth(s, 0), 3) << cases[i].what;
        EXPECT_EQ(s->frames[1], nullptr) << cases[i].what;
        EXPECT_EQ(ItemWidth(s, 2), 1) << cases[i].what;
        EXPECT_EQ(s->fromGameData, 1);
        EXPECT_EQ(s->index, i);
        EXPECT_STREQ(s->name, cases[i].what);
        // Only the extended form carries a speed.
        EXPECT_EQ(s->playbackSpeed, cases[i].version ? 12.0f : 30.0f) << cases[i].what;
        EXPECT_EQ(Sprite_Find(cases[i].what), i);
    }
    EXPECT_EQ(Sprite_GetByIndex(5), nullptr);
    EXPECT_STREQ(Sprite_GetName(5), "<undefined>");
    EXPECT_EQ(Sprite_CountExisting(), 5);
}

TEST_F(SpriteChunkTest, FieldsBoxMasksAndNineSlice) {
    PageItems(4);
    SpriteEntry a = Bitmap("spr_a", 4);
    a.frames = {items[0], items[1], items[2], items[3]};
    a.xOrigin = 2;
    a.yOrigin = 3;
    a.bboxLeft = 3, a.bboxRight = 12, a.bboxTop = 0, a.bboxBottom = 4;
    a.bboxMode = 2;
    a.collisionKind = 1;
    a.transparent = false;
    a.smooth = true;
    a.preload = false;
    std::vector<uint8_t> solid(10 * 8, 1);
    a.masks = {datafile::PackSpriteMask(a, solid)};
    SpriteEntry b = a;
    b.name = "spr_b";
    b.masks.assign(4, a.masks[0]);
    SpriteEntry c = a;
    c.name = "spr_c";
    c.masks.clear();
    c.version = 3;
    datafile::NineSliceRecord n;
    n.left = 1, n.top = 2, n.right = 3, n.bottom = 4;
    n.tileModes = {0, 1, 2, 3, 4};
    c.nineSlice = {n};
    ASSERT_TRUE(LoadSprites({a, b, c}));
    const CSprite* s = Sprite_GetByIndex(0);
    EXPECT_EQ(s->width, 10);
    EXPECT_EQ(s->height, 8);
    EXPECT_EQ(s->cullRadius, 10) << "ceil(sqrt(8^2 + 5^2))";
    EXPECT_EQ(s->bboxLeft, 3);
    EXPECT_EQ(s->bboxTop, 0);
    EXPECT_EQ(s->bboxRight, 12);
    EXPECT_EQ(s->bboxBottom, 4);
    EXPECT_EQ(s->bboxMode, 2);
    EXPECT_EQ(s->transparent, 0);
    EXPECT_EQ(s->smooth, 1);
    EXPECT_EQ(s->preload, 0);
    EXPECT_EQ(s->MaskStride(), 2);
    EXPECT_EQ(s->MaskRows(), 5);
    // One mask serves every frame; one per frame keeps them apart.
    EXPECT_EQ(s->separateMasks, 0);
    EXPECT_EQ(s->GetFrameMask(3), s->GetFrameMask(0));
    const CSprite* t = Sprite_GetByIndex(1);
    EXPECT_EQ(t->separateMasks, 1);
    EXPECT_EQ(t->GetFrameMask(1), t->GetFrameMask(0) + 10);
    EXPECT_EQ(t->GetFrameMask(-1), t->GetFrameMask(3));
    const CSprite* u = Sprite_GetByIndex(2);
    EXPECT_EQ(u->GetFrameMask(0), nullptr);
    ASSERT_NE(u->nineSlice, nullptr);
    EXPECT_EQ(u->nineSlice->left, 1);
    EXPECT_EQ(u->nineSlice->bottom, 4);
    EXPECT_EQ(u->nineSlice->tileModes[4], 4);
    EXPECT_TRUE(u->NineSliceEnabled());
    EXPECT_EQ(u->nineSlice->changed, 1);
}

// A skeleton block loads its record, binding atlas page i to the sprite's page item i (extra
// pages take the last); a record that does not read is reported and dropped, the sprite kept.
TEST_F(SpriteChunkTest, SkeletonBlocksLoadTheirRecordOrReportIt) {
    PageItems(3);
    std::string pages = skeleton_test::Atlas("p0.png") + "page p1.png\nsize 8 8\npage p2.png\nsize 8 8\n" +
                        "page p3.png\nsize 8 8\n";
    datafile::SkeletonBlock good;
    good.json = skeleton_test::Json();
    good.atlas = pages;
    good.pages = {{{64, 64, 0}}, {{8, 8, 0}}, {{16, 8, 0}}};
    datafile::SkeletonBlock bad = good;
    bad.json = R"({"bones":[{"name":"a","parent":"nope"}]})";
    SpriteEntry s = Bitmap("spr_spine", 0), t = Bitmap("spr_broken", 0);
    for (SpriteEntry* e : {&s, &t}) {
        e->version = 1;
        e->type = 2;
        e->frames = {items[0], items[1], items[2]};
    }
    s.rawBody = datafile::SkeletonBlockBytes(good);
    t.rawBody = datafile::SkeletonBlockBytes(bad);
    ASSERT_TRUE(LoadSprites({s, t}));
    const CSprite* sprite = Sprite_GetByIndex(0);
    EXPECT_EQ(sprite->type, 2);
    EXPECT_EQ(sprite->frameCount, 2147483647);
    ASSERT_TRUE(sprite->skeleton && sprite->skeleton->IsValid());
    const kit::Atlas& atlas = *sprite->skeleton->atlas;
    ASSERT_EQ(atlas.pages.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        auto* record = static_cast<SkeletonPageTexture*>(atlas.pages[size_t(i)]->rendererObject);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->pageItem, sprite->frames[std::min(i, 2)]) << i;
        EXPECT_EQ(record->textureId, -1);
    }
    EXPECT_EQ(atlas.pages[2]->width, 16);
    EXPECT_EQ(atlas.pages[3]->width, 16);  // the last entry again
    EXPECT_EQ(Sprite_GetByIndex(1)->skeleton, nullptr);
    EXPECT_TRUE(Logged(std::string(77, '!') + "\n" + std::string(77, '!') + "\nSpine Error Detected: spr_broken - "));

    // The in-memory form: one page, taking the sprite's first page item.
    datafile::SkeletonBlock memory = good;
    memory.version = 0;
    memory.atlas = skeleton_test::Atlas();
    memory.width = memory.height = 64;
    s.rawBody = datafile::SkeletonBlockBytes(memory);
    w = datafile::Writer();
    items.clear();
    PageItems(1);
    s.frames = {items[0]};
    ASSERT_TRUE(LoadSprites({s}));
    sprite = Sprite_GetByIndex(0);
    ASSERT_TRUE(sprite->skeleton && sprite->skeleton->IsValid());
    EXPECT_EQ(static_cast<SkeletonPageTexture*>(sprite->skeleton->atlas->pages[0]->rendererObject)->pageItem,
              sprite->frames[0]);
}

// Lengths and page counts are checked against the file before anything is read.
TEST_F(SpriteChunkTest, SkeletonBlocksReachingPastTheFileFailTheLoad) {
    datafile::SkeletonBlock good;
    good.json = skeleton_test::Json();
    good.atlas = skeleton_test::Atlas();
    good.pages = {{{64, 64, 0}}};
    const struct {
        size_t at;
        uint32_t value;
    } cases[] = {{8, 0x7FFFFFF0u}, {12, 0x7FFFFFF0u}, {16, 0x10000000u}, {8, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        w = datafile::Writer();
        items.clear();
        PageItems(1);
        SpriteEntry s = Bitmap("spr_spine", 0);
        s.version = 1;
        s.type = 2;
        s.frames = {items[0]};
        s.rawBody = datafile::SkeletonBlockBytes(good);
        for (int k = 0; k < 4; ++k) s.rawBody[c.at + size_t(k)] = uint8_t(c.value >> (8 * k));
        EXPECT_FALSE(LoadSprites({s})) << c.at;
        EXPECT_TRUE(Logged("SPRT: sprite spr_spine: skeleton block lies outside the file")) << c.at;
    }
}

// Damaged records fail the load with a line naming what lies outside the file.
TEST_F(SpriteChunkTest, DamagedRecordsFailTheLoad) {
    PageItems(1);
    SpriteEntry s = Bitmap("spr_x", 1);
    s.frames = {items[0]};
    s.masks = {datafile::PackSpriteMask(s, std::vector<uint8_t>(80, 1))};
    datafile::WriteSprites(w, {s});
    Use(w);
    size_t chunk = ChunkAt("SPRT");
    uint32_t record = GetU32(chunk + 12);
    std::vector<uint8_t> good = image;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* logged;
    } cases[] = {
        {"record past the end", chunk + 12, 0x7FFFFFF0u, "record"},
        {"frame item past the end", record + 60, static_cast<uint32_t>(good.size() - 4), "frames"},
        {"frame count too large", record + 56, 0x10000000u, "frames"},
        {"masks larger than the file", record + 64, 1000, "masks"},
        {"a box of no rows with masks", record + 20, static_cast<uint32_t>(-3), "masks"},
    };
    for (const Case& c : cases) {
        image = good;
        PutU32(c.at, c.value);
        Log().clear();
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_TRUE(Logged(std::string("SPRT: sprite ")) && Logged(c.logged)) << c.what << ": " << Log();
    }
    image = good;
    EXPECT_TRUE(Load());
}

TEST_F(SpriteChunkTest, SlotsAreAppendedNeverReused) {
    for (int i = 0; i < 10; ++i) Sprite_AddEmpty(nullptr);
    EXPECT_TRUE(Sprite_Delete(7));
    EXPECT_FALSE(Sprite_Delete(7));
    EXPECT_FALSE(Sprite_Delete(10));
    EXPECT_EQ(Sprite_AddEmpty(nullptr), 10);
    EXPECT_STREQ(Sprite_GetName(10), "__newsprite10");
    EXPECT_STREQ(Sprite_GetName(7), "<undefined>");
    EXPECT_EQ(Sprite_Find("__newsprite10"), 10);
    EXPECT_EQ(Sprite_Find("__newsprite7"), -1);
    EXPECT_EQ(Sprite_Find("never added"), -1);
    EXPECT_EQ(Sprite_CountExisting(), 10);
    std::vector<int32_t> ids;
    Sprite_GetIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10}));
    // Removing names shifts their neighbours back: every other name is still found.
    for (int i = 0; i < 10; i += 2)
        if (i != 7) Sprite_Delete(i);
    for (int i = 1; i <= 10; i += 2) {
        if (i == 7) continue;
        EXPECT_EQ(Sprite_Find(Sprite_GetName(i)), i) << i;
    }
    int32_t named = Sprite_AddEmpty("spr_named");
    EXPECT_EQ(Sprite_Find("spr_named"), named);
    Sprite_FreeTable();
    EXPECT_EQ(g_SpriteCount, 0);
    EXPECT_EQ(Sprite_Find("spr_named"), -1);
}

TEST_F(SpriteChunkTest, InitTexturesRemakesRunTimeFramesOnly) {
    PageItems(1);
    SpriteEntry s = Bitmap("spr_file", 1);
    s.frames = {items[0]};
    ASSERT_TRUE(LoadSprites({s}));
    CSprite* file = Sprite_GetByIndex(0);
    TexturePageItem* before = file->frames[0];
    int32_t made = Sprite_AddEmpty(nullptr);
    CSprite* run = Sprite_GetByIndex(made);
    run->bitmapCount = 3;
    run->bitmaps = static_cast<CBitmap32**>(MemoryManager_Alloc(sizeof(CBitmap32*) * 3, __FILE__, __LINE__, true));
    for (int i = 0; i < 3; ++i) run->bitmaps[i] = new CBitmap32(4 + i, 2, 0xFFFFFF);
    run->frameCount = 3;
    Sprite_InitTextures();
    EXPECT_EQ(file->frames[0], before);
    EXPECT_EQ(file->ownsFrames, 0);
    ASSERT_EQ(run->textureCount, 3);
    ASSERT_EQ(run->ownsFrames, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(run->textureIds[i], 0);
        EXPECT_EQ(run->frames[i]->texture, run->textureIds[i]);
        EXPECT_EQ(run->frames[i]->sourceWidth, 4 + i);
        EXPECT_EQ(run->frames[i]->boundingHeight, 2);
    }
}

TEST(SpriteStrings, HashEqualsAndWrap) {
    // MurmurHash3 x86 32 with seed 0.
    EXPECT_EQ(HashString(""), 0u);
    EXPECT_EQ(HashString("hello"), 0x248bfa47u);
    EXPECT_TRUE(StringEquals("spr", "spr"));
    EXPECT_FALSE(StringEquals("spr", "spr2"));
    struct Case {
        float value, range, wrapped;
    } cases[] = {{2.5f, 4, 2.5f}, {-1, 4, 3}, {9, 4, 1}, {-9, 4, 3}, {5, 0, 5}, {-5, -1, -5}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapFloat(c.value, c.range), c.wrapped) << c.value << " " << c.range;
}

} // namespace

namespace {

TEST_F(SpriteChunkTest, AnEmbeddedSequenceIsReadAndGivesItsOrigin) {
    PageItems(1);
    SpriteEntry s = Bitmap("spr_seq", 1);
    s.frames = {items[0]};
    s.version = 2;
    datafile::SequenceEntry embedded;
    embedded.name = "inside";
    embedded.xorigin = 12;
    embedded.yorigin = -7;
    datafile::SequenceTrackEntry frames;
    frames.kind = "SpriteFramesTrack";
    datafile::SequenceKeyframeEntry k;
    k.length = 4;
    k.keys = {datafile::SequenceKeyEntry{}};
    k.keys[0].index = 0;
    frames.keyframes = {k};
    embedded.tracks = {frames};
    s.sequence = {embedded};
    ASSERT_TRUE(LoadSprites({s}));
    const CSprite* sprite = Sprite_GetByIndex(0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->sequence, nullptr);
    EXPECT_STREQ(sprite->sequence->name, "inside");
    EXPECT_EQ(sprite->xOrigin, 12);
    EXPECT_EQ(sprite->yOrigin, -7);
    ASSERT_NE(sprite->sequence->firstTrack, nullptr);
    EXPECT_EQ(sprite->sequence->firstTrack->GetNumKeyframes(), 1);
    EXPECT_EQ(sprite->frameCount, 1) << "the body after the header is read as before";
}

} // namespace
