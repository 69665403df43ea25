// Skeleton instances on instances of a room: frames moving the tracks (wraps, rewinds), track
// operations, animation events and Other events 58 and 59, bounds, the collision tests and
// the slots under a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Physics/Physics_Skeleton.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "datafile/SkeletonWriter.h"
#include "runner/Files/Animation/SkeletonTestData.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

class SkeletonInstanceTest : public CommandTest {
protected:
    int32_t object = -1;
    std::vector<std::string> seen;  // "58" and "59 name track integer float string"

    void SetUp() override {
        CommandTest::SetUp();
        GameSpeed_SetFPS(60);
        std::vector<TestHandler> handlers;
        handlers.push_back({7, 58, [this](CInstance*, CInstance*) { seen.push_back("58"); }});
        handlers.push_back({7, 59, [this](CInstance*, CInstance*) {
                                int32_t map = CurrentEventDataMap;
                                seen.push_back("59 " + Text(map, "name") + " " + Number(map, "track") + " " +
                                               Number(map, "integer") + " " + Number(map, "float") + " " +
                                               Text(map, "string"));
                                lastMap = map;
                            }});
        TestObject spec = TestObject::WithFlags("obj_hero", 0, -1, -1);
        spec.handlers = std::move(handlers);
        object = Object_Define(std::move(spec));
    }
    int32_t lastMap = -1;

    static std::string Text(int32_t map, const char* key) {
        CDS_Map* m = GetDsMap(map);
        RValue k{};
        RValue_InitString(&k, key);
        MapEntry* e = m ? m->Find(&k) : nullptr;
        RValue_Release(&k);
        return e ? RValue_StringOrEmpty(&e->value) : "<none>";
    }
    static std::string Number(int32_t map, const char* key) {
        CDS_Map* m = GetDsMap(map);
        RValue k{};
        RValue_InitString(&k, key);
        MapEntry* e = m ? m->Find(&k) : nullptr;
        RValue_Release(&k);
        char text[32];
        std::snprintf(text, sizeof text, "%g", e ? e->value.real : -999.0);
        return text;
    }

    // A skeleton sprite from the texts, colliding by its skeleton.
    static int32_t SkeletonSprite(const std::string& json = skeleton_test::Json(), int32_t speedType = 1,
                                  float speed = 1) {
        int32_t index = DefineSprite(0, 0, 15, 15);
        CSprite* sprite = Sprite_GetByIndex(index);
        datafile::SkeletonBlock block;
        block.json = json;
        block.atlas = skeleton_test::Atlas();
        block.pages = {{{64, 64, 0}}};
        std::vector<uint8_t> bytes = datafile::SkeletonBlockBytes(block);
        auto* record = new CSkeletonSprite();
        EXPECT_TRUE(record->LoadFromGameData(bytes.data() + 20, int32_t(block.json.size()),
                                             int32_t(block.atlas.size()), 1, sprite, 0))
            << record->error;
        sprite->type = SPRITE_SKELETON;
        sprite->skeleton = record;
        sprite->frameCount = 2147483647;
        sprite->collisionKind = SPRITE_COLLISION_SKELETON;
        sprite->playbackSpeedType = speedType;
        sprite->playbackSpeed = speed;
        return index;
    }
    CInstance* Hero(int32_t sprite, float x = 0, float y = 0) {
        CInstance* i = Place(object, x, y);
        i->SetSpriteIndex(sprite);
        return i;
    }
    static float TrackFrames(CSkeletonInstance* s, int32_t track) {
        return s->state->GetCurrent(track)->trackTime * 60.0f;
    }
};

// Each case shows frames in turn (scale 1, angle 0) and checks where track 0 ends, in frames
// of its time, and the direction kept.
TEST_F(SkeletonInstanceTest, FramesMoveTheTracksWithWrapsAndRewinds) {
    int32_t sprite = SkeletonSprite();
    const struct {
        const char* what;
        std::vector<float> frames;
        float trackFrames;
        int32_t direction;
    } cases[] = {
        {"29 to 1 after +1 steps wraps forwards by 2", {27, 28, 29, 1}, 31, 0},
        {"10 to 5 after +1 steps wraps forwards by 25", {9, 10, 5}, 35, -1},
        {"10 to 5 after a jump goes back by 5", {25, 10, 5}, 5, -1},
        {"a jump forwards of more than half", {20}, 20, 0},
        {"the same frame again changes nothing", {12, 12}, 12, 1},
    };
    for (const auto& c : cases) {
        CInstance* hero = Hero(sprite);
        CSkeletonInstance* s = hero->GetSkeletonInstance();
        ASSERT_TRUE(s && s->skeleton);
        for (float f : c.frames) s->Update(f, 1, 1, 0, nullptr, nullptr);
        EXPECT_NEAR(TrackFrames(s, 0), c.trackFrames, 1e-3) << c.what;
        EXPECT_EQ(s->direction, c.direction) << c.what;
    }
}

