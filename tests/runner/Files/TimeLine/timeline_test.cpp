// Timelines: moments, their editing, the TMLN chunk and the timeline pass's firing rules.
#include <cstdio>
#include <cstring>

#include "Files/Run/Run_Dispatch.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class TimelineTest : public RunTest {
protected:
    CInstance* instance = nullptr;

    // One room with one instance whose timeline is `timeline`, running from position 0.
    CInstance* Start(int32_t timeline, float speed = 1, bool loop = false) {
        int32_t obj = Object_Define("obj", {});
        DefineRooms({{{100000, obj, 10, 10}}, {}});
        g_Running = true;
        Run_GameInit(false);
        instance = InstanceMap_Find(100000);
        instance->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
        if (loop) instance->instanceFlags |= INSTANCE_TIMELINE_LOOP;
        instance->SetTimelineIndex(timeline);
        instance->SetTimelinePosition(0);
        instance->SetTimelineSpeed(speed);
        trace.clear();
        return instance;
    }
    // The moments fired since the last call, as "<step>" texts.
    std::vector<int32_t> Fired() {
        std::vector<int32_t> steps;
        for (const std::string& t : trace) {
            int timeline, step, id;
            if (std::sscanf(t.c_str(), "moment %d %d %d", &timeline, &step, &id) == 3) steps.push_back(step);
        }
        trace.clear();
        return steps;
    }
    static std::vector<TestMoment> Moments(std::initializer_list<int32_t> steps) {
        std::vector<TestMoment> m;
        for (int32_t s : steps) m.push_back({s, {}});
        return m;
    }
    float Position() const { return instance->pathState->timelinePosition; }
};

using Steps = std::vector<int32_t>;

} // namespace

TEST_F(TimelineTest, ForwardFiresEachMomentInItsPassAndLoops) {
    for (bool loop : {false, true}) {
        ResetWorld();
        Start(Timeline_Define("tl", Moments({0, 5, 10})), 1, loop);
        std::vector<Steps> passes;
        for (int pass = 0; pass < 12; ++pass) {
            HandleTimeLine();
            passes.push_back(Fired());
        }
        EXPECT_EQ(passes[0], Steps{0});
        EXPECT_EQ(passes[5], Steps{5});
        EXPECT_EQ(passes[10], Steps{10});
        EXPECT_EQ(passes[11], loop ? Steps{0} : Steps{}) << "loop " << loop;
        for (int pass : {1, 4, 6, 9}) EXPECT_EQ(passes[static_cast<size_t>(pass)], Steps{});
        EXPECT_EQ(Position(), loop ? 1.0f : 12.0f);
    }
}

TEST_F(TimelineTest, SpeedThreeFiresTheMomentsItPassesInOrder) {
    Start(Timeline_Define("tl", Moments({1, 2, 3})), 3);
    HandleTimeLine();
    EXPECT_EQ(Fired(), (Steps{1, 2}));
    HandleTimeLine();
    EXPECT_EQ(Fired(), Steps{3});
}

TEST_F(TimelineTest, BackwardsFiresDescendingAndLoopsToTheLastStep) {
    Start(Timeline_Define("tl", Moments({0, 5, 10})), -1, true);
    instance->SetTimelinePosition(10);
    std::vector<Steps> passes;
    for (int pass = 0; pass < 11; ++pass) {
        HandleTimeLine();
        passes.push_back(Fired());
    }
    EXPECT_EQ(passes[0], Steps{10});
    EXPECT_EQ(passes[5], Steps{5}) << "the pass from 5 to 4";
    EXPECT_EQ(passes[10], Steps{0}) << "the pass from 0 to -1";
    EXPECT_EQ(Position(), 10.0f) << "looping puts it back on the last step";
}

TEST_F(TimelineTest, APositionWrittenByAMomentStays) {
    static CInstance* self = nullptr;
    Start(Timeline_Define("tl", {{3, [](CInstance* i, CInstance*) {
                                          self = i;
                                          i->SetTimelinePosition(0);
                                      }}}),
          4);
    instance->SetTimelinePosition(2);
    HandleTimeLine();
    EXPECT_EQ(self, instance);
    EXPECT_EQ(Position(), 0.0f) << "not 2 + 4";
    EXPECT_EQ(instance->pathState->timelinePrevPosition, 2.0f);
}

TEST_F(TimelineTest, StandingStillFiresWhatAScriptSkipped) {
    Start(Timeline_Define("tl", Moments({0, 2, 4, 5})), 0);
    HandleTimeLine();
    EXPECT_EQ(Fired(), Steps{});
    instance->SetTimelinePosition(5);
    HandleTimeLine();
    EXPECT_EQ(Fired(), (Steps{0, 2, 4}));
    HandleTimeLine();
    EXPECT_EQ(Fired(), Steps{});
}

