// The texture load manager on a writer-made data file: pages inside it and in files beside it,
// loaded synchronously and on the job manager's workers. Tests wait on request states.
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "host/gpu/Device.h"
#include "TextureFixture.h"
#include "tests/common/TestSprites.h"

using datafile::Writer;

namespace {

// With a device, so that fetching (making the device objects) completes.
class TextureLoadTest : public TextureTest {
protected:
    host::gpu::Ref<host::gpu::Device> device;
    int32_t group = -1;  // "Pages": pages 1 (PNG) and 2 (QOI) beside the game

    void SetUp() override {
        TextureTest::SetUp();
        host::gpu::DeviceOptions options;
        options.threads = 1;
        ASSERT_EQ(host::gpu::createDevice(options, nullptr, 0, &device, nullptr), host::gpu::kOk);
        GR_D3D_SetDevice(device.get());
    }
    void TearDown() override {
        TextureTest::TearDown();
        GR_D3D_SetDevice(nullptr);
    }

    // Page 0 inside the file (also the fallback image), pages 1 and 2 beside it.
    void MakeGame(bool writePages = true, int32_t loadType = TextureGroup_PageByPage) {
        Writer w;
        std::vector<Writer::PageItemEntry> items(1);
        items[0].label = w.NewLabel();
        items[0].sourceWidth = items[0].sourceHeight = 8;
        w.PageItems(items);
        w.TextureGroups({{"Default", "", "", 0, {0}, {}, {}, {}}, {"Pages", "pages", ".tex", loadType, {1, 2}, {}, {}, {}}});
        Writer::TextureEntry inside, beside;
        inside.image = Raw(8, 8, 0xFF0000FFu);
        inside.width = inside.height = 8;
        beside.width = beside.height = 16;
        beside.fileIndex = 0;
        Writer::TextureEntry second = beside;
        second.fileIndex = 1;
        w.Textures({inside, beside, second});
        w.EmbeddedImages({{"fallbacktexture", items[0].label}});
        if (writePages) {
            WriteFile("pages/Pages_0.tex", Png(16, 16, 0xFF00FF00u));
            std::vector<uint32_t> px = Solid(12, 12, 0xFFFF0000u);
            WriteFile("pages/Pages_1.tex", datafile::EncodeQoiImage(px.data(), 12, 12));
        }
        LoadFile(w);
        TextureGroup_FindByName("Pages", &group);
    }
    static double MapReal(int32_t map, const char* key) {
        CDS_Map* m = GetDsMap(map);
        Str k(key);
        MapEntry* e = m ? m->Find(&k.v) : nullptr;
        return e ? e->value.real : -999;
    }
};

TEST_F(TextureLoadTest, PagesBesideTheGameLoadOnWorkersWhileTheFallbackStandsIn) {
    MakeGame();
    EXPECT_TRUE(Owns(Page(0))) << "inside the file: there from the start";
    int32_t id = g_TextureIds[1];
    // The lookup starts the load and lends the fallback meanwhile.
    GR_Texture* slot = GR_Texture_Get(id, false, false, false, true);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->borrowed);
    EXPECT_EQ(slot->texture, Page(0)->texture);
    GR_Texture_Get(id, false, false, false, true);
    EXPECT_EQ(manager.pageCount, 1) << "one request per texture";
    ASSERT_TRUE(PumpUntil([&] { return Owns(Page(1)); }));
    EXPECT_EQ(Page(1)->width, 16);
    EXPECT_FALSE(Page(1)->borrowed);
    // The second page is a QOI-style image, decoded on a worker too.
    EXPECT_TRUE(manager.LoadGroup(group, true, true));
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_TRUE(Owns(Page(2)));
    EXPECT_EQ(Page(2)->width, 12);
    EXPECT_EQ(TextureGroup_GetStatus(group), 3) << "loaded with fetch: the device objects too";
}

TEST_F(TextureLoadTest, GroupsLoadSynchronouslyAndReloadAfterAnUnload) {
    MakeGame();
    EXPECT_TRUE(manager.LoadGroup(group, false, false));
    EXPECT_TRUE(Owns(Page(1)));
    EXPECT_TRUE(Owns(Page(2)));
    EXPECT_TRUE(TextureGroup_Get(group)->loaded);
    EXPECT_TRUE(manager.UnloadGroup(group));
    EXPECT_FALSE(Owns(Page(1)));
    EXPECT_TRUE(manager.LoadGroup(group, false, true));
    EXPECT_FALSE(manager.LoadGroup(group, false, true)) << "a second load while one is pending";
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_TRUE(TextureGroup_Get(group)->loaded);
}

TEST_F(TextureLoadTest, AWholeGroupLoadsOnItsFirstUse) {
    MakeGame(true, TextureGroup_WholeGroup);
    GR_Texture_Get(g_TextureIds[1], false, false, false, true);
    EXPECT_EQ(manager.groupCount, 1);
    EXPECT_EQ(manager.pageCount, 2) << "both pages of the group";
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_TRUE(Owns(Page(1)));
    EXPECT_TRUE(Owns(Page(2)));
}