TEST_F(SkeletonInstanceTest, GoingBackPinsOneShotTracksAtZeroAndWrapsLoopingOnes) {
    CInstance* hero = Hero(SkeletonSprite());
    CSkeletonInstance* s = hero->GetSkeletonInstance();
    s->Update(25, 1, 1, 0, nullptr, nullptr);
    EXPECT_FALSE(s->SetAnimationExt("run", 1, false, nullptr));  // other tracks never report a mix
    EXPECT_FALSE(s->SetAnimationExt("run", 2, true, nullptr));
    s->Update(10, 1, 1, 0, nullptr, nullptr);  // 15 frames (0.25 s) back
    EXPECT_NEAR(TrackFrames(s, 0), 10, 1e-3);
    EXPECT_FLOAT_EQ(s->state->GetCurrent(1)->trackTime, 0);
    EXPECT_NEAR(s->state->GetCurrent(2)->trackTime, 1.25f, 1e-5);
}

TEST_F(SkeletonInstanceTest, TrackOperationsAndTheirEmptyAnswers) {
    int32_t perFrame = SkeletonSprite(), perSecond = SkeletonSprite(skeleton_test::Json(), 0, 30);
    CInstance* hero = Hero(perFrame);
    CSkeletonInstance* s = hero->GetSkeletonInstance();
    EXPECT_STREQ(s->GetAnimation(0), "walk");
    // No mix: a restart at frame 0; a mix keeps the frame and reports it.
    s->Update(12, 1, 1, 0, nullptr, nullptr);
    EXPECT_FALSE(s->SetAnimation("run", true, hero));
    EXPECT_EQ(s->time, 0);
    EXPECT_TRUE(s->dirty);
    s->Update(12, 1, 1, 0, nullptr, nullptr);
    s->SetMix("run", "walk", 0.25f);
    EXPECT_TRUE(s->SetAnimation("walk", true, hero));
    EXPECT_EQ(s->time, 12);
    EXPECT_FALSE(s->SetAnimation("fly", true, hero));
    EXPECT_STREQ(s->GetAnimation(0), "walk");
    EXPECT_FALSE(s->SetAnimationExt(nullptr, 3, true, nullptr));  // no name off track 0 finds nothing
    for (int32_t track : {-1, 7}) {
        EXPECT_EQ(s->GetPosition(track), 0) << track;
        EXPECT_EQ(s->GetFrameCount(nullptr, track), 0) << track;
        EXPECT_STREQ(s->GetAnimation(track), "") << track;
        EXPECT_FALSE(s->IsLooping(track)) << track;
    }
    // The sprite's speed counts only in frames per second; the position is always at game speed.
    CSprite* second = Sprite_GetByIndex(perSecond);
    EXPECT_FLOAT_EQ(s->GetFrameCount(Sprite_GetByIndex(perFrame), 0), 30);
    EXPECT_FLOAT_EQ(s->GetFrameCount(second, 0), 15);
    s->SetFrame(0, 40);  // wraps into 30 frames at the game speed
    EXPECT_NEAR(s->GetPosition(0), 10, 1e-3);
    EXPECT_TRUE(s->dirty);
    s->SetAnimationExt("run", 1, false, nullptr);
    EXPECT_FALSE(s->IsFinished(1));
    s->state->GetCurrent(1)->trackTime = 2;
    EXPECT_TRUE(s->IsFinished(1));
    s->ClearTrack(1, false, 0);
    EXPECT_STREQ(s->GetAnimation(1), "");
    // Event frames at the game speed, with warnings when there are none.
    EXPECT_EQ(s->GetEventFrames("run", "step"), (std::vector<float>{30, 60}));
    EXPECT_TRUE(s->GetEventFrames("fly", "step").empty());
    EXPECT_TRUE(s->GetEventFrames("still", "step").empty());
    EXPECT_TRUE(s->GetEventFrames("run", "jump").empty());
}