TEST_F(TimelineTest, PassSkipsStoppedDeadAndEmptyTimelines) {
    Start(Timeline_Define("tl", Moments({0})));
    instance->instanceFlags &= ~INSTANCE_TIMELINE_RUNNING;
    HandleTimeLine();
    EXPECT_EQ(Position(), 0.0f);
    instance->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    instance->SetTimelineIndex(7);
    HandleTimeLine();
    EXPECT_EQ(Position(), 0.0f) << "a missing timeline leaves the position";
    instance->SetTimelineIndex(TimeLine_Add());
    HandleTimeLine();
    EXPECT_EQ(Position(), 0.0f) << "so does one without moments";
    EXPECT_EQ(Fired(), Steps{});
}

TEST_F(TimelineTest, EventRecordWhileAMomentRuns) {
    static int32_t seen[3];
    Timeline_Define("tl_other", Moments({1}));
    int32_t t = Timeline_Define("tl", {{2, [](CInstance*, CInstance*) {
                                           seen[0] = g_EventType, seen[1] = g_EventObject, seen[2] = g_EventNumber;
                                       }}});
    Start(t, 3);
    int32_t before = g_EventType;
    HandleTimeLine();
    EXPECT_EQ(seen[0], 100000);
    EXPECT_EQ(seen[1], t);
    EXPECT_EQ(seen[2], 2);
    EXPECT_EQ(g_EventType, before);
}

TEST_F(TimelineTest, MomentThatDestroysItsInstanceOrChangesRoom) {
    // The rest of the pass still runs for a destroyed instance; a room change stops moments.
    Start(Timeline_Define("tl", {{0, [](CInstance* i, CInstance*) { i->instanceFlags |= INSTANCE_DESTROY_PENDING; }},
                                 {1, {}},
                                 {2, [](CInstance*, CInstance*) { g_NewRoomRequest = 1; }},
                                 {3, {}}}),
          5);
    HandleTimeLine();
    EXPECT_EQ(Fired(), (Steps{0, 1, 2}));
    g_NewRoomRequest = ROOM_REQUEST_NONE;
}

// The pass walks the room's own list: an instance a moment adds waits for the next pass, and
// one a moment destroys further on is skipped.
TEST_F(TimelineTest, APassSkipsInstancesAMomentAddsOrDestroys) {
    static int32_t t = -1;
    t = Timeline_Define("tl", {{0, [](CInstance* self, CInstance*) {
                                    if (self->id != 100000) return;
                                    InstanceMap_Find(100001)->instanceFlags |= INSTANCE_DESTROYED;
                                    CInstance* added = g_CurrentRoom->CreateInstance(0, 0, self->object_index);
                                    added->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
                                    added->SetTimelineIndex(t);
                                }}});
    Start(t);
    CInstance* later = g_CurrentRoom->CreateInstance(0, 0, instance->object_index);
    ASSERT_EQ(later->id, 100001);
    CInstance* last = g_CurrentRoom->CreateInstance(0, 0, instance->object_index);
    for (CInstance* i : {later, last}) {
        i->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
        i->SetTimelineIndex(t);
    }
    HandleTimeLine();
    std::vector<int32_t> ids;
    for (const std::string& line : trace)
        if (line.rfind("moment", 0) == 0) ids.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, last->id}));
    EXPECT_EQ(g_CurrentRoom->active.count, 4) << "the dead stay in the list until the phase ends";
}

TEST_F(TimelineTest, ClearingAMomentKeepsTheCounts) {
    int32_t t = Timeline_Define("tl", Moments({0, 5, 10}));
    CTimeLine* tl = TimeLine_GetByIndex(t);
    CEvent* h0 = tl->GetMomentEvent(0);
    CEvent* h10 = tl->GetMomentEvent(2);
    tl->ClearMoment(5);
    ASSERT_EQ(tl->GetMomentCount(), 3);
    EXPECT_EQ(tl->GetMomentTime(0), 0);
    EXPECT_EQ(tl->GetMomentTime(1), 10);
    EXPECT_EQ(tl->GetMomentTime(2), 10);
    EXPECT_EQ(tl->GetMomentEvent(0), h0);
    EXPECT_EQ(tl->GetMomentEvent(1), h10);
    EXPECT_EQ(tl->GetMomentEvent(2), nullptr);
    tl->ClearMoment(7);
    EXPECT_EQ(tl->GetMomentEvent(1), h10) << "no moment at 7: nothing";
}

TEST_F(TimelineTest, ScriptMomentsInsertInOrderAndReplace) {
    int32_t t = TimeLine_Add();
    CTimeLine* tl = TimeLine_GetByIndex(t);
    tl->AddMomentScript(5, 1);
    tl->AddMomentScript(1, 2);
    tl->AddMomentScript(9, 3);
    tl->AddMomentScript(5, 4); // the step exists: nothing
    ASSERT_EQ(tl->GetMomentCount(), 3);
    EXPECT_EQ(tl->GetMomentTime(0), 1);
    EXPECT_EQ(tl->GetMomentTime(2), 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tl->GetMomentEvent(1)), 1u * 2 + 1);
    tl->SetMomentScript(5, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tl->GetMomentEvent(1)), 7u * 2 + 1);
    EXPECT_EQ(tl->FindMoment(9), 2);
    EXPECT_EQ(tl->FirstMomentAtOrAfter(6), 2);
    EXPECT_EQ(tl->FirstMomentAtOrAfter(10), 3);
    EXPECT_EQ(tl->LastMomentAtOrBefore(0.5), -1);
    EXPECT_EQ(tl->LastMomentAtOrBefore(8), 1);
    tl->ClearMoment(1); // a script binding is never deleted by the array
    tl->Clear();
    EXPECT_EQ(tl->GetMomentCount(), 0);
    EXPECT_EQ(tl->GetMomentTime(0), 0);
}

