// Frames with the collector on and its thread running: each Step makes garbage, the frame's
// collection hands it to the thread, and the room's instance (kept alive) survives. Also run
// under ThreadSanitizer.
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Run/Run_Main.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class GCFrameTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        GCEnabled = true;
        GC_TimeBudget = 1000000;
        GC_CreateGlobalObject(16);
        GC_LaunchThread();
    }
    void TearDown() override {
        GC_StopThread();
        RunTest::TearDown();
    }
};

int g_Made = 0;

void MakeGarbage(CInstance*, CInstance*) {
    for (int k = 0; k < 100; ++k) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValue_NewPlainStruct(&v);
        v.obj->AddNamedString("text", ("garbage " + std::to_string(g_Made++)).c_str(), MEMBER_ATTRIBUTES_DATA);
        RValue_Release(&v);
    }
}

} // namespace

TEST_F(GCFrameTest, ThreadFreesEachFramesGarbage) {
    g_Made = 0;
    int32_t obj = Object_Define("obj_maker", {{3, 0, MakeGarbage}});
    DefineRooms({{{100000, obj, 10, 10}}});
    g_Running = true;
    Run_GameInit(false);
    SeamInstance* maker = InstanceMap_Find(100000);
    ASSERT_NE(maker, nullptr);
    GC_AddToKeepAlive(maker); // the stand-in rooms are not roots
    g_TimingMethod = 2;
    g_FrameLimiter = false;
    int32_t batches = GC_ThreadBatchCount();
    int32_t peak = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Run_Frame();
        peak = std::max(peak, GCObjectTable::LiveCount());
    }
    EXPECT_EQ(g_Made, 6000);
    EXPECT_GT(GC_ThreadBatchCount(), batches) << "the thread freed batches between frames";
    EXPECT_LT(peak, 3000) << "garbage does not pile up";
    EXPECT_EQ(InstanceMap_Find(100000), maker);
    EXPECT_TRUE(maker->IsLive());
    GC_RemoveFromKeepAlive(maker); // the room deletes it
}
