// The room draw pass's order of Draw events with views off and on, the per-view instances made
// by a Draw Begin event, the single-instance shortcut and its full-walk fallbacks, and the
// surface-stack check. No graphics device: what is recorded is the events the pass performs.
#include <gtest/gtest.h>

#include <algorithm>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

// Every Draw event but the main one, and the main one.
const std::vector<TestHandler> kAllDrawEvents = {{8, 76, {}}, {8, 72, {}}, {8, 0, {}},  {8, 73, {}},
                                                 {8, 77, {}}, {8, 74, {}}, {8, 64, {}}, {8, 75, {}}};

class RoomDrawPassTest : public RunTest {
protected:
    // The events of type 8 traced since the last clear, as "number id".
    std::vector<std::string> DrawEvents() const {
        std::vector<std::string> out;
        for (const std::string& t : trace)
            if (t.rfind("event 8 ", 0) == 0) out.push_back(t.substr(8));
        return out;
    }
    void TearDown() override {
        g_SurfaceStackDepth = 0;
        RunTest::TearDown();
    }
};

TEST_F(RoomDrawPassTest, EventsRunInPassOrderWithoutViews) {
    StartWithObject("obj_drawn", kAllDrawEvents);
    DrawRoom();
    EXPECT_EQ(DrawEvents(), (std::vector<std::string>{"76 100000", "72 100000", "0 100000", "73 100000", "77 100000",
                                                      "74 100000", "64 100000", "75 100000"}));
}

TEST_F(RoomDrawPassTest, EachVisibleViewRunsBeginLayersAndEnd) {
    StartWithObject("obj_drawn", kAllDrawEvents);
    g_CurrentRoom->enableViews = true;
    g_CurrentRoom->views[0].visible = true;
    g_CurrentRoom->views[3].visible = true;
    std::vector<int32_t> views;
    test_objects::SetCode(Object_Find("obj_drawn"), 8, 0, [&](CInstance*, CInstance*) { views.push_back(g_CurrentView); });
    DrawRoom();
    EXPECT_EQ(DrawEvents(), (std::vector<std::string>{"76 100000", "72 100000", "0 100000", "73 100000", "72 100000",
                                                      "0 100000", "73 100000", "77 100000", "74 100000", "64 100000",
                                                      "75 100000"}));
    EXPECT_EQ(views, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(g_CurrentView, 0);
}

TEST_F(RoomDrawPassTest, InstanceMadeInDrawBeginIsDrawnInThatView) {
    int32_t made = Object_Define("obj_made", {{8, 0, {}}});
    CInstance* maker = StartWithObject("obj_maker", {{8, 72, {}}});
    ASSERT_NE(maker, nullptr);
    made = Object_Find("obj_made");
    CInstance* child = nullptr;
    test_objects::SetCode(Object_Find("obj_maker"), 8, 72, [&](CInstance*, CInstance*) {
        if (!child) child = g_CurrentRoom->CreateInstanceAtDepth(0, 0, 0, made);
    });
    DrawRoom();
    ASSERT_NE(child, nullptr);
    std::vector<std::string> events = DrawEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "72 100000");
    EXPECT_EQ(events[1], "0 " + std::to_string(child->id));
}

