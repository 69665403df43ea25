// Skeleton records: paths, files read at once with page images of every kind, the queries, the
// page textures given back on Free, and what sprite_add and sprite_get_info make of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Support/Support_Data_Structures.h"
#include "datafile/SkeletonWriter.h"
#include "runner/Files/Animation/SkeletonTestData.h"
#include "runner/Files/Sprite/SpriteLoadFixture.h"

namespace {

class SkeletonSpriteTest : public SpriteLoadTest {
protected:
    // hero/<name>.json and .atlas with the test skeleton; the atlas's pages as given.
    void WriteSkeleton(const std::string& name, const std::string& atlas) {
        WriteFile("hero/" + name + ".json", skeleton_test::Json());
        WriteFile("hero/" + name + ".atlas", atlas);
    }
    static const SkeletonPageTexture* Record(const CSkeletonSprite& s, size_t page) {
        return static_cast<const SkeletonPageTexture*>(s.atlas->pages[page]->rendererObject);
    }
};

TEST_F(SkeletonSpriteTest, PathsSplitIntoFolderAndBaseName) {
    const struct {
        const char* path;
        const char* base;
        const char* folder;
    } cases[] = {
        {"hero/run.json", "run", "hero/"},
        {"C:\\a.b\\x", "x", "C:\\a.b\\"},  // a dot in a folder is no extension
        {"run.json", "run", ""},
        {"a/b.c/d.e.json", "d.e", "a/b.c/"},
        {"/abs/x.json", "x", "/abs/"},
    };
    for (const auto& c : cases) {
        std::string base, folder;
        Skeleton_SplitPath(c.path, &base, &folder);
        EXPECT_EQ(base, c.base) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
    }
}

TEST_F(SkeletonSpriteTest, FilesLoadWithPagesOfEveryImageKind) {
    std::vector<uint32_t> px = Solid(4, 2, 0xFF0000FFu);
    std::vector<uint8_t> astc = {0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1, 4, 0, 0, 2, 0, 0, 1, 0, 0};
    struct Page {
        const char* file;
        std::vector<uint8_t> bytes;
        bool texture;
    } pages[] = {
        {"p.png", PngOf(px, 4, 2), true},
        {"p.raw", datafile::EncodeRawImage(px.data(), 4, 2, false), true},
        {"p.qoi", datafile::EncodeQoiImage(px.data(), 4, 2), true},
        {"p.q2", datafile::EncodeQoiBz2Image(px.data(), 4, 2), true},
        {"p.gif", datafile::EncodeGifImage(4, 2, {1, 2, 3}, {datafile::GifFrame{std::vector<uint8_t>(8, 0), -1}}), true},
        {"p.jpg", datafile::EncodeJpegImage(px.data(), 4, 2, 90, false), true},
        {"p.astc", astc, false},
        {"p.txt", {'h', 'e', 'l', 'l', 'o'}, false},
        {"missing.png", {}, false},
    };
    std::string atlas = skeleton_test::Atlas("p.png");
    for (size_t i = 1; i < std::size(pages); ++i) atlas += std::string("page ") + pages[i].file + "\nsize 64 64\n";
    for (const Page& p : pages)
        if (!p.bytes.empty()) WriteFile(std::string("hero/") + p.file, p.bytes);
    WriteSkeleton("run", atlas);
    Log().clear();
    CSkeletonSprite s;
    ASSERT_TRUE(s.LoadFromFiles("hero/run.json", -1)) << s.error;
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s.GetAtlasPageCount(), int32_t(std::size(pages)));
    for (size_t i = 0; i < std::size(pages); ++i) {
        const SkeletonPageTexture* record = Record(s, i);
        EXPECT_EQ(record != nullptr, pages[i].texture) << pages[i].file;
        if (!record) continue;
        EXPECT_GE(record->textureId, 0);
        EXPECT_FALSE(record->borrowed);
        // The page takes the image's own size, not the one the atlas declares.
        EXPECT_EQ(s.atlas->pages[i]->width, 4) << pages[i].file;
        EXPECT_EQ(s.atlas->pages[i]->height, 2) << pages[i].file;
    }
    EXPECT_TRUE(Logged("First region name: body, x: 0, y: 0\n"));
    EXPECT_TRUE(Logged("First page name: p.png, size: 4, 2\n"));
    EXPECT_TRUE(Logged("Default skin name: default\n"));
    EXPECT_TRUE(Logged("p.astc: ASTC images are not supported"));
    // Freeing gives back the textures made from files, but never a borrowed one.
    int32_t made = Record(s, 0)->textureId, lent = Record(s, 1)->textureId;
    const_cast<SkeletonPageTexture*>(Record(s, 1))->borrowed = true;
    s.Free();
    EXPECT_EQ(GR_Texture_Exists(made), nullptr);
    EXPECT_NE(GR_Texture_Exists(lent), nullptr);
    GR_Texture_Free(lent);
}

