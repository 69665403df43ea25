// The skeletal-animation kit on its own: the atlas and JSON readers with their checks, world
// transforms in y-down mode, timelines, mixing and key events of the animation state, bounding
// polygons and the clipper.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "runner/Files/Animation/SkeletonTestData.h"

namespace {

std::vector<std::string> g_created;
void RecordPage(kit::AtlasPage* page, const char* path) { g_created.push_back(std::string(path) + " " + page->name); }

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_created.clear();
        kit::PageHooks hooks;
        hooks.create = RecordPage;
        kit::SetPageHooks(hooks);
        kit::SetYDown(true);
    }
    void TearDown() override { kit::SetPageHooks({}); }

    static std::unique_ptr<kit::Atlas, void (*)(kit::Atlas*)> ReadAtlas(const std::string& text, std::string* error,
                                                                        const char* folder = "") {
        return {kit::Atlas_Create(text.data(), text.size(), folder, nullptr, error), kit::Atlas_Dispose};
    }
    static std::string JsonError(const std::string& json) {
        std::string error;
        auto atlas = ReadAtlas(skeleton_test::Atlas(), &error);
        kit::SkeletonJson reader(atlas.get());
        std::unique_ptr<kit::SkeletonData> data(reader.ReadSkeletonData(json.data(), json.size()));
        return data ? "" : reader.Error();
    }
};

TEST_F(KitTest, AtlasTextGivesPagesAndRegionsAndCallsTheHookPerPage) {
    std::string error;
    auto atlas = ReadAtlas(skeleton_test::Atlas() + "page second.png\nsize 8 4\npma 1\nregion dot\nbounds 2 1 4 2\n"
                                                    "offsets 1 1 6 4\n",
                           &error, "hero/");
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->pages.size(), 2u);
    EXPECT_EQ(g_created, (std::vector<std::string>{"hero/hero.png hero.png", "hero/second.png second.png"}));
    EXPECT_FALSE(atlas->pages[0]->premultiplied);
    EXPECT_TRUE(atlas->pages[1]->premultiplied);
    const kit::AtlasRegion* dot = atlas->FindRegion("dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->page, atlas->pages[1].get());
    EXPECT_FLOAT_EQ(dot->u, 0.25f);
    EXPECT_FLOAT_EQ(dot->v2, 0.75f);
    EXPECT_EQ(dot->originalWidth, 6);
    EXPECT_FLOAT_EQ(dot->offsetX, 1);
    EXPECT_EQ(atlas->FindRegion("head")->width, 16);
}

