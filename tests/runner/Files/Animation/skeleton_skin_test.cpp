// Skeleton skins, skin structs and the collector, custom attachments from sprite frames, the
// attachments slots show, bone data and bone state through ds_maps, and slot colours.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSkin_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Support/Support_Data_Structures.h"
#include "common/TestFiles.h"
#include "datafile/SkeletonWriter.h"
#include "runner/Files/Animation/SkeletonTestData.h"
#include "runner/Files/Base/GCTestUtil.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

// A skeleton record from the texts (no sprite: its one page has no texture).
std::unique_ptr<CSkeletonSprite> SkeletonRecord(const std::string& json = skeleton_test::Json()) {
    datafile::SkeletonBlock block;
    block.json = json;
    block.atlas = skeleton_test::Atlas();
    block.pages = {{{64, 64, 0}}};
    std::vector<uint8_t> bytes = datafile::SkeletonBlockBytes(block);
    auto record = std::make_unique<CSkeletonSprite>();
    EXPECT_TRUE(record->LoadFromGameData(bytes.data() + 20, int32_t(block.json.size()), int32_t(block.atlas.size()), 1,
                                         nullptr, 0))
        << record->error;
    return record;
}

// The map's entry under key as text ("<none>" when absent; numbers printed with %g).
std::string Entry(int32_t map, const char* key) {
    CDS_Map* m = GetDsMap(map);
    RValue k{};
    RValue_InitString(&k, key);
    MapEntry* e = m ? m->Find(&k) : nullptr;
    RValue_Release(&k);
    if (!e) return "<none>";
    if (RValue_Kind(&e->value) == VALUE_STRING) return RValue_StringOrEmpty(&e->value);
    char text[32];
    std::snprintf(text, sizeof text, "%g", e->value.real);
    return text;
}
double Number(int32_t map, const char* key) { return std::stod(Entry(map, key)); }

// A map with the given real entries.
int32_t MapWith(std::initializer_list<std::pair<const char*, double>> entries) {
    int32_t map = BuildDsMap(0);
    for (const auto& e : entries) DsMap_AddReal(map, e.first, e.second);
    return map;
}

class SkeletonSkinTest : public CommandTest {
protected:
    int32_t object = -1, texture = -1;

    void SetUp() override {
        CommandTest::SetUp();
        GameSpeed_SetFPS(60);
        object = DefineObject("obj_hero");
        std::vector<uint32_t> px(32 * 16, 0xFFFFFFFFu);
        texture = GR_Texture_CreateFromPixels(32, 16, px.data(), 32 * 16 * 4, eSurfaceFormat_RGBA8, 0);
    }
    void TearDown() override {
        CommandTest::TearDown();
        GR_Texture_FreeAll();
    }