TEST_F(SkeletonSpriteTest, MissingOrBrokenFilesFail) {
    WriteFile("hero/lone.json", skeleton_test::Json());
    Log().clear();
    CSkeletonSprite s;
    EXPECT_FALSE(s.LoadFromFiles("hero/lone.json", -1));  // no ".atlas": silently
    EXPECT_FALSE(Logged("Error")) << Log();
    EXPECT_FALSE(Logged("First")) << Log();
    WriteFile("hero/bad.atlas", skeleton_test::Atlas());
    WriteFile("hero/bad.json", R"({"bones":[{"name":"a","parent":"b"}]})");
    EXPECT_FALSE(s.LoadFromFiles("hero/bad.json", -1));
    EXPECT_TRUE(Logged("Error: bone a: parent not found"));
    EXPECT_FALSE(s.IsValid());
    // sprite_add refuses both and adds no sprite.
    int32_t before = g_SpriteCount;
    EXPECT_EQ(Sprite_Add("hero/lone.json", 1, false, false, false, 0, 0), -1);
    EXPECT_EQ(g_SpriteCount, before);
}

TEST_F(SkeletonSpriteTest, QueriesAnswerFromTheSkeletonData) {
    WriteFile("hero/p.png", Png(8, 8, 0xFFFFFFFFu));
    WriteSkeleton("run", skeleton_test::Atlas("p.png"));
    int32_t index = Sprite_Add("hero/run.json", 1, false, false, false, 0, 0);
    ASSERT_GE(index, 0);
    CSprite* sprite = Sprite_GetByIndex(index);
    EXPECT_EQ(sprite->type, SPRITE_SKELETON);
    EXPECT_EQ(sprite->frameCount, 2147483647);
    // The box of the first pose: the hit box of half-side 10 about the origin.
    EXPECT_FLOAT_EQ(sprite->bboxLeft, -10);
    EXPECT_FLOAT_EQ(sprite->bboxBottom, 10);
    CSkeletonSprite& s = *sprite->skeleton;
    int32_t first = s.GetAtlasPageTexture(0);
    EXPECT_GE(first, 0);
    EXPECT_EQ(s.GetAtlasPageTexture(5), first);
    EXPECT_EQ(s.GetSkinInfo("head"), (std::vector<std::string>{"a", "b", "head"}));
    EXPECT_TRUE(s.GetSkinInfo("nope").empty());
    GameSpeed_SetFPS(60);
    EXPECT_EQ(s.GetAnimationFrames("run"), 90);
    EXPECT_FLOAT_EQ(s.GetAnimationDuration("walk"), 0.5f);
    // The frame count of a skeleton sprite is its default (first) animation's, at the game speed
    // here; a particle stretching the sprite over its life spreads that animation's duration.
    sprite->playbackSpeedType = 1;
    EXPECT_EQ(Sprite_GetFrameCount(index), 30) << "walk: 0.5 s at 60 frames per second";
    sprite->playbackSpeedType = 0, sprite->playbackSpeed = 20;
    EXPECT_EQ(Sprite_GetFrameCount(index), 10) << "at the sprite's own rate";
    const int32_t type = ParticleType_Create();
    ParticleType_SetSprite(type, index, true, true, false);
    ParticleType_SetLife(type, 10, 10);
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true, -1);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    for (int k = 0; k < 5; ++k) ParticleSystem_Update(system);
    const ParticleEmitter* emitter = ParticleSystem_Get(system)->emitters[0];
    ASSERT_EQ(emitter->particleCount, 1);
    EXPECT_FLOAT_EQ(emitter->particles[0]->frame, 0.25f) << "age 5 of 10 over 0.5 s";
    ParticleSystem_Destroy(system);
    ParticleType_Destroy(type);
    Log().clear();
    EXPECT_EQ(s.GetAnimationFrames("fly"), 0);
    EXPECT_TRUE(Logged("WARNING: Could not find animation \"fly\"\n"));
    int32_t list = DsList_Create();
    s.ListAnimations(list);
    s.ListSlots(list);
    CDS_List* l = GetDsList(list);
    ASSERT_EQ(l->Size(), 6);
    EXPECT_STREQ(RValue_StringOrEmpty(l->GetItem(2)), "still");
    EXPECT_STREQ(RValue_StringOrEmpty(l->GetItem(3)), "body");
    DsList_Clear(list);
    s.GetSlotData(list);
    ASSERT_EQ(l->Size(), 3);
    int32_t map = int32_t(RValue_ToReal(l->GetItem(1)));
    EXPECT_EQ(MapText(map, "bone"), "arm");
    EXPECT_EQ(MapText(map, "attachment"), "head");
    DsList_DestroyIndex(list);

    // sprite_get_info describes the skeleton: pages, names, bones and slots.
    Graphics_RegisterBuiltins();
    BuiltinCall call;
    RValue& info = call.Run("sprite_get_info", {Real(index)});
    ASSERT_EQ(RValue_Kind(&info), VALUE_OBJECT);
    auto member = [](const RValue& v, const char* name) { return VXObjectBase_FindNamedMember(v.obj, name); };
    EXPECT_EQ(member(info, "num_atlas")->real, 1);
    EXPECT_EQ(member(info, "atlas_textures")->arr->items[0].real, first);
    EXPECT_EQ(RValue_Kind(member(info, "premultiplied")), uint32_t(VALUE_BOOL));
    EXPECT_EQ(member(info, "animation_names")->arr->length, 3);
    EXPECT_STREQ(RValue_StringOrEmpty(&member(info, "skin_names")->arr->items[2]), "third");
    RValue* bones = member(info, "bones");
    ASSERT_EQ(bones->arr->length, 2);
    EXPECT_EQ(RValue_Kind(member(bones->arr->items[0], "parent")), uint32_t(VALUE_UNDEFINED));
    EXPECT_STREQ(RValue_StringOrEmpty(member(bones->arr->items[1], "parent")), "root");
    EXPECT_EQ(member(bones->arr->items[1], "x")->real, 10);
    RValue* slots = member(info, "slots");
    ASSERT_EQ(slots->arr->length, 3);
    const RValue& head = slots->arr->items[1];
    EXPECT_STREQ(RValue_StringOrEmpty(member(head, "bone")), "arm");
    EXPECT_EQ(member(head, "green")->real, 0);
    EXPECT_NEAR(member(head, "dark_blue")->real, 48 / 255.0, 1e-6);
    RValue* attachments = member(head, "attachments");
    ASSERT_EQ(attachments->arr->length, 3);
    EXPECT_STREQ(RValue_StringOrEmpty(&attachments->arr->items[0]), "a");
    EXPECT_EQ(member(slots->arr->items[0], "dark_red"), nullptr);
}