TEST_F(TimelineTest, AMomentMayClearReplaceOrDeleteItsOwnHandler) {
    // Each handler ends its own moment while it runs; it must outlive its own return.
    static int32_t timeline;
    struct Case {
        const char* what;
        TestEventCode code;
        Steps fired; // the moment at 1 goes with a cleared or deleted timeline
    };
    std::vector<Case> cases = {
        {"clear moment", [](CInstance*, CInstance*) { TimeLine_GetByIndex(timeline)->ClearMoment(0); }, {0}},
        {"clear timeline", [](CInstance*, CInstance*) { TimeLine_GetByIndex(timeline)->Clear(); }, {0}},
        {"replace", [](CInstance*, CInstance*) { TimeLine_GetByIndex(timeline)->SetMomentScript(0, 3); }, {0, 1}},
        {"delete timeline", [](CInstance*, CInstance*) { TimeLine_Delete(timeline); }, {0}},
    };
    for (auto& [what, code, fired] : cases) {
        ResetWorld();
        TestEventCode then = code;
        timeline = Timeline_Define("tl", {{0, [then](CInstance* i, CInstance* o) {
                                               then(i, o);
                                               RunTrace("after");
                                           }},
                                          {1, {}}});
        Start(timeline, 2, true);
        HandleTimeLine();
        EXPECT_TRUE(Traced("after")) << what;
        EXPECT_EQ(Fired(), fired) << what;
    }
}

TEST_F(TimelineTest, TableNamesAndCounts) {
    Timeline_Define("tl_walk", Moments({0}));
    int32_t added = TimeLine_Add();
    EXPECT_EQ(TimeLine_GetName(added), std::string("__newtimeline1"));
    EXPECT_EQ(TimeLine_Find("tl_walk"), 0);
    EXPECT_EQ(TimeLine_Find("TL_WALK"), -1);
    EXPECT_TRUE(TimeLine_Delete(added));
    EXPECT_FALSE(TimeLine_Delete(added));
    EXPECT_EQ(TimeLine_GetName(added), std::string("<undefined>"));
    EXPECT_EQ(TimeLine_Add(), 2) << "deleted indices stay empty";
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_EQ(TimeLine_CountExisting(), 2);
    std::vector<int32_t> ids;
    TimeLine_GetIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(TimeLine_Prepare());
}

TEST_F(TimelineTest, FileOrderIsKept) {
    Start(Timeline_Define("tl", Moments({4, 1, 6})), 1);
    CTimeLine* tl = TimeLine_GetByIndex(0);
    EXPECT_EQ(tl->GetMomentTime(0), 4);
    EXPECT_EQ(tl->GetMomentTime(1), 1);
}

TEST_F(TimelineTest, DamagedChunksFailTheLoad) {
    datafile::Writer w;
    w.Timelines({{true, "tl", {{0, -1, true}, {5, -1, false}}}});
    std::vector<uint8_t> image = w.Build();
    size_t payload = 0;
    for (size_t at = 8; at + 8 <= image.size();) {
        uint32_t length = 0;
        std::memcpy(&length, &image[at + 4], 4);
        if (std::memcmp(&image[at], "TMLN", 4) == 0) payload = at + 8;
        at += 8 + length;
    }
    ASSERT_NE(payload, 0u);
    uint32_t length = static_cast<uint32_t>(image.size() - payload);
    uint32_t record = 0;
    std::memcpy(&record, &image[payload + 4], 4);
    std::vector<uint8_t> copy;
    auto load = [&](size_t at, uint32_t v) {
        copy = image;
        if (at) std::memcpy(&copy[at], &v, 4);
        GameData_SetImage(copy.data(), static_cast<uint32_t>(copy.size()));
        bool ok = TimeLine_LoadChunk(&copy[payload], length, copy.data());
        GameData_SetImage(nullptr, 0);
        return ok;
    };
    EXPECT_TRUE(load(0, 0));
    EXPECT_EQ(TimeLine_GetByIndex(0)->GetMomentTime(1), 5);
    EXPECT_FALSE(load(payload, 0x80000000u)) << "negative count";
    EXPECT_FALSE(load(payload, 100000)) << "offsets past the chunk";
    EXPECT_FALSE(load(record + 4, 0x80000000u)) << "negative moment count";
    EXPECT_FALSE(load(record + 4, 100000)) << "moments past the file";
    EXPECT_FALSE(load(record + 12, static_cast<uint32_t>(image.size()) - 8)) << "action record past the file";
    EXPECT_FALSE(load(record, static_cast<uint32_t>(image.size()) + 4)) << "name past the file";
    TimeLine_FreeAll();
}