    static int32_t SkeletonSprite(const std::string& json = skeleton_test::Json()) {
        int32_t index = DefineSprite(0, 0, 15, 15);
        CSprite* sprite = Sprite_GetByIndex(index);
        sprite->type = SPRITE_SKELETON;
        sprite->skeleton = SkeletonRecord(json).release();
        sprite->frameCount = 2147483647;
        return index;
    }
    // A bitmap sprite of two 16 x 8 frames on the 32 x 16 texture: frame 0 whole at (0, 0),
    // frame 1 cropped to 8 x 8 at (16, 4), placed 4 pixels in.
    int32_t BitmapSprite() {
        int32_t index = DefineSprite(0, 0, 15, 7, 0, 0, 0, 2);
        CSprite* sprite = Sprite_GetByIndex(index);
        sprite->frames = static_cast<TexturePageItem**>(
            MemoryManager_Alloc(2 * sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        for (int32_t f = 0; f < 2; ++f) {
            TexturePageItem* item = TexturePageItem_Make();
            item->sourceX = uint16_t(16 * f);
            item->sourceY = uint16_t(4 * f);
            item->sourceWidth = uint16_t(f ? 8 : 16);
            item->sourceHeight = 8;
            item->targetX = int16_t(4 * f);
            item->targetY = 0;
            item->targetWidth = int16_t(f ? 8 : 16);
            item->targetHeight = 8;
            item->boundingWidth = 16;
            item->boundingHeight = 8;
            item->texture = int16_t(texture);
            sprite->frames[f] = item;
        }
        sprite->ownsFrames = 1;
        sprite->ownedFrameCount = 2;
        return index;
    }
    CSkeletonInstance* Hero(int32_t sprite, float x = 0, float y = 0, float angle = 0) {
        CInstance* i = Place(object, x, y);
        i->SetSpriteIndex(sprite);
        i->image_angle = angle;
        hero = i;
        return i->GetSkeletonInstance();
    }
    CInstance* hero = nullptr;

    static kit::Attachment* Shown(CSkeletonInstance* s, const char* slot) { return s->skeleton->FindSlot(slot)->attachment; }
    static std::string ShownName(CSkeletonInstance* s, const char* slot) {
        kit::Attachment* a = Shown(s, slot);
        return a ? a->name : "(none)";
    }
};

TEST_F(SkeletonSkinTest, SkinsMergeIntoAStructThatSlotsTakeFromTheirSetupPose) {
    CSkeletonInstance* s = Hero(SkeletonSprite());
    ASSERT_TRUE(s && s->skeleton);
    EXPECT_STREQ(s->GetSkin(), "default");
    const char* names[] = {"third", "nope", "other"};
    VXObjectBase* made = nullptr;
    std::string printed = testsupport::Captured([&] { made = s->CreateSkin("mix", names, 3); });
    EXPECT_NE(printed.find("Skin nope not found in skeleton\n"), std::string::npos);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->m_objectKind, OBJECT_KIND_SKELETON_SKIN);
    auto* skin = static_cast<CSkeletonSkin*>(made);
    EXPECT_EQ(skin->useCount, 0);
    EXPECT_TRUE(skin->ownsSkin);
    int32_t head = s->skeletonData->FindSlot("head")->index;
    ASSERT_EQ(skin->skin->entries.size(), 2u);
    EXPECT_EQ(skin->skin->entries[0].name, "b");
    EXPECT_EQ(skin->skin->GetAttachment(head, "a"), s->skeletonData->FindSkin("other")->GetAttachment(head, "a"));

    s->SetAttachment("head", "a");
    s->SetSkinStruct(skin);
    EXPECT_STREQ(s->GetSkin(), "mix");
    EXPECT_EQ(skin->useCount, 1);
    EXPECT_TRUE(KeepAliveContainer->m_set->Contains(skin));
    // Slots went back to the setup pose: "head" is not in the struct's skin, so the default's.
    EXPECT_EQ(ShownName(s, "head"), "head");
    s->SetSkinStruct(skin);
    EXPECT_EQ(skin->useCount, 1);

    s->SetSkinByName("other");
    EXPECT_STREQ(s->GetSkin(), "other");
    EXPECT_EQ(skin->useCount, 0);
    EXPECT_FALSE(KeepAliveContainer->m_set->Contains(skin));
    s->SetSkinByName(nullptr);
    EXPECT_STREQ(s->GetSkin(), "default");
}

TEST_F(SkeletonSkinTest, CustomAttachmentsAreMadeFromSpriteFramesOverTheirTexture) {
    CSkeletonInstance* s = Hero(SkeletonSprite());
    int32_t bitmap = BitmapSprite();
    CSprite* sprite = Sprite_GetByIndex(bitmap);
    std::string printed = testsupport::Captured(
        [&] { s->CreateSpriteAttachment("hand", sprite, 0, 3, 4, 2, 1, 30, 0x0000FF, 0.5f, false); });
    EXPECT_EQ(printed.find("cropped"), std::string::npos);
    ASSERT_EQ(s->customCount, 1);
    auto* hand = static_cast<kit::RegionAttachment*>(s->customAttachments[0]);
    EXPECT_EQ(hand->name, "hand");
    EXPECT_EQ(hand->width, 16);
    EXPECT_EQ(hand->height, 8);
    EXPECT_EQ(hand->x, 3);
    EXPECT_EQ(hand->scaleX, 2);
    EXPECT_EQ(hand->rotation, 30);
    EXPECT_EQ(hand->colour.r, 1.0f);
    EXPECT_EQ(hand->colour.b, 0.0f);
    EXPECT_EQ(hand->colour.a, 0.5f);
    ASSERT_NE(hand->region, nullptr);
    EXPECT_FLOAT_EQ(hand->region->u2, 0.5f);
    EXPECT_FLOAT_EQ(hand->region->v2, 0.5f);
    const kit::AtlasPage* page = hand->region->page;
    EXPECT_EQ(page->name, sprite->name);
    EXPECT_EQ(page->width, 32);
    const auto* record = static_cast<const SkeletonPageTexture*>(page->rendererObject);
    EXPECT_EQ(record->textureId, texture);
    EXPECT_TRUE(record->borrowed);
    EXPECT_EQ(record->pageItem, nullptr);

    // Frame 3 is frame 1: cropped (warned, made anyway), its offset less the frame's 4.
    printed = testsupport::Captured(
        [&] { s->CreateSpriteAttachment("glove", sprite, 3, 10, 0, 1, 1, 0, 0xFFFFFF, 1, false); });
    EXPECT_NE(printed.find("WARNING: Sprite '" + std::string(sprite->name) +
                           "' is cropped, sprites used by Spine must be uncropped\n"),
              std::string::npos);
    ASSERT_EQ(s->customCount, 2);
    auto* glove = static_cast<kit::RegionAttachment*>(s->customAttachments[1]);
    EXPECT_EQ(glove->x, 6);
    EXPECT_FLOAT_EQ(glove->region->u, 0.5f);
    EXPECT_FLOAT_EQ(glove->region->v, 0.25f);

    // A sprite without page items makes nothing.
    int32_t bare = DefineSprite(0, 0, 3, 3);
    printed = testsupport::Captured(
        [&] { s->CreateSpriteAttachment("bare", Sprite_GetByIndex(bare), 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, false); });
    EXPECT_NE(printed.find("ERROR: Sprite '" + std::string(Sprite_GetByIndex(bare)->name) +
                           "' is not valid for use as an attachment\n"),
              std::string::npos);
    EXPECT_EQ(s->customCount, 2);

    // Freeing the instance's attachments leaves the borrowed texture alone.
    s->Free();
    EXPECT_NE(GR_Texture_Exists(texture), nullptr);
}

TEST_F(SkeletonSkinTest, DuplicateNamesRaiseReplacingSwapsInPlaceDestroyingClosesTheGap) {
    CSkeletonInstance* s = Hero(SkeletonSprite());
    CSprite* sprite = Sprite_GetByIndex(BitmapSprite());
    for (const char* name : {"a1", "b1", "c1"})
        s->CreateSpriteAttachment(name, sprite, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, false);
    ASSERT_EQ(s->customCount, 3);
    EXPECT_EQ(ErrorFrom([&] { s->CreateSpriteAttachment("b1", sprite, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 1, false); }),
              "Custom attachment with name 'b1' already exists");
    EXPECT_EQ(s->customCount, 3);

    s->SetAttachment("head", "b1");
    s->SetAttachment("body", "b1");
    kit::Attachment* old = s->customAttachments[1];
    ASSERT_EQ(Shown(s, "head"), old);
    s->CreateSpriteAttachment("b1", sprite, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 1, true);
    ASSERT_EQ(s->customCount, 3);
    kit::Attachment* replaced = s->customAttachments[1];
    EXPECT_EQ(replaced->name, "b1");
    EXPECT_EQ(static_cast<kit::RegionAttachment*>(replaced)->width, 8);  // frame 1's
    EXPECT_EQ(Shown(s, "head"), replaced);
    EXPECT_EQ(Shown(s, "body"), replaced);

    EXPECT_TRUE(s->DestroyAttachment("b1"));
    EXPECT_EQ(s->customCount, 2);
    EXPECT_EQ(Shown(s, "head"), nullptr);
    EXPECT_EQ(s->customAttachments[1]->name, "c1");
    EXPECT_STREQ(s->FindAttachment(nullptr, "c1", true), "c1");
    s->SetAttachment("head", "c1");
    EXPECT_EQ(ShownName(s, "head"), "c1");
    EXPECT_FALSE(s->DestroyAttachment("b1"));
    EXPECT_EQ(s->customCount, 2);
}

TEST_F(SkeletonSkinTest, SlotAttachmentsComeFromTheCurrentSkinOtherSkinsThenCustomOnes) {
    CSkeletonInstance* s = Hero(SkeletonSprite());
    CSprite* sprite = Sprite_GetByIndex(BitmapSprite());
    s->CreateSpriteAttachment("hand", sprite, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, false);
    int32_t head = s->skeletonData->FindSlot("head")->index;
    const kit::SkeletonData& data = *s->skeletonData;

    s->SetSkinByName("other");
    s->SetAttachment("head", "a");  // in "default" and "other": the current skin's
    EXPECT_EQ(Shown(s, "head"), data.FindSkin("other")->GetAttachment(head, "a"));
    s->SetAttachment("head", "b");  // only "third" has it
    EXPECT_EQ(Shown(s, "head"), data.FindSkin("third")->GetAttachment(head, "b"));
    s->SetAttachment("head", "hand");
    EXPECT_EQ(Shown(s, "head"), s->customAttachments[0]);
    s->SetAttachment("head", "nothing");  // unknown: unchanged
    EXPECT_EQ(ShownName(s, "head"), "hand");
    s->SetAttachment("head", "a", true);  // custom only: unchanged
    EXPECT_EQ(ShownName(s, "head"), "hand");
    s->SetAttachment("nowhere", "a");
    s->SetAttachment("head", nullptr);
    EXPECT_EQ(Shown(s, "head"), nullptr);
    EXPECT_STREQ(s->GetAttachment("head"), "");
    EXPECT_STREQ(s->GetAttachment("nowhere"), "");

    EXPECT_STREQ(s->FindAttachment("head", "b", false), "b");
    EXPECT_EQ(s->FindAttachment("body", "b", false), nullptr);  // not for that slot
    EXPECT_EQ(s->FindAttachment("head", "b", true), nullptr);   // skins do not count
    EXPECT_STREQ(s->FindAttachment(nullptr, "hand", true), "hand");
    EXPECT_STREQ(s->FindAttachment("nowhere", "hand", false), "hand");

    // Without a skin nothing is set and the line says why.
    const char* names[] = {"other"};
    s->SetSkinStruct(s->CreateSkin("mix", names, 1));
    s->SetSkinByName("nope");  // drops the struct; no such skin
    EXPECT_STREQ(s->GetSkin(), "");
    std::string printed = testsupport::Captured([&] { s->SetAttachment("head", "hand"); });
    EXPECT_EQ(printed, "Skeleton instance has no skin set so cannot set attachment \"hand\" on slot \"head\"\n");
    EXPECT_EQ(ShownName(s, "head"), "head");  // the setup pose, from the default skin

    // A skeleton without skins still takes custom attachments.
    CSkeletonInstance* bare = Hero(SkeletonSprite(
        R"({"skeleton": {}, "bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}]})"));
    ASSERT_TRUE(bare && bare->skeleton);
    bare->CreateSpriteAttachment("hand", sprite, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, false);
    EXPECT_EQ(bare->customCount, 1);
    CSkeletonInstance invalid;
    printed = testsupport::Captured([&] { invalid.SetAttachment("s", nullptr); });
    EXPECT_EQ(printed, "Skeleton instance invalid - attempting to set attachment \"\" on slot \"s\"\n");
}

