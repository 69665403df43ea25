// End-of-playback records: one event per playback, whichever way it ends.
#include <gtest/gtest.h>

#include <vector>

#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VxalTestSupport.h"

namespace {

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        Audio_GetSourceIds() = {sourceIds, 3};
    }
    void TearDown() override { Audio_GetSourceIds() = {}; }

    void DeviceReports(std::vector<int32_t> ids) {
        queues.ReportEnded(ids);
        EXPECT_TRUE(ids.empty());
    }
    // Every event collected so far, as {sound id, was stopped}.
    std::vector<std::pair<uint32_t, bool>> Take() {
        std::vector<std::pair<uint32_t, bool>> taken;
        auto& events = queues.GetQueueEvents();
        while (!events.empty()) {
            taken.push_back({events.front().GetSoundId(), events.front().GetWasStopped()});
            events.pop_front();
        }
        return taken;
    }
    using Events = std::vector<std::pair<uint32_t, bool>>;

    int32_t sourceIds[3] = {11, 12, 13}; // slot -> device source id
    SourceCommandQueues queues;
};

TEST_F(TrackerTest, PlayedToTheEndGivesOneEventAtTheNextTick) {
    queues.Post(0, 400001, 7);
    DeviceReports({11});
    EXPECT_EQ(queues.GetQueueEvents().size(), 0u);
    queues.Process();
    ASSERT_EQ(queues.GetQueueEvents().size(), 1u);
    EXPECT_EQ(queues.GetQueueEvents().front().GetAssetId(), 7u);
    EXPECT_EQ(Take(), (Events{{400001, false}}));
    DeviceReports({11, 99}); // nothing pending any more; unknown ids are ignored
    queues.Process();
    EXPECT_EQ(Take(), Events{});
}

TEST_F(TrackerTest, StoppedSoundIsDueAtOnceAndALaterReportAddsNothing) {
    queues.Post(1, 400002, 3);
    queues.Clear(1);
    queues.Clear(1); // already due: nothing changes
    DeviceReports({12});
    queues.Process();
    EXPECT_EQ(Take(), (Events{{400002, true}}));
}

TEST_F(TrackerTest, ReusedSourceEndsItsSoundsInStartOrder) {
    queues.Post(0, 400003, 1);
    DeviceReports({11});
    queues.Post(0, 400004, 1); // stealing reuses the voice before the tick
    queues.Clear(0);
    queues.Process();
    EXPECT_EQ(Take(), (Events{{400003, false}, {400004, true}}));
}

TEST_F(TrackerTest, CancelAllStopsEverythingInSourceOrder) {
    queues.Post(2, 400005, 1);
    queues.Post(0, 400006, 1);
    queues.Post(0, 400007, 1);
    DeviceReports({11}); // already due: still only one event each
    queues.CancelAll();
    EXPECT_EQ(Take(), (Events{{400006, true}, {400007, true}, {400005, true}}));
    queues.Process();
    EXPECT_EQ(Take(), Events{});
}

TEST_F(TrackerTest, NothingIsRecordedWithoutTheSourceIdArray) {
    Audio_GetSourceIds() = {};
    queues.Post(0, 400008, 1);
    queues.Clear(0);
    Audio_GetSourceIds() = {sourceIds, 3};
    DeviceReports({11});
    queues.Process();
    EXPECT_EQ(Take(), Events{});
}

} // namespace
