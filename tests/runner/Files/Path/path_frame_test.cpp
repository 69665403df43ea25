// A game written with the data file writer, run frame by frame: instances on paths reach their
// ends in the right steps, and timeline moments fire in theirs, also when a moment destroys its
// instance or changes the room.
#include <cstdio>
#include <cstring>
#include <map>

#include "Files/Run/Run_Command.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class PathFrameTest : public RunTest {
protected:
    std::vector<uint8_t> image;

    void TearDown() override {
        Path_FreeAll();
        RunTest::TearDown();
        GameData_SetImage(nullptr, 0);
    }
    // The game's PATH chunk: one open path from (0, 0) to (100, 0).
    void LoadPaths() {
        datafile::Writer w;
        w.Paths({{true, "pth_line", 0, false, 4, {{0, 0, 100}, {100, 0, 100}}}});
        image = w.Build();
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "PATH", 4) == 0) {
                ASSERT_TRUE(Path_LoadChunk(&image[at + 8], length, image.data()));
            }
            at += 8 + length;
        }
    }
    // Steps (from 1) in which each instance got the event traced as `<prefix><id>`.
    std::map<int, std::vector<int>> Run(int steps, const char* prefix) {
        std::map<int, std::vector<int>> at;
        for (int step = 1; step <= steps; ++step) {
            trace.clear();
            Run_Update();
            for (const std::string& t : trace) {
                int id = 0;
                if (t.rfind(prefix, 0) == 0 && std::sscanf(t.c_str() + std::strlen(prefix), "%d", &id) == 1)
                    at[id].push_back(step);
            }
        }
        return at;
    }
};

} // namespace

TEST_F(PathFrameTest, EndActionsReachEndOfPathInTheirSteps) {
    LoadPaths();
    int32_t obj = Object_Define("obj_walker", {{7, 8, {}}});
    // One instance per end action: stop, restart, continue, reverse, and an unknown one.
    const int32_t actions[] = {0, 1, 2, 3, 9};
    std::vector<PlacedInstance> placed;
    for (int32_t k = 0; k < 5; ++k) placed.push_back({100000 + k, obj, 0, 10.0f * static_cast<float>(k)});
    DefineRooms({placed});
    g_Running = true;
    Run_GameInit(false);
    int32_t path = Path_Find("pth_line");
    for (int32_t k = 0; k < 5; ++k) InstanceMap_Find(100000 + k)->StartPath(path, 25, 1, 0, false, actions[k]);
    auto at = Run(12, "event 7 8 ");
    EXPECT_EQ(at[100000], (std::vector<int>{4})) << "stop";
    EXPECT_EQ(at[100001], (std::vector<int>{4, 8, 12})) << "restart";
    EXPECT_EQ(at[100002], (std::vector<int>{4, 8, 12})) << "continue";
    EXPECT_EQ(at[100003], (std::vector<int>{4, 8, 12})) << "reverse";
    EXPECT_EQ(at[100004], (std::vector<int>{4})) << "unknown action";
    EXPECT_EQ(InstanceMap_Find(100000)->x, 100.0f);
    EXPECT_EQ(InstanceMap_Find(100001)->x, 0.0f) << "restart puts it back at the start in the same step";
    EXPECT_EQ(InstanceMap_Find(100002)->x, 300.0f) << "continue moves on by the path each lap";
    EXPECT_EQ(InstanceMap_Find(100003)->x, 100.0f);
    EXPECT_EQ(InstanceMap_Find(100003)->speed, 0.0f);
}

TEST_F(PathFrameTest, MomentsFireInTheirStepsAndSurviveDestroyAndRoomChange) {
    int32_t toRoom = Timeline_Define("tl_room", {{0, {}}, {2, [](CInstance*, CInstance*) { Command_RoomGoto(1); }}, {3, {}}});
    int32_t toDie = Timeline_Define("tl_die",
                                    {{0, {}}, {2, [](CInstance* self, CInstance*) { Command_DestroyInstance(self); }}, {3, {}}});
    int32_t obj = Object_Define("obj_timed", {});
    DefineRooms({{{100000, obj, 10, 10}, {100001, obj, 20, 20}}, {}});
    g_Running = true;
    Run_GameInit(false);
    struct Setup {
        int32_t id, timeline;
        float speed;
    };
    for (Setup s : {Setup{100000, toRoom, 1}, Setup{100001, toDie, 2}}) {
        CInstance* i = InstanceMap_Find(s.id);
        i->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
        i->SetTimelineIndex(s.timeline);
        i->SetTimelinePosition(0);
        i->SetTimelineSpeed(s.speed);
    }
    std::vector<std::vector<std::string>> moments;
    for (int step = 1; step <= 5; ++step) {
        trace.clear();
        Run_Update();
        std::vector<std::string> m;
        for (const std::string& t : trace)
            if (t.rfind("moment ", 0) == 0) m.push_back(t);
        moments.push_back(m);
    }
    using Lines = std::vector<std::string>;
    EXPECT_EQ(moments[0], (Lines{"moment 0 0 100000", "moment 1 0 100001"}));
    // The moment at 2 destroys its instance; the rest of the pass still runs for it.
    EXPECT_EQ(moments[1], (Lines{"moment 1 2 100001", "moment 1 3 100001"}));
    // The moment at 2 asks for another room; the step ends there and, the change pending,
    // nothing fires after it.
    EXPECT_EQ(moments[2], (Lines{"moment 0 2 100000"}));
    EXPECT_EQ(moments[3], Lines{});
    EXPECT_EQ(moments[4], Lines{});
    EXPECT_EQ(g_NewRoomRequest, 1);
}