TEST_F(SkeletonSkinTest, CopiesShareTheSkinStructAndMakeTheirOwnCustomAttachments) {
    CSkeletonInstance* s = Hero(SkeletonSprite());
    CSprite* sprite = Sprite_GetByIndex(BitmapSprite());
    const char* names[] = {"default", "third"};
    auto* skin = static_cast<CSkeletonSkin*>(s->CreateSkin("mix", names, 2));
    s->SetSkinStruct(skin);
    s->CreateSpriteAttachment("hand", sprite, 0, 5, 6, 1, 1, 45, 0x00FF00, 1, false);
    s->SetAttachment("body", "hand");
    s->SetAttachment("head", "b");
    {
        CSkeletonInstance copy;
        copy.CopyFrom(s);
        EXPECT_EQ(copy.skinStruct, skin);
        EXPECT_EQ(skin->useCount, 2);
        ASSERT_EQ(copy.customCount, 1);
        auto* made = static_cast<kit::RegionAttachment*>(copy.customAttachments[0]);
        EXPECT_NE(made, s->customAttachments[0]);
        EXPECT_EQ(made->rotation, 45);
        EXPECT_EQ(made->colour.g, 1.0f);
        EXPECT_EQ(made->region->u2, static_cast<kit::RegionAttachment*>(s->customAttachments[0])->region->u2);
        EXPECT_EQ(copy.skeleton->FindSlot("body")->attachment, made);
        EXPECT_EQ(ShownName(&copy, "head"), "b");
    }
    EXPECT_EQ(skin->useCount, 1);
}