// Own-sprite draws pose with the instance: Other event 58 on every draw, each key event once
// per frame with its values in event_data, whose map is gone afterwards. Box updates raise no 58.
TEST_F(SkeletonInstanceTest, DrawsRaiseUpdateEventsAndKeyEventsOnce) {
    int32_t sprite = SkeletonSprite();
    CInstance* hero = Hero(sprite);
    CSprite* s = Sprite_GetByIndex(sprite);
    auto draw = [&](float frame) {
        g_DrawingInstance = hero;
        Skeleton_DrawSprite(s, frame, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        g_DrawingInstance = nullptr;
    };
    draw(0);
    seen.clear();
    draw(15);  // crosses the step at 0.25 s
    draw(15);
    EXPECT_EQ(seen, (std::vector<std::string>{"59 step 0 3 0.5 left", "58", "58"}));
    EXPECT_EQ(CurrentEventDataMap, -1);
    EXPECT_EQ(GetDsMap(lastMap), nullptr);
    seen.clear();
    hero->image_index = 20;
    Compute_BoundingBox(hero, false);
    EXPECT_TRUE(seen.empty());
    // A frame that is shown again (here by a draw after the box update) raises nothing new.
    hero->image_index = 25;
    hero->MarkBoxDirty();
    Compute_BoundingBox(hero, false);
    draw(25);
    EXPECT_EQ(seen, (std::vector<std::string>{"58"}));
}

TEST_F(SkeletonInstanceTest, AFrameCountChangeRescalesTheImageIndex) {
    CInstance* hero = Hero(SkeletonSprite());
    hero->image_index = 15;
    EXPECT_FLOAT_EQ(hero->GetImageIndex(), 15);
    CSkeletonInstance* s = hero->GetSkeletonInstance();
    s->SetMix("walk", "run", 0.1f);
    s->time = 15;
    s->SetAnimation("run", true, hero);  // 90 frames instead of 30
    EXPECT_FLOAT_EQ(hero->GetImageIndex(), 45);
    EXPECT_FLOAT_EQ(s->time, 45);
}

// A copy (as instance_copy makes) shows the same animations on the same tracks at the same time, with
// the mixes and the collision-drawing flag.
TEST_F(SkeletonInstanceTest, CopiesKeepTracksMixesAndPose) {
    CInstance* hero = Hero(SkeletonSprite());
    CSkeletonInstance* s = hero->GetSkeletonInstance();
    s->SetAnimation("run", true, nullptr);
    s->SetAnimationExt("walk", 1, true, nullptr);
    s->SetMix("run", "walk", 0.3f);
    s->SetDrawCollision(true);
    s->Update(20, 1, 1, 0, nullptr, nullptr);
    auto copy = std::make_unique<CSkeletonInstance>();
    copy->CopyFrom(s);
    ASSERT_TRUE(copy->skeleton);
    EXPECT_STREQ(copy->GetAnimation(0), "run");
    EXPECT_STREQ(copy->GetAnimation(1), "walk");
    EXPECT_FLOAT_EQ(copy->time, 20);
    EXPECT_EQ(copy->direction, 0);
    EXPECT_FALSE(copy->dirty);
    EXPECT_TRUE(copy->drawCollision);
    const kit::SkeletonData* data = copy->skeletonData;
    EXPECT_FLOAT_EQ(copy->mixData->GetMix(data->FindAnimation("run"), data->FindAnimation("walk")), 0.3f);
    EXPECT_NEAR(copy->skeleton->bones[0].x, s->skeleton->bones[0].x, 1e-4);
    EXPECT_NEAR(copy->skeleton->bones[1].rotation, s->skeleton->bones[1].rotation, 1e-4);
}

// ---- Bounds and collisions ----

std::string BoxJson(const std::string& vertices, bool withBox = true) {
    return R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","x":10}],
      "slots":[{"name":"body","bone":"root","attachment":"body"},{"name":"head","bone":"arm","attachment":"head"})" +
           std::string(withBox ? R"(,{"name":"hitbox","bone":"root","attachment":"hitbox"})" : "") + R"(],
      "skins":[{"name":"default","attachments":[
        {"slot":"body","name":"body","width":20,"height":20},
        {"slot":"head","name":"head","width":10,"height":10})" +
           (withBox ? R"(,{"slot":"hitbox","name":"hitbox","type":"boundingbox","vertexCount":)" +
                          std::to_string(std::count(vertices.begin(), vertices.end(), ',') / 2 + 1) +
                          R"(,"vertices":[)" + vertices + "]}"
                    : std::string()) +
           R"(]}],"animations":[{"name":"idle"}]})";
}

// A sprite whose record is replaced frees the data its instances' states were built from: they
// get new states instead of reading freed data.
TEST_F(SkeletonInstanceTest, AReplacedRecordGivesInstancesNewStates) {
    int32_t sprite = SkeletonSprite(), other = SkeletonSprite(BoxJson("0,0,4,0,0,4"));
    CInstance* hero = Hero(sprite);
    hero->GetSkeletonInstance()->Update(10, 1, 1, 0, nullptr, nullptr);
    CSprite* s = Sprite_GetByIndex(sprite);
    CSprite* o = Sprite_GetByIndex(other);
    delete s->skeleton;
    s->skeleton = o->skeleton;
    o->skeleton = nullptr;
    CSkeletonInstance* state = hero->GetSkeletonInstance();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->skeletonData, s->skeleton->skeletonData);
    EXPECT_EQ(state->GetNumBounds(), 1);
}

TEST_F(SkeletonInstanceTest, WithoutBoundingBoxesNothingCollides) {
    CInstance* hero = Hero(SkeletonSprite(BoxJson("", false)), 50, 50);
    CSkeletonInstance* s = hero->GetSkeletonInstance();
    EXPECT_EQ(s->GetNumBounds(), 0);
    float box[4];
    EXPECT_FALSE(s->ComputeBoundingBox(box, 0, 50, 50, 1, 1, 0));
    EXPECT_FALSE(s->ContainsPoint(0, 50, 50, 1, 1, 0, 50, 50));
    EXPECT_FALSE(hero->CollisionPoint(50, 50, true));
    float minX;
    EXPECT_FALSE(s->GetMinMax(&minX, &minX, &minX, &minX));
}

TEST_F(SkeletonInstanceTest, RotatedBoundsTurnWithTheInstance) {
    // A triangle (0, 0), (10, 0), (0, 5) authored y-up: (0, -5) once y points down.
    CInstance* hero = Hero(SkeletonSprite(BoxJson("0,0,10,0,0,5")), 100, 100);
    hero->image_angle = 90;
    CSkeletonInstance* s = hero->GetSkeletonInstance();
    float box[4];
    ASSERT_TRUE(s->ComputeBoundingBox(box, 0, 100, 100, 1, 1, 90));
    const char* name = nullptr;
    int32_t count = 0;
    std::vector<float> points;
    ASSERT_TRUE(s->GetBounds(0, &name, &count, &points));
    EXPECT_STREQ(name, "hitbox");
    ASSERT_EQ(count, 3);
    EXPECT_NEAR(points[2], 0, 1e-4);  // (10, 0) -> (0, -10)
    EXPECT_NEAR(points[3], -10, 1e-4);
    EXPECT_NEAR(box[0], 95, 1e-4);
    EXPECT_NEAR(box[1], 90, 1e-4);
    EXPECT_NEAR(box[2], 100, 1e-4);
    EXPECT_NEAR(box[3], 100, 1e-4);
    EXPECT_FALSE(s->GetBounds(1, &name, &count, nullptr));
    EXPECT_FALSE(s->GetBounds(-1, &name, &count, nullptr));
    ExpectBox(hero, 95, 90, 100, 100);
    EXPECT_TRUE(hero->CollisionPoint(98, 95, true));
    EXPECT_FALSE(hero->CollisionPoint(95.5f, 90.5f, true));  // inside the box, outside the triangle
}

TEST_F(SkeletonInstanceTest, ShapeTestsFollowTheirEdgeRules) {
    CInstance* big = Hero(SkeletonSprite(BoxJson("-100,-100,100,-100,100,100,-100,100")), 0, 0);
    CSkeletonInstance* b = big->GetSkeletonInstance();
    // An ellipse wholly inside a large polygon hits through its pixels.
    EXPECT_TRUE(b->IntersectsEllipse(0, 0, 0, 1, 1, 0, -10, -10, 10, 10));
    EXPECT_TRUE(big->CollisionEllipse(-10, -10, 10, 10, true));
    EXPECT_TRUE(b->IntersectsEllipse(0, 0, 0, 1, 1, 30, -10, -10, 10, 10));
    EXPECT_FALSE(b->IntersectsEllipse(0, 0, 0, 1, 1, 0, 150, 150, 170, 170));
    CInstance* small = Hero(SkeletonSprite(BoxJson("-2,-2,2,-2,2,2,-2,2")), 0, 0);
    CSkeletonInstance* s = small->GetSkeletonInstance();
    // A rectangle holding the small square off its diagonal misses it; one crossing an edge hits.
    EXPECT_FALSE(s->IntersectsRectangle(0, 0, 0, 1, 1, 0, -5, -5, 45, 5));
    EXPECT_TRUE(s->IntersectsRectangle(0, 0, 0, 1, 1, 0, 1, -5, 45, 5));
    EXPECT_TRUE(s->IntersectsSegment(0, 0, 0, 1, 1, 0, -10, 0, 10, 0));
    EXPECT_FALSE(s->IntersectsSegment(0, 0, 0, 1, 1, 0, -10, 3, 10, 3));
    // Two skeletons meet when an edge of one crosses a polygon of the other, not by containment.
    EXPECT_TRUE(b->IntersectsBox(0, 0, 0, 1, 1, 0, s, 0, 100, 0, 1, 1, 0));
    EXPECT_FALSE(b->IntersectsBox(0, 0, 0, 1, 1, 0, s, 0, 10, 10, 1, 1, 0));
    small->x = 100;
    small->MarkBoxDirty();
    EXPECT_TRUE(Collision_Instance(big, small, true));
    small->x = 300;
    small->MarkBoxDirty();
    EXPECT_FALSE(Collision_Instance(big, small, true));
}

TEST_F(SkeletonInstanceTest, InstancesCollideWithAPreciseMask) {
    CInstance* hero = Hero(SkeletonSprite(BoxJson("-5,-5,5,-5,5,5,-5,5")), 50, 50);
    // A 10 x 10 sprite solid only in its left half.
    TestSprite t;
    t.width = t.height = 10;
    t.bboxRight = t.bboxBottom = 9;
    t.collisionKind = SPRITE_COLLISION_PRECISE;
    t.pixels.assign(100, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) t.pixels[size_t(y * 10 + x)] = 1;
    int32_t masked = Sprite_Add(t);
    int32_t plain = DefineObject("obj_wall");
    // The hero's square covers columns 45 to 55; the wall's solid columns are x to x + 4.
    CInstance* wall = Place(plain, 52, 45);
    wall->SetSpriteIndex(masked);
    const struct {
        float x;
        bool hit;
    } cases[] = {{52, true}, {46, true}, {53, true}, {40, false}, {36, false}};
    for (const auto& c : cases) {
        wall->x = c.x;
        wall->MarkBoxDirty();
        EXPECT_EQ(Collision_Instance(hero, wall, true), c.hit) << c.x;
    }
}

TEST_F(SkeletonInstanceTest, SlotsUnderAPointComeFrontMostFirst) {
    int32_t sprite = SkeletonSprite();
    CInstance* hero = Hero(sprite, 100, 100);
    CSkeletonSprite* data = Sprite_GetByIndex(sprite)->skeleton;
    int32_t list = DsList_Create();
    auto names = [&](float px, float py) {
        data->FindSlotsAtPoint(hero, nullptr, nullptr, 0, 1, 1, 0, px, py, list);
        std::vector<std::string> out;
        CDS_List* l = GetDsList(list);
        for (int32_t k = 0; k < l->Size(); ++k) out.push_back(RValue_StringOrEmpty(l->GetItem(k)));
        return out;
    };
    EXPECT_EQ(names(8, 0), (std::vector<std::string>{"hitbox", "head", "body"}));
    EXPECT_EQ(names(10, 0), (std::vector<std::string>{"head"}));  // on the edges of body and hitbox
    EXPECT_TRUE(names(40, 0).empty());
    // Without an instance a temporary state answers the same.
    data->FindSlotsAtPoint(nullptr, "walk", "default", 0, 1, 1, 0, 8, 0, list);
    EXPECT_EQ(GetDsList(list)->Size(), 3);
    DsList_DestroyIndex(list);
}

} // namespace