TEST_F(KitTest, MalformedAtlasTextsAreRefusedBeforeAnyPageIsMade) {
    const char* cases[] = {
        "region x\nbounds 0 0 1 1\n",                             // region before a page
        "page p.png\nregion x\nbounds 0 0 1 1\n",                 // page without size
        "page p.png\nsize 8 8\nregion x\nbounds 4 4 5 1\n",       // outside its page
        "page p.png\nsize 8 8\nregion x\n",                       // region without bounds
        "page p.png\nsize 8\n",                                   // a number missing
        "page p.png\nsize 8 8 8\n",                               // one too many
        "page p.png\nsize 0 8\n",                                 // empty page
        "page p.png\nsize 99999 8\n",                             // beyond the largest page
        "page ../up.png\nsize 8 8\n",                             // climbs out of the folder
        "page /etc/p.png\nsize 8 8\n",                            // absolute
        "page p.png\nsize 8 8\nregion x\nbounds 0 0 4 4\noffsets 2 0 4 4\n",  // does not fit its original
        "page p.png\nsize 8 8\nwhatever 1\n",                     // unknown keyword
        "page p.png\nsize 8 8\npma 2\n",                          // flag out of range
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(ReadAtlas(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string zero("page p.png\nsize 8 8\nregion a\0b\nbounds 0 0 1 1\n", 42);
    std::string error;
    EXPECT_FALSE(ReadAtlas(zero, &error));
    EXPECT_TRUE(g_created.empty());
}

TEST_F(KitTest, SkeletonJsonReadsBonesSlotsSkinsEventsAndAnimations) {
    std::string error;
    auto atlas = ReadAtlas(skeleton_test::Atlas(), &error);
    kit::SkeletonJson reader(atlas.get());
    std::string json = skeleton_test::Json();
    // The text may be followed by other bytes: only its length is read.
    std::string padded = json + "garbage";
    std::unique_ptr<kit::SkeletonData> data(reader.ReadSkeletonData(padded.data(), json.size()));
    ASSERT_TRUE(data) << reader.Error();
    EXPECT_EQ(data->name, "hero");
    ASSERT_EQ(data->bones.size(), 2u);
    EXPECT_EQ(data->bones[1]->parent, data->bones[0].get());
    const kit::SlotData* head = data->FindSlot("head");
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->hasDark);
    EXPECT_FLOAT_EQ(head->colour.g, 0);
    EXPECT_NEAR(head->dark.b, 48 / 255.0, 1e-6);
    ASSERT_TRUE(data->defaultSkin);
    auto* body = static_cast<kit::RegionAttachment*>(data->defaultSkin->GetAttachment(0, "body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->region, atlas->FindRegion("body"));
    EXPECT_EQ(data->skins.size(), 3u);
    EXPECT_FLOAT_EQ(data->FindAnimation("walk")->duration, 0.5f);
    EXPECT_FLOAT_EQ(data->FindAnimation("run")->duration, 1.5f);
    const kit::EventTimeline* steps = data->FindAnimation("run")->FirstEventTimeline();
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->events[0].stringValue, "");
    EXPECT_FALSE(steps->events[0].hasString);
    EXPECT_EQ(steps->events[1].stringValue, "right");
}

TEST_F(KitTest, SkeletonJsonRefusesBrokenReferencesAndValues) {
    auto withBones = [](const std::string& rest) { return R"({"bones":[{"name":"root"}],)" + rest + "}"; };
    const struct {
        std::string json;
        const char* reason;
    } cases[] = {
        {R"({"bones":[{"name":"a","parent":"b"},{"name":"b"}]})", "parent not found"},
        {R"({"bones":[{"name":"a"},{"name":"a"}]})", "duplicate bone"},
        {withBones(R"("slots":[{"name":"s","bone":"nope"}])"), "bone not found"},
        {withBones(R"("slots":[{"name":"s","bone":"root","colour":"fff"}])"), "colour"},
        {withBones(R"("slots":[{"name":"s","bone":"root","blend":"glow"}])"), "blend"},
        {withBones(R"("slots":[{"name":"s","bone":"root"}],"skins":[{"name":"default","attachments":[{"slot":"s","name":"x"}]}])"),
         "Region not found"},
        {withBones(R"("skins":[{"name":"default","attachments":[{"slot":"nope","name":"body"}]}])"), "slot not found"},
        {withBones(R"("slots":[{"name":"s","bone":"root"}],"skins":[{"name":"default","attachments":[{"slot":"s","name":"m","path":"body","type":"mesh","uvs":[0,0,1,0,1,1],"triangles":[0,1,3],"vertices":[0,0,1,0,1,1]}]}])"),
         "triangle index"},
        {withBones(R"("slots":[{"name":"s","bone":"root"}],"skins":[{"name":"default","attachments":[{"slot":"s","name":"b","type":"boundingbox","vertexCount":1,"vertices":[1,5,0,0,1]}]}])"),
         "weighted vertex"},
        {withBones(R"("animations":[{"name":"x","bones":[{"bone":"root","rotate":[{"time":1},{"time":0.5}]}]}])"),
         "in order"},
        {withBones(R"("animations":[{"name":"x","bones":[{"bone":"root","rotate":[{"time":-1}]}]}])"), "non-negative"},
        {withBones(R"("animations":[{"name":"x","events":[{"time":0,"name":"nope"}]}])"), "event not found"},
        {withBones(R"("slots":[{"name":"s","bone":"root"},{"name":"t","bone":"root"}],"animations":[{"name":"x","drawOrder":[{"time":0,"order":["s"]}]}])"),
         "every slot"},
        {withBones(R"("animations":[{"name":"x","bones":[{"bone":"root","rotate":[{"time":0,"angle":1e999}]}]}])"),
         "out of range"},
        {withBones(R"("animations":[{"name":"x","bones":[{"bone":"root","rotate":[{"time":0,"angle":"1"}]}]}])"),
         "not a number"},
        {R"({"bones":[{"name":"root"}]} trailing)", "does not parse"},
        {R"({"bones":[{"name":"root"})", "does not parse"},
        {R"([1,2])", "not a JSON object"},
    };
    for (const auto& c : cases) {
        std::string error = JsonError(c.json);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
    }
}

struct Posed {
    std::string error;
    std::unique_ptr<kit::Atlas, void (*)(kit::Atlas*)> atlas{nullptr, kit::Atlas_Dispose};
    std::unique_ptr<kit::SkeletonData> data;
    std::unique_ptr<kit::Skeleton> skeleton;
    explicit Posed(const std::string& json = skeleton_test::Json()) {
        std::string text = skeleton_test::Atlas();
        atlas.reset(kit::Atlas_Create(text.data(), text.size(), "", nullptr, &error));
        kit::SkeletonJson reader(atlas.get());
        data.reset(reader.ReadSkeletonData(json.data(), json.size()));
        if (data) {
            skeleton = std::make_unique<kit::Skeleton>(data.get());
            skeleton->SetSkin(data->defaultSkin);
            skeleton->SetSlotsToSetupPose();
        }
    }
};

TEST_F(KitTest, WorldTransformsFollowTheBonesWithYDown) {
    Posed p;
    ASSERT_TRUE(p.skeleton);
    kit::Skeleton& s = *p.skeleton;
    s.bones[0].rotation = 90;
    s.x = 100;
    s.y = 50;
    s.UpdateWorldTransform();
    // The arm sits 10 along the root's x axis, which now points up: y decreases downwards-positive.
    EXPECT_NEAR(s.bones[1].worldX, 100, 1e-4);
    EXPECT_NEAR(s.bones[1].worldY, 40, 1e-4);
    float lx, ly;
    s.bones[0].WorldToLocal(100, 40, &lx, &ly);
    EXPECT_NEAR(lx, 10, 1e-4);
    EXPECT_NEAR(ly, 0, 1e-4);
    // A region's corners go bottom-left, top-left, top-right, bottom-right: y-down flips them.
    s.bones[0].rotation = 0;
    s.x = s.y = 0;
    s.UpdateWorldTransform();
    float corners[8];
    static_cast<kit::RegionAttachment*>(s.slots[0].attachment)->ComputeWorldVertices(s.slots[0], corners, 0, 2);
    EXPECT_FLOAT_EQ(corners[0], -10);
    EXPECT_FLOAT_EQ(corners[1], 10);
    EXPECT_FLOAT_EQ(corners[3], -10);
}

TEST_F(KitTest, StatePosesTracksMixesAndDeliversEachKeyEventOnce) {
    Posed p;
    ASSERT_TRUE(p.skeleton);
    kit::AnimationStateData mixes(p.data.get());
    kit::AnimationState state(&mixes);
    static std::vector<std::string> fired;
    fired.clear();
    state.listener = [](kit::AnimationState*, int32_t type, kit::TrackEntry* entry, const kit::Event* event) {
        fired.push_back(std::to_string(type) + " " + event->data->name + " " + std::to_string(entry->trackIndex));
    };
    const kit::Animation* walk = p.data->FindAnimation("walk");
    state.SetAnimation(0, walk, true);
    state.Update(0.25f);
    state.Apply(*p.skeleton);
    EXPECT_NEAR(p.skeleton->bones[1].rotation, 45, 1e-4);
    EXPECT_EQ(fired, (std::vector<std::string>{"5 step 0"}));
    state.Apply(*p.skeleton);  // the same time again: nothing new
    EXPECT_EQ(fired.size(), 1u);
    state.Update(0.5f);  // wraps to 0.25 of the next loop
    state.Apply(*p.skeleton);
    EXPECT_EQ(fired.size(), 2u);
    // A mix of 0.2 s to "run": halfway, the arm holds walk's pose, the root moves by half of run's.
    mixes.SetMix("walk", "run", 0.2f);
    kit::TrackEntry* run = state.SetAnimation(0, p.data->FindAnimation("run"), false);
    ASSERT_TRUE(run->mixingFrom);
    state.Update(0.1f);
    state.Apply(*p.skeleton);
    EXPECT_NEAR(p.skeleton->bones[0].x, 0.5f * 1.0f, 1e-4);  // run at 0.1 s is x = 1, mixed by half
    state.Update(0.1f);
    EXPECT_FALSE(run->mixingFrom);
    state.Apply(*p.skeleton);
    EXPECT_NEAR(p.skeleton->bones[1].rotation, 0, 1e-4);  // walk's keys went back to the setup pose
    // Mixing out to the empty animation leaves the track empty once done.
    state.SetEmptyAnimation(0, 0.1f);
    state.Update(0.2f);
    EXPECT_EQ(state.GetCurrent(0), nullptr);
}

TEST_F(KitTest, BoundsFindTheFirstPolygonHitByAPointOrASegment) {
    Posed p;
    ASSERT_TRUE(p.skeleton);
    p.skeleton->UpdateWorldTransform();
    kit::SkeletonBounds bounds;
    bounds.Update(*p.skeleton, true);
    ASSERT_EQ(bounds.polygons.size(), 1u);
    EXPECT_FLOAT_EQ(bounds.minX, -10);
    EXPECT_FLOAT_EQ(bounds.maxY, 10);
    EXPECT_EQ(bounds.ContainsPoint(0, 0), bounds.boundingBoxes[0]);
    EXPECT_EQ(bounds.ContainsPoint(11, 0), nullptr);
    EXPECT_EQ(bounds.IntersectsSegment(-20, 0, 20, 0), bounds.boundingBoxes[0]);
    EXPECT_EQ(bounds.IntersectsSegment(-2, 0, 2, 0), nullptr);  // wholly inside crosses no edge
    EXPECT_EQ(bounds.IntersectsSegment(-20, 15, 20, 15), nullptr);
}

TEST_F(KitTest, ClipperKeepsTrianglesInsideTheClipPolygon) {
    Posed p;
    ASSERT_TRUE(p.skeleton);
    p.skeleton->UpdateWorldTransform();
    kit::ClippingAttachment clip("clip");
    clip.vertices = {0, 0, 10, 0, 10, 10, 0, 10};
    clip.worldVerticesLength = 8;
    kit::SkeletonClipping clipper;
    EXPECT_EQ(clipper.ClipStart(p.skeleton->slots[0], &clip), 4);
    EXPECT_TRUE(clipper.IsClipping());
    const float vertices[] = {-5, -5, 20, -5, -5, 20};
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    const uint16_t triangles[] = {0, 1, 2};
    clipper.ClipTriangles(vertices, triangles, 1, uvs);
    ASSERT_GE(clipper.clippedTriangles.size(), 3u);
    for (size_t k = 0; k < clipper.clippedVertices.size(); k += 2) {
        EXPECT_GE(clipper.clippedVertices[k], -1e-4f);
        EXPECT_LE(clipper.clippedVertices[k], 10 + 1e-4f);
        EXPECT_GE(clipper.clippedVertices[k + 1], -10 - 1e-4f);
        EXPECT_LE(clipper.clippedVertices[k + 1], 1e-4f);
    }
    clipper.ClipEnd();
    EXPECT_FALSE(clipper.IsClipping());
}

} // namespace
