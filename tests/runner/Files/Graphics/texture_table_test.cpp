// The texture table, embedded images, placeholders and texture groups, on writer-made data
// files (no device: texture objects keep their pixels on the CPU side).
#include <cmath>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "TextureFixture.h"
#include "tests/common/TestSprites.h"

using datafile::Writer;

namespace {

// Pages: 0 a 16 x 16 image inside the file; 1 and 2 32 x 32 pages in external files.
// Items: 0 on page 0 (also the fallback image), 1 and 2 on page 1.
// Groups: "Default" (type 0, page 0), "Dyn" (page 1), "__VX__builtin" (type 2, page 2).
void BasicFile(Writer& w, bool withFallback = true) {
    std::vector<Writer::PageItemEntry> items(3);
    for (auto& i : items) i.label = w.NewLabel();
    items[0].sourceWidth = items[0].sourceHeight = 16;
    items[0].targetWidth = items[0].targetHeight = 16;
    items[0].boundingWidth = items[0].boundingHeight = 16;
    items[1].texture = items[2].texture = 1;
    items[1].sourceWidth = items[1].sourceHeight = 8;
    w.PageItems(items);
    w.TextureGroups({{"Default", "", "", 0, {0}, {}, {}, {}},
                     {"Dyn", "", ".png", 2, {1}, {3, 4}, {}, {}},
                     {"__VX__builtin", "", ".png", 2, {2}, {}, {}, {}}});
    Writer::TextureEntry inside, outside;
    inside.image = TextureTest::Raw(16, 16, 0xFF0000FFu);
    inside.width = inside.height = 16;
    outside.width = outside.height = 32;
    outside.fileIndex = 0;
    w.Textures({inside, outside, outside});
    std::vector<Writer::EmbeddedImageEntry> embedded = {{"pt_shape_disk", items[1].label}, {"pt_shape", items[2].label}};
    if (withFallback) embedded.push_back({"the_fallbacktexture", items[0].label});
    w.EmbeddedImages(embedded);
}

TexturePageItem* ItemAt(TextureTest& t, size_t index) {
    size_t at = t.ChunkAt("TPAG") + 8 + 4;
    uint32_t offset = t.GetU32(at + 4 * index);
    return reinterpret_cast<TexturePageItem*>(t.image.data() + offset);
}

TEST_F(TextureTest, RunTimeIdsAreReusedLowestFirstAndPageSlotsKeepTheirs) {
    std::vector<uint32_t> px = Solid(2, 2, 0xFFFFFFFFu);
    int32_t ids[5];
    for (int32_t& id : ids) id = GR_Texture_CreateFromPixels(2, 2, px.data(), 16, eSurfaceFormat_RGBA8, 0);
    EXPECT_EQ(ids[4], 4);
    GR_Texture_Free(3);
    EXPECT_EQ(GR_Texture_Exists(3), nullptr);
    EXPECT_EQ(GR_Texture_Alloc(), 3);
    EXPECT_EQ(GR_Texture_CreateFromPixels(2, 2, px.data(), 16, eSurfaceFormat_RGBA8, 0), 3);
    int32_t page = GR_Texture_AddPage(nullptr, 0, false);
    GR_Texture_Exists(page)->pageIndex = 0;
    GR_Texture_Free(page);
    ASSERT_NE(GR_Texture_Exists(page), nullptr) << "a page keeps its slot";
    EXPECT_NE(GR_Texture_CreateFromPixels(2, 2, px.data(), 16, eSurfaceFormat_RGBA8, 0), page);
}

TEST_F(TextureTest, UsedFractionOfTexturesAndItems) {
    int32_t savedMax = g_MaxTextureSize;
    g_MaxTextureSize = 4096;
    std::vector<uint32_t> wide = Solid(5000, 1, 0), square = Solid(16, 16, 0);
    int32_t wideId = GR_Texture_CreateFromPixels(5000, 1, wide.data(), 5000 * 4, eSurfaceFormat_RGBA8, 0);
    int32_t squareId = GR_Texture_CreateFromPixels(16, 16, square.data(), 16 * 16 * 4, eSurfaceFormat_RGBA8, 0);
    TexturePageItem* made = TexturePageItem_Make();
    made->texture = int16_t(wideId);
    TexturePageItem stray{};
    stray.texture = int16_t(wideId);
    struct Case {
        const char* name;
        int64_t value;
        float width;
    } cases[] = {
        {"an image filling its texture", squareId, 1.0f},
        {"no texture", -1, 1.0f},
        {"5000 wide on a 4096 device", wideId, 5000.0f / 4096.0f},
        {"an item the runner made", int64_t(reinterpret_cast<intptr_t>(made)), 5000.0f / 4096.0f},
        // Read as an address before; now a value the runner does not know is no item.
        {"an unknown address", int64_t(reinterpret_cast<intptr_t>(&stray)), 1.0f},
        {"an id past the table", 1000, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GR_Texture_GetWidth(c.value), c.width) << c.name;
    EXPECT_FLOAT_EQ(GR_Texture_GetHeight(wideId), 1.0f);
    TexturePageItem_Free(made);
    g_MaxTextureSize = savedMax;
}

TEST_F(TextureTest, EmbeddedImagesByNameAndTheFallback) {
    Writer w;
    BasicFile(w);
    LoadFile(w);
    struct Case {
        const char* name;
        bool substring;
        const char* found;
    } cases[] = {
        {"pt_shape", true, "pt_shape_disk"}, {"pt_shape", false, "pt_shape"}, {"pt_sh", false, nullptr},
        {"disk", true, "pt_shape_disk"},     {"PT_SHAPE", false, nullptr},    {nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        const EmbeddedImage* image = EmbeddedImage_FindByName(c.name, c.substring);
        if (!c.found) {
            EXPECT_EQ(image, nullptr) << (c.name ? c.name : "null");
        } else {
            ASSERT_NE(image, nullptr) << c.name;
            EXPECT_STREQ(image->name, c.found);
        }
    }
    ASSERT_NE(GR_GetFallbackTexture(), nullptr);
    EXPECT_STREQ(GR_GetFallbackTexture()->name, "the_fallbacktexture");
    // The embedded items are TPAG items: the fix-up gave them texture ids.
    EXPECT_EQ(GR_GetFallbackTexture()->item->texture, g_TextureIds[0]);
    EXPECT_EQ(EmbeddedImage_FindByName("pt_shape", false)->item->texture, g_TextureIds[1]);
}

TEST_F(TextureTest, TexturePagesGetTheirSlotsAndGroups) {
    Writer w;
    BasicFile(w);
    LoadFile(w);
    GR_Texture* inside = Page(0);
    GR_Texture* outside = Page(1);
    ASSERT_TRUE(inside && outside);
    EXPECT_TRUE(Owns(inside));
    EXPECT_EQ(inside->width, 16);
    EXPECT_EQ(inside->pageIndex, 0);
    EXPECT_EQ(outside->texture, nullptr);
    EXPECT_EQ(outside->width, 32) << "measures in the listed size until loaded";
    EXPECT_FLOAT_EQ(outside->texelWidth, 1.0f / 32);
    EXPECT_EQ(outside->pageIndex, 1);
    // Groups list texture ids now, and their textures know their group.
    int32_t dyn = -1;
    TextureGroup* group = TextureGroup_FindByName("Dyn", &dyn);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->textures[0], g_TextureIds[1]);
    EXPECT_EQ(inside->group, 0);
    EXPECT_EQ(outside->group, dyn);
    EXPECT_EQ(outside->internal, 0);
    EXPECT_EQ(Page(2)->internal, 1);
    EXPECT_EQ(TextureGroup_FindContaining(g_TextureIds[0]), TextureGroup_Get(0));
}

TEST_F(TextureTest, PlaceholderSpriteThenFallbackThenNothing) {
    struct Case {
        const char* name;
        bool placeholder;
        bool fallback;
        int lender; // 0 none, 1 the placeholder sprite's texture, 2 the fallback's page
    } cases[] = {
        {"placeholder sprite", true, true, 1},
        {"fallback image", false, true, 2},
        {"neither", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Texture_ForgetGameData();
        GameData_ResetLoadState();
        Writer w;
        BasicFile(w, c.fallback);
        LoadFile(w);
        manager.implicitLoading = false; // nothing starts loading: only placeholders stand in
        std::vector<uint32_t> px = Solid(4, 4, 0xFF00FF00u);
        int32_t own = GR_Texture_CreateFromPixels(4, 4, px.data(), 64, eSurfaceFormat_RGBA8, 0);
        TestSprite sprite;
        sprite.texture = own;
        manager.placeholderSprite = c.placeholder ? Sprite_Add(sprite) : -1;
        int32_t id = g_TextureIds[1];
        GR_Texture* slot = GR_Texture_Get(id, false, false, false, true);
        if (c.lender == 0) {
            EXPECT_EQ(slot, nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(slot->borrowed);
        D3DTexture* lent = c.lender == 1 ? GR_Texture_Exists(own)->texture : Page(0)->texture;
        EXPECT_EQ(slot->texture, lent);
        EXPECT_EQ(GR_Texture_GetHandle(id), nullptr) << "a borrowed texture is not the slot's own";
        // Destroying the lent object takes it from every borrower (no dangling pointer).
        GR_Texture_Free(c.lender == 1 ? own : g_TextureIds[0]);
        EXPECT_EQ(slot->texture, nullptr);
        EXPECT_FALSE(slot->borrowed);
        manager.placeholderSprite = -1;
        Sprite_FreeAll();
    }
}

TEST_F(TextureTest, InternalGroupsLoadOnDemandInExplicitMode) {
    Writer w;
    BasicFile(w);
    LoadFile(w);
    manager.implicitLoading = false;
    // Page 2 belongs to "__VX__builtin": it still loads on demand.
    GR_Texture_Get(g_TextureIds[2], false, false, false, true);
    EXPECT_NE(manager.FindFetchingPageRequest(g_TextureIds[2]), nullptr);
    // A page of an ordinary group does not.
    GR_Texture_Get(g_TextureIds[1], false, false, false, true);
    EXPECT_EQ(manager.FindFetchingPageRequest(g_TextureIds[1]), nullptr);
    // Forced (texture_prefetch), it does.
    GR_Texture_Preload(g_TextureIds[1]);
    GR_Texture_Get(g_TextureIds[1], false, true, false, true);
    EXPECT_NE(manager.FindFetchingPageRequest(g_TextureIds[1]), nullptr);
}

TEST_F(TextureTest, GroupStatusesFollowTheirTextures) {
    Writer w;
    BasicFile(w);
    WriteFile("Dyn_0.png", Png(32, 32, 0xFF00FFFFu));
    LoadFile(w);
    manager.implicitLoading = false;
    int32_t dyn = -1;
    TextureGroup_FindByName("dyn", &dyn);
    EXPECT_EQ(TextureGroup_GetStatus(0), 2) << "a Default group is loaded with the file";
    EXPECT_EQ(TextureGroup_GetStatus(dyn), 0) << "unloaded";
    EXPECT_TRUE(manager.LoadGroup(dyn, false, true));
    EXPECT_EQ(TextureGroup_GetStatus(dyn), 1) << "a request is queued";
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(TextureGroup_GetStatus(dyn), 2) << "loaded, no device objects yet";
    Page(1)->texture->flags |= kTexUnpacked;
    TextureGroup_UpdateStatus(dyn);
    EXPECT_EQ(TextureGroup_GetStatus(dyn), 3) << "fetched";
    EXPECT_EQ(TextureGroup_GetStatus(99), -1);
    EXPECT_EQ(TextureGroup_GetStatus(-1), -1);
    // Unloading destroys the page's object but keeps its slot.
    EXPECT_TRUE(manager.UnloadGroup(dyn));
    EXPECT_EQ(TextureGroup_GetStatus(dyn), 0);
    EXPECT_NE(Page(1), nullptr);
}

TEST_F(TextureTest, AMissingPageFileFailsItsGroup) {
    Writer w;
    BasicFile(w);
    LoadFile(w);
    int32_t dyn = -1;
    TextureGroup_FindByName("Dyn", &dyn);
    // Synchronously: the request ends at once, as a failure.
    EXPECT_FALSE(manager.LoadGroup(dyn, false, false));
    TextureGroup* group = TextureGroup_Get(dyn);
    EXPECT_EQ(Page(1)->loadFailed, -1);
    EXPECT_TRUE(group->failed);
    EXPECT_FALSE(group->loaded);
    EXPECT_EQ(TextureGroup_GetStatus(dyn), 0);
    // Asynchronously: the waiting group request ends as a failure too.
    Page(1)->loadFailed = 0;
    TextureGroup_UpdateStatus(dyn);
    EXPECT_TRUE(manager.LoadGroup(dyn, false, true));
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_TRUE(group->failed);
    EXPECT_EQ(Page(1)->texture, nullptr);
}

TEST_F(TextureTest, AddedGroupsReuseIndicesAndOnlyTheyDelete) {
    Writer w;
    BasicFile(w);
    LoadFile(w);
    int32_t a = -1, b = -1, c = -1, d = -1;
    for (int32_t* index : {&a, &b, &c}) {
        TextureGroup* g = TextureGroup_Add(index);
        g->loadType = TextureGroup_Added;
    }
    EXPECT_EQ(a, 3);
    EXPECT_EQ(c, 5);
    EXPECT_TRUE(TextureGroup_Delete(b));
    EXPECT_EQ(TextureGroup_Get(b), nullptr);
    TextureGroup_Add(&d)->loadType = TextureGroup_Added;
    EXPECT_EQ(d, b);
    int32_t dyn = -1;
    TextureGroup_FindByName("Dyn", &dyn);
    TextureGroup_Get(dyn)->loadType = TextureGroup_WholeGroup;
    EXPECT_FALSE(TextureGroup_Delete(dyn)) << "only groups added at run time";
    EXPECT_NE(TextureGroup_Get(dyn), nullptr);
    EXPECT_FALSE(TextureGroup_Delete(0));
    EXPECT_FALSE(TextureGroup_Delete(42));
}

TEST_F(TextureTest, AnAddedGroupReadsItsPagesFromBuffersAndFreesThemOnDelete) {
    Writer w;
    BasicFile(w);
    LoadFile(w);
    std::vector<uint8_t> png = Png(4, 4, 0xFFFF0000u);
    IBuffer buffer(int32_t(png.size()), eBuffer_Fixed, 1);
    std::memcpy(buffer.m_pData, png.data(), png.size());
    buffer.m_RefCount = 1;
    int32_t index = -1;
    TextureGroup* g = TextureGroup_Add(&index);
    g->loadType = TextureGroup_Added;
    g->textureCount = 1;
    g->textures = static_cast<int32_t*>(MemoryManager_Alloc(4, __FILE__, __LINE__, true));
    g->buffers = static_cast<IBuffer**>(MemoryManager_Alloc(sizeof(IBuffer*), __FILE__, __LINE__, true));
    g->buffers[0] = &buffer;
    int32_t id = GR_Texture_AddPage(nullptr, 0, false);
    GR_Texture_Exists(id)->group = index;
    GR_Texture_Exists(id)->pageIndex = -2;
    g->textures[0] = id;
    EXPECT_TRUE(manager.LoadGroup(index, false, false));
    EXPECT_TRUE(Owns(GR_Texture_Exists(id)));
    EXPECT_EQ(GR_Texture_Exists(id)->width, 4);
    EXPECT_TRUE(TextureGroup_Delete(index));
    EXPECT_EQ(buffer.m_RefCount, 0);
    EXPECT_EQ(GR_Texture_Exists(id), nullptr) << "the slot is free for reuse";
}

TEST_F(TextureTest, GroupsAreFoundByNameInAnyLetterCase) {
    Writer w;
    BasicFile(w);
    LoadFile(w);
    for (const char* name : {"dyn", "DYN", "Dyn", "dYn"}) EXPECT_NE(TextureGroup_FindByName(name), nullptr) << name;
    EXPECT_EQ(TextureGroup_FindByName("Dy"), nullptr);
    EXPECT_EQ(TextureGroup_FindByName(nullptr), nullptr);
}

// Offsets, counts and texts of TGIN, EMBI and the page items are checked against the file;
// damage fails the load, a version the reader refuses leaves its table empty and the load goes on.
TEST_F(TextureTest, DamagedOrRefusedTextureChunks) {
    struct Case {
        const char* name;
        void (*damage)(TextureTest& t);
        bool loads;
    } cases[] = {
        {"TGIN count too large", [](TextureTest& t) { t.PutU32(t.ChunkAt("TGIN") + 12, 0x40000000); }, false},
        {"TGIN entry outside", [](TextureTest& t) { t.PutU32(t.ChunkAt("TGIN") + 16, 0xFFFFFF00u); }, false},
        {"TGIN list count too large",
         [](TextureTest& t) {
             uint32_t entry = t.GetU32(t.ChunkAt("TGIN") + 16);
             t.PutU32(t.GetU32(entry + 16), 0x10000000);
         },
         false},
        {"TGIN name outside",
         [](TextureTest& t) { t.PutU32(t.GetU32(t.ChunkAt("TGIN") + 16), 0xFFFFFFF0u); },
         false},
        {"TGIN version 2", [](TextureTest& t) { t.PutU32(t.ChunkAt("TGIN") + 8, 2); }, true},
        {"EMBI count too large", [](TextureTest& t) { t.PutU32(t.ChunkAt("EMBI") + 12, 1000); }, false},
        {"EMBI item outside", [](TextureTest& t) { t.PutU32(t.ChunkAt("EMBI") + 20, 0xFFFFFFF0u); }, false},
        {"EMBI name outside", [](TextureTest& t) { t.PutU32(t.ChunkAt("EMBI") + 16, 0xFFFFFFF0u); }, false},
        {"EMBI version 0", [](TextureTest& t) { t.PutU32(t.ChunkAt("EMBI") + 8, 0); }, true},
        {"page item outside", [](TextureTest& t) { t.PutU32(t.ChunkAt("TPAG") + 12, 0xFFFFFFF0u); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Texture_ForgetGameData();
        GameData_ResetLoadState();
        Writer w;
        BasicFile(w);
        Use(w);
        c.damage(*this);
        ASSERT_EQ(PreScan(), "<no error>");
        EXPECT_EQ(Load(), c.loads);
        if (std::strstr(c.name, "TGIN version")) {
            EXPECT_EQ(TextureGroup_Count(), 0);
        }
        if (std::strstr(c.name, "EMBI version")) {
            EXPECT_EQ(EmbeddedImage_Count(), 0);
        }
    }
}

TEST_F(TextureTest, AnItemNamingNoPageKeepsItsIndex) {
    Writer w;
    BasicFile(w);
    Use(w);
    ItemAt(*this, 2)->texture = 9;
    ASSERT_EQ(PreScan(), "<no error>");
    EXPECT_TRUE(Load());
    EXPECT_TRUE(Logged("what!!!!\n"));
    EXPECT_EQ(ItemAt(*this, 2)->texture, 9);
    EXPECT_EQ(ItemAt(*this, 1)->texture, g_TextureIds[1]);
    EXPECT_TRUE(TexturePageItem_IsKnown(ItemAt(*this, 2)));
}

} // namespace