TEST_F(SkeletonSkinTest, BoneDataHoldsTheSetupValuesOfTheSharedData) {
    CSkeletonInstance* s = Hero(SkeletonSprite());
    int32_t map = BuildDsMap(1, "stale", 1.0, nullptr);
    ASSERT_TRUE(s->GetBoneData("root", map));
    EXPECT_EQ(Entry(map, "parent"), "");
    EXPECT_EQ(Entry(map, "stale"), "<none>");
    ASSERT_TRUE(s->GetBoneData("arm", map));
    EXPECT_EQ(Entry(map, "parent"), "root");
    EXPECT_EQ(Number(map, "x"), 10);
    EXPECT_EQ(Number(map, "length"), 10);
    EXPECT_EQ(Number(map, "xscale"), 1);

    int32_t changes = MapWith({{"length", 25}, {"angle", 30}, {"parent", 7}});
    ASSERT_TRUE(s->SetBoneData("arm", changes));
    ASSERT_TRUE(s->GetBoneData("arm", map));
    EXPECT_EQ(Number(map, "length"), 25);
    EXPECT_EQ(Number(map, "angle"), 30);
    EXPECT_EQ(Number(map, "x"), 10);  // absent keys keep their values
    EXPECT_EQ(Entry(map, "parent"), "root");

    EXPECT_FALSE(s->GetBoneData("tail", map));
    EXPECT_FALSE(s->SetBoneData("arm", map + 100));
    EXPECT_FALSE(s->GetBoneState(hero, "arm", map + 100));
    EXPECT_FALSE(s->SetBoneState(hero, "tail", map));
}

