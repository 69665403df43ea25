// The view passes of HandleOther (Outside View, Intersect View Boundary) and the overlay
// callback queue.
#include <cstring>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Graphics/Graphics_Support.h"
#include "tests/common/TestSprites.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

enum class Cam { None, Axis, Identity, Rotated };

class ViewsTest : public RunTest {
protected:
    CInstance* inst = nullptr;
    int32_t camera = -1;
    int32_t sprite = -1;

    void SetUp() override {
        RunTest::SetUp();
        int32_t obj = Object_Define("obj", {{7, 40, {}}, {7, 50, {}}, {7, 41, {}}, {7, 51, {}}});
        DefineRooms({{{100000, obj, 10, 10}}});
        g_Running = true;
        Run_GameInit(false);
        inst = InstanceMap_Find(100000);
        camera = CViewCameraManager::CreateCamera()->GetId();
        sprite = Sprite_Define(1);
        g_CurrentRoom->enableViews = true;
        g_CurrentRoom->views[0].visible = 1;
        g_CurrentRoom->views[0].cameraID = camera;
        trace.clear();
    }
    void TearDown() override {
        CViewCameraManager::FreeAll();
        Sprite_FreeAll();
        RunTest::TearDown();
    }
    static void View(CViewCamera* c, float x, float y, float w, float h, float angle) {
        c->SetViewX(x);
        c->SetViewY(y);
        c->SetViewWidth(w);
        c->SetViewHeight(h);
        c->SetAngle(angle);
        c->dirty = true; // the pass rebuilds a dirty camera first
    }
    void UseCamera(Cam kind) {
        CViewCamera* c = CViewCameraManager::GetCamera(camera);
        g_CurrentRoom->views[0].cameraID = kind == Cam::None ? -1 : camera;
        if (kind == Cam::Axis) View(c, 100, 100, 200, 100, 0);
        if (kind == Cam::Rotated) View(c, 100, 100, 200, 200, 45);
        if (kind == Cam::Identity) {
            const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            c->SetViewMat(id);
            c->SetProjMat(id);
        }
    }
    void Box(float l, float t, float r, float b) {
        inst->sprite_index = sprite;
        inst->bbox_left = l;
        inst->bbox_top = t;
        inst->bbox_right = r;
        inst->bbox_bottom = b;
        inst->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    void Point(double x, double y) {
        inst->sprite_index = inst->mask_index = -1;
        inst->x = x;
        inst->y = y;
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(trace.begin(), trace.end(), line)); }
};

struct ViewCase {
    const char* name;
    Cam cam;
    bool shape;
    float l, t, r, b; // box, or the position in l, t
    int outside, intersect;
};

const ViewCase kCases[] = {
    // View (100, 100) to (300, 200), unrotated.
    {"axis box inside", Cam::Axis, true, 150, 120, 200, 150, 0, 0},
    {"axis box across left edge", Cam::Axis, true, 90, 120, 110, 150, 0, 1},
    {"axis box across bottom edge", Cam::Axis, true, 150, 190, 170, 230, 0, 1},
    {"axis box beyond the rectangle", Cam::Axis, true, 400, 400, 420, 420, 1, 0},
    {"axis box touching the left edge from outside", Cam::Axis, true, 80, 120, 100, 150, 1, 0},
    {"axis point inside", Cam::Axis, false, 150, 150, 0, 0, 0, 0},
    {"axis point outside", Cam::Axis, false, 50, 150, 0, 0, 1, 0},
    {"axis point on the edge line", Cam::Axis, false, 100, 150, 0, 0, 1, 0},
    // Identity inverse: the view is -1..1 with the opposite winding.
    {"identity box inside", Cam::Identity, true, -0.5f, -0.5f, 0.5f, 0.5f, 0, 0},
    {"identity box across a corner", Cam::Identity, true, 0.5f, 0.5f, 2, 2, 0, 1},
    {"identity box beyond", Cam::Identity, true, 3, 3, 4, 4, 1, 0},
    // A square view turned 45 degrees about (200, 200): a diamond inside its bounding rectangle.
    {"rotated box in the centre", Cam::Rotated, true, 195, 195, 205, 205, 0, 0},
    {"rotated box in the rectangle's corner, beyond an edge", Cam::Rotated, true, 60, 60, 70, 70, 1, 0},
    {"rotated box across a slanted edge", Cam::Rotated, true, 120, 120, 140, 140, 0, 1},
    {"rotated point beyond a slanted edge", Cam::Rotated, false, 65, 65, 0, 0, 1, 0},
    {"rotated point inside", Cam::Rotated, false, 200, 150, 0, 0, 0, 0},
    // Without a camera the view's rectangle is (0, 0, 0, 0).
    {"no camera box away from the origin", Cam::None, true, 10, 10, 20, 20, 1, 0},
    {"no camera box around the origin", Cam::None, true, -5, -5, 5, 5, 0, 1},
    {"no camera point at the origin", Cam::None, false, 0, 0, 0, 0, 0, 0},
    {"no camera point elsewhere", Cam::None, false, 5, 5, 0, 0, 1, 0},
};

} // namespace

TEST_F(ViewsTest, OutsideAndIntersectViewCases) {
    for (const ViewCase& c : kCases) {
        SCOPED_TRACE(c.name);
        UseCamera(c.cam);
        if (c.shape)
            Box(c.l, c.t, c.r, c.b);
        else
            Point(c.l, c.t);
        trace.clear();
        HandleOther();
        EXPECT_EQ(Count("event 7 40 100000"), c.outside);
        EXPECT_EQ(Count("event 7 50 100000"), c.intersect);
        EXPECT_EQ(Count("event 7 41 100000") + Count("event 7 51 100000"), 0) << "view 1 is not visible";
    }
    EXPECT_FALSE(CViewCameraManager::GetCamera(camera)->IsViewDirty()) << "a dirty camera is rebuilt first";
}