TEST_F(RoomDrawPassTest, ShortcutAndFullWalkReachTheRightInstances) {
    struct Case {
        const char* name;
        bool secondObject, secondInstance, firstDestroyed;
        std::vector<std::string> expected;
    } cases[] = {
        {"one object, one instance", false, false, false, {"64 100000"}},
        {"one object, two instances", false, true, false, {"64 100000", "64 100002"}},
        {"two objects", true, false, false, {"64 100000", "64 100001"}},
        {"destroyed first instance", false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        int32_t a = Object_Define("obj_a", {{8, 64, {}}});
        int32_t b = Object_Define("obj_b", {{8, c.secondObject ? 64 : 65, {}}});
        std::vector<PlacedInstance> placed = {{100000, a, 0, 0}, {100001, b, 0, 0}};
        if (c.secondInstance) placed.push_back({100002, a, 0, 0});
        DefineRooms({placed});
        g_Running = true;
        Run_GameInit(false);
        if (c.firstDestroyed) InstanceMap_Find(100000)->instanceFlags |= INSTANCE_DESTROY_PENDING;
        trace.clear();
        const float rect[4] = {0, 0, 100, 100};
        Layer_PerformDrawEvent(rect, 8, 64, 3);
        std::vector<std::string> events = DrawEvents();
        std::sort(events.begin(), events.end());  // the full walk goes in layer order
        EXPECT_EQ(events, c.expected);
    }
}

// On a room layer the instance elements come first and the walk over them ends at the first
// element of another kind: an instance placed after one gets no event. Other layer kinds walk on.
TEST_F(RoomDrawPassTest, RoomLayerWalkEndsAtTheFirstElementThatIsNotAnInstance) {
    for (int32_t kind : {LAYER_KIND_ROOM, LAYER_KIND_UI_VIEW}) {
        SCOPED_TRACE(kind);
        ResetWorld();
        int32_t a = Object_Define("obj_a", {{8, 64, {}}});
        DefineRooms({{{100000, a, 0, 0}, {100001, a, 0, 0}}});
        g_Running = true;
        Run_GameInit(false);
        CInstance* second = InstanceMap_Find(100001);
        ASSERT_NE(second, nullptr);
        CRoomLayer* layer = Layer_FindById(g_CurrentRoom, second->layer);
        ASSERT_NE(layer, nullptr);
        layer->kind = kind;
        // Taken off and put back as one that was deactivated: its element goes last, after a
        // sprite element added meanwhile.
        Layer_RemoveInstanceFromLayer(g_CurrentRoom, layer, second);
        Layer_AddElement(g_CurrentRoom, layer, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
        second->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
        Layer_AddInstance(g_CurrentRoom, layer, second, 0);
        second->instanceFlags &= ~INSTANCE_IN_DEACTIVATED_LIST;
        ASSERT_EQ(layer->elements.last->Kind(), LAYER_ELEMENT_INSTANCE);
        trace.clear();
        const float rect[4] = {0, 0, 100, 100};
        Layer_PerformDrawEvent(rect, 8, 64, kind);
        std::vector<std::string> events = DrawEvents();
        std::sort(events.begin(), events.end());
        const std::vector<std::string> expected =
            kind == LAYER_KIND_ROOM ? std::vector<std::string>{"64 100000"}
                                    : std::vector<std::string>{"64 100000", "64 100001"};
        EXPECT_EQ(events, expected);
    }
}

TEST_F(RoomDrawPassTest, PreDrawClearsOnlyWhenAnEventRuns) {
    StartWithObject("obj_pre", {{8, 76, {}}});
    const float rect[4] = {0, 0, 10, 10};
    EXPECT_TRUE(Layer_PerformPreDraw(rect, 8, 76, true));
    EXPECT_FALSE(Layer_PerformPreDraw(rect, 8, 76, false));
    EXPECT_FALSE(Layer_PerformPreDraw(rect, 8, 77, true)) << "no handler: nothing performed, nothing cleared";
}

TEST_F(RoomDrawPassTest, UnbalancedSurfaceStackRaisesAndSkipsTheCursor) {
    bool leak = false;
    StartWithObject("obj_leaky", {{8, 75, [&](CInstance*, CInstance*) {
                                       if (leak) g_SurfaceStackDepth = 2;
                                   }}});
    // With views the view loop leaves the last view index; only the cursor step sets 0.
    g_CurrentRoom->enableViews = true;
    g_CurrentRoom->views[1].visible = true;
    DrawRoom();
    EXPECT_EQ(g_CurrentView, 0);
    leak = true;
    ErrorSuppressed = true;
    DrawRoom();
    EXPECT_TRUE(ErrorOccurred);
    EXPECT_EQ(g_CurrentView, 7) << "the pass stops before the cursor and the view reset";
    ErrorSuppressed = false;
    ErrorOccurred = false;
    g_CurrentView = 0;
}

TEST_F(RoomDrawPassTest, DrawEventDepthAndSequenceOwnedInstances) {
    float depth = 0;
    int draws = 0;
    CInstance* instance = StartWithObject("obj_depth", {{8, 0, [&](CInstance*, CInstance*) {
                                                            depth = g_GR_Depth;
                                                            ++draws;
                                                        }}});
    CRoomLayer* layer = Layer_FindById(g_CurrentRoom, instance->layer);
    ASSERT_NE(layer, nullptr);
    const float rect[4] = {0, 0, 10, 10};
    DrawLayers(rect, 3);
    EXPECT_EQ(depth, float(layer->depth));
    g_ForceLayerDepth = true;
    g_ForcedLayerDepth = -123;
    DrawLayers(rect, 3);
    EXPECT_EQ(depth, -123.0f);
    g_ForceLayerDepth = false;
    EXPECT_EQ(draws, 2);
    // Owned by a sequence (both flags): the sequence draws it, not its layer.
    instance->instanceFlags |= INSTANCE_SEQUENCE_TAKEN | INSTANCE_DRAWN_BY_SEQUENCE;
    DrawLayers(rect, 3);
    EXPECT_EQ(draws, 2);
    instance->instanceFlags &= ~INSTANCE_DRAWN_BY_SEQUENCE;
    DrawLayers(rect, 3);
    EXPECT_EQ(draws, 3);
}

TEST(ElementAnchor, AlignmentCodesPickColumnAndRow) {
    const float rect[4] = {10, 20, 29, 59};  // 20 wide, 40 high
    const struct {
        int32_t code;
        float x, y;
    } cases[] = {{0, 11, 22}, {1, 21, 22}, {2, 30, 22}, {4, 21, 42}, {8, 30, 61}, {9, 1, 2}, {-1, 1, 2}};
    for (const auto& c : cases) {
        float out[2];
        Layer_GetElementAnchor(out, rect, 1, 2, c.code);
        EXPECT_EQ(out[0], c.x) << c.code;
        EXPECT_EQ(out[1], c.y) << c.code;
    }
}

class CameraCacheTest : public RuntimeTest {
protected:
    CViewCamera* camera = nullptr;
    void SetUp() override {
        RuntimeTest::SetUp();
        CViewCameraManager::FreeAll();
        Camera_ClearCache();
        camera = CViewCameraManager::CreateCamera();
    }
    void TearDown() override {
        Camera_ClearCache();
        CViewCameraManager::FreeAll();
        RuntimeTest::TearDown();
    }
    // Applies the area and answers the view x the camera ends with: the cached entry's on a hit.
    float Apply(float x) {
        Camera_ApplyToViewport(x, 0, 320, 240, 0, camera);
        return camera->GetViewX();
    }
};

TEST_F(CameraCacheTest, HitsWithinToleranceAndEvictsTheLeastRecentlyUsed) {
    Apply(0);
    EXPECT_EQ(Apply(5e-6f), 0.0f) << "within 1e-05: the cached set-up";
    EXPECT_EQ(Apply(1e-3f), 1e-3f) << "further: rebuilt";
    Camera_ClearCache();
    for (int32_t i = 0; i < 16; ++i) {
        DebugOverlay_NewFrame();  // each area last used in its own frame
        Apply(float(i));
    }
    DebugOverlay_NewFrame();
    Apply(1);  // area 1 used again: area 0 is now the oldest
    Apply(100);  // a 17th area takes area 0's entry
    EXPECT_EQ(Apply(5e-6f), 5e-6f) << "area 0 was evicted";
    EXPECT_EQ(Apply(1 + 5e-6f), 1.0f) << "area 1 was kept";
}

}  // namespace