TEST_F(SkeletonSkinTest, BoneStateIsInRoomCoordinatesAndMovesLocallyOrThroughTheParent) {
    // At (100, 50) turned 90 degrees: the arm, 10 along the root, is 10 above the instance.
    CSkeletonInstance* s = Hero(SkeletonSprite(), 100, 50, 90);
    s->UpdateForInstance(hero);
    int32_t map = BuildDsMap(0);
    ASSERT_TRUE(s->GetBoneState(hero, "root", map));
    EXPECT_EQ(Entry(map, "parent"), "<none>");
    ASSERT_TRUE(s->GetBoneState(hero, "arm", map));
    EXPECT_EQ(Entry(map, "parent"), "root");
    EXPECT_EQ(Number(map, "x"), 10);
    EXPECT_NEAR(Number(map, "worldX"), 100, 1e-4);
    EXPECT_NEAR(Number(map, "worldY"), 40, 1e-4);
    EXPECT_NEAR(Number(map, "worldAngleX"), -90, 1e-4);
    EXPECT_NEAR(Number(map, "worldScaleX"), 1, 1e-6);

    // Only local keys: a local move.
    ASSERT_TRUE(s->SetBoneState(hero, "arm", MapWith({{"x", 5}, {"y", 3}, {"angle", 20}})));
    kit::Bone* arm = s->skeleton->FindBone("arm");
    EXPECT_EQ(arm->x, 5);
    EXPECT_EQ(arm->y, 3);
    EXPECT_EQ(arm->rotation, 20);
    // A world position within 0.01 of where the bone is counts as no move.
    ASSERT_TRUE(s->GetBoneState(hero, "arm", map));
    double wx = Number(map, "worldX"), wy = Number(map, "worldY");
    ASSERT_TRUE(s->SetBoneState(hero, "arm", MapWith({{"worldX", wx + 0.005}, {"worldY", wy}, {"x", 7}})));
    EXPECT_EQ(arm->x, 7);

    // A world move goes through the parent's space, here a parent turned a quarter.
    s->skeleton->FindBone("root")->rotation = 90;
    ASSERT_TRUE(s->SetBoneState(hero, "arm", MapWith({{"worldX", 120}, {"worldY", 70}, {"x", 999}})));
    EXPECT_NE(arm->x, 999);
    ASSERT_TRUE(s->GetBoneState(hero, "arm", map));
    EXPECT_NEAR(Number(map, "worldX"), 120, 1e-3);
    EXPECT_NEAR(Number(map, "worldY"), 70, 1e-3);

    // The root moves in the skeleton's own space (its position and scale).
    hero->image_angle = 0;
    s->skeleton->scaleX = 2;
    ASSERT_TRUE(s->SetBoneState(hero, "root", MapWith({{"worldX", 130}, {"worldY", 60}})));
    EXPECT_NEAR(s->skeleton->FindBone("root")->x, 15, 1e-4);
    ASSERT_TRUE(s->GetBoneState(hero, "root", map));
    EXPECT_NEAR(Number(map, "worldX"), 130, 1e-3);
    EXPECT_NEAR(Number(map, "worldY"), 60, 1e-3);
}

