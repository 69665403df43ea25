// Frames with the collector on and its thread running: each Step makes garbage, the frame's
// collection hands it to the thread, and the room's instance (kept alive) survives. Also run
// under ThreadSanitizer.
#include <string>
#include <thread>
#include <unordered_set>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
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

// Whether the collector keeps up is decided from what it did, not from how fast frames run:
// after every collection that completes, no garbage it collected that was made before it
// began is left in the table, and the thread takes every batch. Every tenth frame waits for
// the thread's batch, so that collections complete however the thread is scheduled; the
// frames between run while it may still be busy.
TEST_F(GCFrameTest, ThreadFreesEachFramesGarbage) {
    g_Made = 0;
    int32_t obj = Object_Define("obj_maker", {{3, 0, MakeGarbage}});
    DefineRooms({{{100000, obj, 10, 10}}});
    g_Running = true;
    Run_GameInit(false);
    CInstance* maker = InstanceMap_Find(100000);
    ASSERT_NE(maker, nullptr);
    g_TimingMethod = 2;
    g_FrameLimiter = false;
    std::unordered_set<const VXObjectBase*> base;
    GCObjectTable& table = GCObjectTable::Get();
    for (int32_t s = 0; s < table.capacity; ++s)
        if (table.slots[s]) base.insert(table.slots[s]);

    // Garbage a completed collection should have freed: made before it began, of a
    // generation it collected.
    auto leftBehind = [&] {
        uint32_t stamp = GC_CollectionStamp();
        int32_t collected = GC_GenerationCollected();
        int32_t n = 0;
        for (int32_t s = 0; s < table.capacity; ++s) {
            const VXObjectBase* o = table.slots[s];
            if (o && !base.count(o) && o->m_birthCollection < stamp && o->m_generation <= collected) ++n;
        }
        return n;
    };
    auto waitForThread = [] {
        while (!GC_ThreadIdle()) std::this_thread::yield();
    };

    int32_t batches = GC_ThreadBatchCount();
    int32_t completed = 0;
    for (int frame = 0; frame < 60; ++frame) {
        int32_t collectorFrame = GC_CollectorFrame();
        Run_Frame();
        if (GC_CollectorFrame() != collectorFrame) {
            ++completed;
            ASSERT_EQ(GC_GetPassState(), GC_PASS_IDLE);
            EXPECT_EQ(leftBehind(), 0) << "frame " << frame;
        }
        if (frame % 10 == 9) waitForThread();
    }
    EXPECT_EQ(g_Made, 6000);
    EXPECT_GE(completed, 6) << "a collection completes once the thread has taken the last batch";
    waitForThread();
    EXPECT_GT(GC_ThreadBatchCount(), batches) << "the thread freed the batches";
    EXPECT_EQ(InstanceMap_Find(100000), maker);
    EXPECT_TRUE(maker->IsLive());
    GC_RemoveFromKeepAlive(maker); // the room deletes it
}
