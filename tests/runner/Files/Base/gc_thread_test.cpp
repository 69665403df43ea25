// The collector thread frees dead objects while the main thread keeps running frames; strings
// and arrays come back to the main thread. Also run under ThreadSanitizer.
#include <string>
#include <thread>
#include <vector>

#include "runner/Files/Base/GCTestUtil.h"

namespace {

class GCThreadTest : public GCTest {
protected:
    void SetUp() override {
        GCTest::SetUp();
        GC_TimeBudget = 1000000; // passes finish; the frame-to-frame behaviour is what is tested
        GC_LaunchThread();
    }
    void TearDown() override {
        GC_StopThread();
        GCTest::TearDown();
    }
};

// One frame's garbage: structs holding strings, arrays and nested structs, some of them kept.
void MakeFrameGarbage(int frame, std::vector<VXObjectBase*>& kept) {
    for (int k = 0; k < 150; ++k) {
        VXObjectBase* o = NewStruct();
        Value text;
        RValue_SetString(&text.v, ("text " + std::to_string(frame * 1000 + k)).c_str());
        StoreValue(o, "name", &text.v);
        Value list;
        RValue_MakeNewArray(&list.v);
        RValue_SetString(RValue_ArrayElementForWrite(&list.v, 0), "element");
        RValue_InitReal(RValue_ArrayElementForWrite(&list.v, 1), k);
        StoreValue(o, "list", &list.v);
        StoreObject(o, "child", NewStruct());
        if (k % 50 == 0) {
            StoreObject(GlobalObject, ("keep" + std::to_string(frame) + "_" + std::to_string(k)).c_str(), o);
            kept.push_back(o);
        }
    }
}

} // namespace

TEST_F(GCThreadTest, ThreadFreesWhileFramesRun) {
    ASSERT_TRUE(GC_ThreadRunning());
    GC_CollectAll();
    int32_t baseline = GCObjectTable::LiveCount(); // the global object, its container, shared prototypes
    int32_t batchesBefore = GC_ThreadBatchCount();
    std::vector<VXObjectBase*> kept;
    for (int frame = 0; frame < 40; ++frame) {
        MakeFrameGarbage(frame, kept);
        GC_Collect(-1); // the frame's collection: dead objects go to the thread
    }
    // Wait for the thread to take the last batch while the main thread goes on making objects.
    for (int scratch = 0; !GC_ThreadIdle(); ++scratch) {
        if (scratch < 2000) NewStruct();
        std::this_thread::yield();
    }
    EXPECT_GT(GC_ThreadBatchCount(), batchesBefore) << "batches were freed by the thread";
    GC_ProcessDecrefList();

    GC_CollectAll();
    // What was kept: each struct with its child and its array's holder.
    EXPECT_EQ(GCObjectTable::LiveCount(), baseline + 3 * static_cast<int32_t>(kept.size()));
    for (VXObjectBase* o : kept) {
        EXPECT_STREQ(RValue_StringOrEmpty(o->FindOwnMember(Variable_SlotForName("list"))->arr->items), "element");
        EXPECT_NE(o->FindOwnMember(Variable_SlotForName("name")), nullptr);
    }
    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.numGenerations, 5);
    EXPECT_EQ(stats.generationCollected, 4);
}

TEST_F(GCThreadTest, ForcedCollectionsWaitForTheThread) {
    std::vector<VXObjectBase*> kept;
    MakeFrameGarbage(0, kept);
    GC_Collect(-1);
    // A forced collection right after a threaded one must not touch the lists in flight.
    GC_Collect(4);
    GC_Finalise();
    GC_CollectAll();
    EXPECT_EQ(GCObjectTable::LiveCount(), 0);
    GC_ResetGenerations();
    EXPECT_TRUE(GC_ThreadIdle());
}

TEST_F(GCThreadTest, StopJoinsAndLaunchIsOnce) {
    GC_LaunchThread();
    EXPECT_TRUE(GC_ThreadRunning());
    GC_StopThread();
    EXPECT_FALSE(GC_ThreadRunning());
    // Without a thread a batch is freed in place.
    std::vector<VXObjectBase*> kept;
    MakeFrameGarbage(1, kept);
    GC_Collect(-1);
    EXPECT_TRUE(GC_ThreadIdle());
    GC_LaunchThread();
    EXPECT_TRUE(GC_ThreadRunning());
}