// sprite_add_ext reads the texts and the page images on workers and completes the sprite on the
// main thread; a missing ".atlas" ends the request with a failure instead of waiting forever.
TEST_F(SkeletonSpriteTest, AsynchronousLoadsCompleteOrFail) {
    WriteFile("hero/p.png", Png(8, 4, 0xFF00FF00u));
    WriteSkeleton("run", skeleton_test::Atlas("p.png") + "page gone.png\nsize 8 8\n");
    int32_t index = Sprite_AddExt("hero/run.json", 1, 0, 0, false);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    int32_t map = NewestMapWith("status");
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapNumber(map, "status"), 0);
    CSprite* sprite = Sprite_GetByIndex(index);
    EXPECT_EQ(sprite->type, SPRITE_SKELETON);
    ASSERT_TRUE(sprite->skeleton && sprite->skeleton->IsValid());
    EXPECT_EQ(sprite->skeleton->atlas->rendererObject, nullptr);
    EXPECT_GE(sprite->skeleton->GetAtlasPageTexture(0), 0);
    EXPECT_EQ(sprite->skeleton->atlas->pages[1]->rendererObject, nullptr);  // its file is missing
    ForgetPostedEvents();

    WriteFile("hero/lone.json", skeleton_test::Json());
    WriteFile("hero/bad.json", R"({"bones":[{"name":"a","parent":"b"}]})");
    WriteFile("hero/bad.atlas", skeleton_test::Atlas());
    for (const char* file : {"hero/lone.json", "hero/bad.json"}) {
        index = Sprite_AddExt(file, 1, 0, 0, false);
        ASSERT_GE(index, 0) << file;
        ASSERT_TRUE(PumpUntil([&] { return Idle(); })) << file;
        map = NewestMapWith("status");
        ASSERT_GE(map, 0);
        EXPECT_EQ(MapNumber(map, "status"), -4) << file;  // state 13: the texts did not read
        EXPECT_EQ(Sprite_GetByIndex(index)->skeleton, nullptr) << file;
        ForgetPostedEvents();
    }
}

// A game-data skeleton's pages keep their page items: nothing of theirs is freed with the record.
TEST_F(SkeletonSpriteTest, GamePagesAreNotFreedWithTheRecord) {
    int32_t texture = GR_Texture_CreateFromPixels(2, 2, Solid(2, 2, 0xFFFFFFFFu).data(), 16, 6, 0);
    ASSERT_GE(texture, 0);
    TexturePageItem item{};
    item.texture = int16_t(texture);
    TexturePageItem* items[] = {&item};
    CSprite sprite;
    sprite.frames = items;
    struct Release {
        CSprite& s;
        ~Release() { s.frames = nullptr; }  // the items are the test's
    } release{sprite};
    datafile::SkeletonBlock block;
    block.json = skeleton_test::Json();
    block.atlas = skeleton_test::Atlas();
    block.pages = {{{64, 64, 0}}};
    std::vector<uint8_t> bytes = datafile::SkeletonBlockBytes(block);
    std::vector<uint8_t> before = bytes;
    CSkeletonSprite s;
    ASSERT_TRUE(s.LoadFromGameData(bytes.data() + 20, int32_t(block.json.size()), int32_t(block.atlas.size()), 1,
                                   &sprite, 1))
        << s.error;
    EXPECT_EQ(bytes, before);  // the block is read, never changed
    EXPECT_EQ(s.GetAtlasPageTexture(0), texture);
    s.Free();
    EXPECT_NE(GR_Texture_Exists(texture), nullptr);
    GR_Texture_Free(texture);
}

} // namespace