TEST_F(SkeletonSkinTest, SlotColoursAndTheSlotsCurrentAttachments) {
    CSkeletonInstance* s = Hero(SkeletonSprite());
    EXPECT_EQ(s->GetSlotColour("head"), 0xFF0000FFu);  // pure red
    EXPECT_EQ(s->GetSlotColour("nowhere"), 0xFFFFFFFFu);
    EXPECT_EQ(s->GetSlotAlpha("nowhere"), 1.0f);
    s->SetSlotColour("body", 0x00FF80);
    s->SetSlotAlpha("body", 0.25f);
    EXPECT_EQ(s->GetSlotColour("body"), 0xFF00FF80u);
    EXPECT_EQ(s->GetSlotAlpha("body"), 0.25f);
    s->SetSlotColour("nowhere", 0);
    // Out-of-range channels are clamped.
    s->skeleton->FindSlot("body")->colour = {2.0f, -1.0f, std::nanf(""), 1.0f};
    EXPECT_EQ(s->GetSlotColour("body"), 0xFF0000FFu);

    s->SetAttachment("head", nullptr);
    int32_t list = DsList_Create();
    s->GetSlotData(list);
    CDS_List* l = GetDsList(list);
    ASSERT_EQ(l->m_count, 3);
    std::vector<std::string> rows;
    for (int32_t k = 0; k < 3; ++k) {
        int32_t map = int32_t(l->m_items[k].real);
        rows.push_back(Entry(map, "name") + " " + Entry(map, "bone") + " " + Entry(map, "attachment"));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"body root body", "head arm (none)", "hitbox root hitbox"}));
    s->GetSlotData(list + 100);  // no such list: nothing
}