TEST_F(ViewsTest, EventsRepeatEveryStepWhileTheConditionHolds) {
    UseCamera(Cam::Axis);
    Box(90, 120, 110, 150);
    HandleOther();
    HandleOther();
    EXPECT_EQ(Count("event 7 50 100000"), 2);
}

TEST_F(ViewsTest, DisabledInvisibleUiAndDeadInstancesGetNoViewEvents) {
    UseCamera(Cam::Axis);
    Point(50, 150); // outside view 0
    g_CurrentRoom->enableViews = false;
    HandleOther();
    g_CurrentRoom->enableViews = true;
    g_CurrentRoom->views[0].visible = 0;
    HandleOther();
    g_CurrentRoom->views[0].visible = 1;
    inst->instanceFlags |= INSTANCE_UI_SPACE;
    HandleOther();
    inst->instanceFlags = INSTANCE_DEACTIVATED;
    HandleOther();
    EXPECT_EQ(Count("event 7 40 100000"), 0);

    // View 1 alone, on the same camera: its own event numbers.
    inst->instanceFlags = 0;
    g_CurrentRoom->views[0].visible = 0;
    g_CurrentRoom->views[1].visible = 1;
    g_CurrentRoom->views[1].cameraID = camera;
    HandleOther();
    EXPECT_EQ(Count("event 7 41 100000"), 1);
    EXPECT_EQ(Count("event 7 40 100000"), 0);
}

TEST_F(ViewsTest, InstanceWithoutAShapeNeverGetsIntersectViewBoundary) {
    // Positions on, across and around the view's edges: a point never straddles.
    for (Cam cam : {Cam::Axis, Cam::Rotated, Cam::None}) {
        UseCamera(cam);
        for (double p : {0.0, 58.0, 100.0, 141.0, 200.0, 300.0})
            for (double q : {0.0, 100.0, 150.0, 200.0}) {
                Point(p, q);
                HandleOther();
            }
    }
    EXPECT_EQ(Count("event 7 50 100000"), 0);
}

TEST_F(ViewsTest, MaskAloneGivesAShapeAndAStaleBoxIsRecomputed) {
    UseCamera(Cam::Axis);
    // A 10 x 10 mask placed at (95, 150): its box straddles the view's left edge.
    Point(0, 0);
    TestSprite mask;
    mask.width = mask.height = 10;
    mask.bboxRight = mask.bboxBottom = 9;
    inst->mask_index = Sprite_Add(mask);
    inst->CInstance::x = 95;
    inst->CInstance::y = 150;
    inst->instanceFlags |= INSTANCE_BBOX_DIRTY;
    HandleOther();
    EXPECT_EQ(Count("event 7 50 100000"), 1);
    EXPECT_EQ(Count("event 7 40 100000"), 0);
    EXPECT_FLOAT_EQ(inst->bbox_left, 95);
}

namespace {
CInstance* g_SeenSelf = nullptr;
CInstance* g_SeenOther = nullptr;
double g_SeenArgument = -1;
void RecordCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_SeenSelf = self;
    g_SeenOther = other;
    g_SeenArgument = argc < 1 ? -1 : RValue_Kind(&args[0]) == VALUE_UNDEFINED ? -2 : RValue_ToReal(&args[0]);
    RValue_InitReal(&result, 0);
}
} // namespace

TEST_F(ViewsTest, OverlayCallbacksRunWithTheGlobalObjectAsSelfAndOther) {
    GC_CreateGlobalObject(16);
    int32_t id = -1;
    if (!Function_Find("views_test_record", &id)) {
        Function_Add("views_test_record", RecordCall, 1, false);
        ASSERT_TRUE(Function_Find("views_test_record", &id));
    }
    Value callback;
    RValue_InitReal(&callback.v, id);
    g_SeenSelf = g_SeenOther = nullptr;
    DebugView_QueueCallback(&callback.v, nullptr);
    HandleAsyncRequests();
    EXPECT_EQ(DebugView_QueuedCount(), 0);
    ASSERT_NE(GlobalObject, nullptr);
    EXPECT_EQ(g_SeenSelf, reinterpret_cast<CInstance*>(GlobalObject));
    EXPECT_EQ(g_SeenOther, reinterpret_cast<CInstance*>(GlobalObject));
    EXPECT_EQ(g_SeenArgument, -2) << "no data passes undefined";
}

TEST_F(ViewsTest, RoomBoundaryPassesUseTheBoxOfAnInstanceWithAShape) {
    int32_t obj = Object_Define("edge", {{7, 0, {}}, {7, 1, {}}});
    ObjectLists_Build();
    CInstance* i = g_CurrentRoom->CreateInstance(0, 0, obj);
    i->x = i->y = -50; // the position alone would be outside the room
    i->sprite_index = sprite;
    i->bbox_left = -10;
    i->bbox_top = 10;
    i->bbox_right = 10;
    i->bbox_bottom = 20;
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    HandleOther();
    EXPECT_EQ(Count("event 7 0 " + std::to_string(i->id)), 0) << "a box across the edge is inside the room";
    EXPECT_EQ(Count("event 7 1 " + std::to_string(i->id)), 1);
    i->bbox_left = -30;
    i->bbox_right = -20;
    HandleOther();
    EXPECT_EQ(Count("event 7 0 " + std::to_string(i->id)), 1);
}