TEST_F(TextureLoadTest, RequestStates) {
    MakeGame(false);
    int32_t id = g_TextureIds[1];
    // Explicit mode: a lookup starts nothing.
    manager.implicitLoading = false;
    GR_Texture_Get(id, false, false, false, true);
    EXPECT_EQ(manager.pageCount, 0);
    manager.implicitLoading = true;
    // A missing file ends the request in 12 and marks the slot.
    // The test steps the request itself (as Update would) so that it sees every state.
    PageLoadRequest* page = manager.NewPageRequest(id, true);
    manager.ProcessPageRequest(page, true);
    // One read of the state per turn: the reader's completion can move it on between two reads,
    // and stepping a request already at 12 would finish it.
    for (int64_t i = 0; i < 50000000; ++i) {
        const int32_t state = page->state.load();
        if (state == 12) break;
        if (state != 2) manager.ProcessPageRequest(page, true);
        std::this_thread::yield();
    }
    EXPECT_EQ(page->state.load(), 12);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(Page(1)->loadFailed, -1);
    // Default groups: texturegroup_load succeeds with a message, texturegroup_unload fails.
    EXPECT_TRUE(manager.LoadGroup(0, true, true));
    EXPECT_TRUE(Logged("\"Default\" is of type Default\n"));
    EXPECT_FALSE(manager.UnloadGroup(0));
    EXPECT_TRUE(Logged("Texture group Default is in WAD and can't be unloaded\n"));
    EXPECT_FALSE(manager.LoadGroup(77, true, true));
    EXPECT_TRUE(Logged("TextureLoadManager::LoadGroup(): Texture group with index 77 not found\n"));
    EXPECT_FALSE(manager.UnloadGroup(77));
    EXPECT_TRUE(Logged("TextureLoadManager::UnloadGroup(): Texture group with index 77 not found\n"));
}

TEST_F(TextureLoadTest, ACancelWhileDecodingFreesWhatTheRequestHolds) {
    MakeGame();
    int32_t id = g_TextureIds[1];
    ASSERT_FALSE(GR_Texture_EnsureLoaded(id, false, false, false, true));
    PageLoadRequest* page = manager.FindFetchingPageRequest(id);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return page->state.load() >= 4; }));
    manager.CancelTextureRequests(id, true);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_FALSE(Owns(Page(1)));
    EXPECT_FALSE(TextureGroup_Get(group)->loaded);
}

TEST_F(TextureLoadTest, ImageLoadsReportToTheGame) {
    MakeGame(false);
    struct Case {
        const char* name;
        bool deleteSprite;
        int32_t frames;
        double status;
    } cases[] = {
        {"built", false, 2, 0},
        {"sprite deleted meanwhile", true, 2, -2},
        {"the sprite cannot be built (no image)", false, 0, -6},
    };
    for (const Case& c : cases) {
        ForgetPostedEvents();
        int32_t sprite = Sprite_Define(1);
        auto* request = new ImageLoadRequest;
        ImageLoadRequest_Init(request, "pic.png", sprite, c.frames, 0, 0, 0);
        manager.ProcessImageRequest(request, true);
        // The sprite side's decode callback hands over the frames with the encoded image.
        if (c.frames > 0) {
            std::vector<uint8_t> png = Png(4, 2, 0xFF0000FFu);
            auto* bytes = static_cast<uint8_t*>(MemoryManager_Alloc(png.size(), __FILE__, __LINE__, false));
            std::memcpy(bytes, png.data(), png.size());
            request->data.store(bytes);
            request->byteCount.store(uint32_t(png.size()));
            request->frames = static_cast<TexturePageItem*>(
                MemoryManager_Alloc(sizeof(TexturePageItem) * size_t(c.frames), __FILE__, __LINE__, true));
            request->stripWidth = 4;
            request->stripHeight = 2;
        }
        request->state.store(6);
        if (c.deleteSprite) Sprite_Delete(sprite);
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
        ASSERT_EQ(AsyncRequest_Count(), 1) << c.name;
        int32_t map = NewestMapWith("http_status");
        EXPECT_EQ(MapReal(map, "status"), c.status) << c.name;
        EXPECT_EQ(MapReal(map, "id"), sprite);
        EXPECT_EQ(MapReal(map, "http_status"), 200);
        ForgetPostedEvents();
    }
}

TEST_F(TextureLoadTest, PageFileNamesAreCutAtTheirBuffer) {
    MakeGame(false);
    std::string longDirectory(400, 'd');
    TextureGroup* g = TextureGroup_Get(group);
    g->directory = longDirectory.c_str();
    PageLoadRequest* page = manager.NewPageRequest(g_TextureIds[1], false);
    manager.ProcessPageRequest(page, false);
    ASSERT_NE(page->fileName, nullptr);
    EXPECT_EQ(std::strlen(page->fileName), 259u);
    MemoryManager_Free(page->fileName);
    delete page;
    g->directory = "pages";
}

} // namespace