// The collector on: skin structs are kept by their users, not by the script alone.
class SkeletonSkinCollectionTest : public GCTest {};

TEST_F(SkeletonSkinCollectionTest, ASharedSkinStructOutlivesTheScriptAndGoesWhenUnused) {
    std::unique_ptr<CSkeletonSprite> record = SkeletonRecord();
    std::unique_ptr<CSkeletonInstance> a(record->CreateInstance()), b(record->CreateInstance());
    const char* names[] = {"default", "third"};
    auto* skin = static_cast<CSkeletonSkin*>(a->CreateSkin("mix", names, 2));
    StoreObject(GlobalObject, "skin", skin);
    const std::shared_ptr<kit::Attachment>& body = record->skeletonData->defaultSkin->entries[0].attachment;
    long shared = body.use_count();
    a->SetSkinStruct(skin);
    b->SetSkinStruct(skin);
    EXPECT_EQ(skin->useCount, 2);

    StoreObject(GlobalObject, "skin", nullptr);
    GC_Collect(4);
    ASSERT_TRUE(InTable(skin));
    EXPECT_STREQ(b->GetSkin(), "mix");

    a->SetSkinByName("other");
    GC_Collect(4);
    ASSERT_TRUE(InTable(skin));
    b->SetSkinByName(nullptr);
    EXPECT_EQ(skin->useCount, 0);
    GC_Collect(4);
    EXPECT_FALSE(InTable(skin));
    EXPECT_EQ(body.use_count(), shared - 1);  // the merged skin's hold on it is gone
}

TEST_F(SkeletonSkinCollectionTest, ASkinStructShowsOnlyOnSkeletonsOfItsOwnDataAndDiesWithIt) {
    // Two records from the same texts still have data of their own: a mesh of one names bones
    // of its own skeleton, and its regions lie in its own atlas.
    std::unique_ptr<CSkeletonSprite> mine = SkeletonRecord(), theirs = SkeletonRecord();
    std::unique_ptr<CSkeletonInstance> a(mine->CreateInstance()), b(theirs->CreateInstance());
    const char* names[] = {"other"};
    auto* skin = static_cast<CSkeletonSkin*>(a->CreateSkin("mix", names, 1));
    StoreObject(GlobalObject, "skin", skin);
    a->SetSkinStruct(skin);
    std::string printed = testsupport::Captured([&] { b->SetSkinStruct(skin); });
    EXPECT_NE(printed.find("Skin mix was made for another skeleton\n"), std::string::npos) << printed;
    EXPECT_STREQ(b->GetSkin(), "default");
    EXPECT_EQ(skin->useCount, 1);

    // The data goes while the script still holds the struct and an instance shows it.
    mine.reset();
    EXPECT_EQ(skin->skin, nullptr);
    EXPECT_EQ(skin->useCount, 0);
    EXPECT_EQ(a->skinStruct, nullptr);
    testsupport::Captured([&] { b->SetSkinStruct(skin); });
    EXPECT_STREQ(b->GetSkin(), "default");
    StoreObject(GlobalObject, "skin", nullptr);
    GC_Collect(4);
    EXPECT_FALSE(InTable(skin));
}

TEST_F(SkeletonSkinCollectionTest, TearingDownEveryObjectLeavesUsersNothingDangling) {
    std::unique_ptr<CSkeletonSprite> record = SkeletonRecord();
    std::unique_ptr<CSkeletonInstance> a(record->CreateInstance());
    const char* names[] = {"other"};
    a->SetSkinStruct(a->CreateSkin("mix", names, 1));
    GCObjectTable::FreeAll();
    EXPECT_EQ(a->skinStruct, nullptr);
    EXPECT_STREQ(a->GetSkin(), "");
    a->SetSkinByName(nullptr);
    EXPECT_STREQ(a->GetSkin(), "default");
}

} // namespace
