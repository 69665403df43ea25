// The asynchronous request list and the asynchronous step's events.
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

// What an asynchronous event saw: async_load and the map's "tag" entry.
struct Seen {
    int32_t map;
    double tag;
};
std::vector<Seen> g_Seen;
// Run inside the first event handler, once.
void (*g_InsideEvent)() = nullptr;

double MapNumber(int32_t map, const char* key) {
    CDS_Map* m = GetDsMap(map);
    if (!m) return -999;
    RValue k;
    k.flags = 0;
    RValue_InitString(&k, key);
    MapEntry* e = m->Find(&k);
    RValue_Release(&k);
    return e ? e->value.real : -999;
}

TestHandler Recorder(int32_t event) {
    return {7, event, [](CInstance*, CInstance*) {
                g_Seen.push_back({CurrentAsyncMap, MapNumber(CurrentAsyncMap, "tag")});
                if (auto inside = g_InsideEvent) {
                    g_InsideEvent = nullptr;
                    inside();
                }
            }};
}

class AsyncRequestTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        g_Seen.clear();
        g_InsideEvent = nullptr;
        StartWithObject("obj_async", {Recorder(62), Recorder(70), Recorder(72)});
    }
    void TearDown() override {
        AsyncRequests_Forget();
        RunTest::TearDown();
    }
    static int32_t Tagged(double tag) { return BuildDsMap(1, "tag", tag, nullptr); }
    int32_t EventsTraced(int32_t event) const {
        std::string line = "event 7 " + std::to_string(event) + " 100000";
        return static_cast<int32_t>(std::count(trace.begin(), trace.end(), line));
    }
};

TEST_F(AsyncRequestTest, PostedEventsComeAtTheNextStepInPostingOrderWithTheirMapsForTheEventOnly) {
    uint32_t firstId = g_AsyncRequestCounter;
    CreateAsyncEventRequest(Tagged(1), 70);
    PostAsyncEvent(Tagged(2), -1, 72);
    CreateAsyncEventRequest(Tagged(3), 70);
    EXPECT_EQ(g_AsyncRequestCounter, firstId + 3) << "each record takes the next id";
    EXPECT_TRUE(g_Seen.empty()) << "nothing is raised before the step";
    EXPECT_EQ(CurrentAsyncMap, -1);

    HandleAsyncRequests();
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen[0].tag, 1);
    EXPECT_EQ(g_Seen[1].tag, 2);
    EXPECT_EQ(g_Seen[2].tag, 3);
    EXPECT_EQ(EventsTraced(70), 2);
    EXPECT_EQ(EventsTraced(72), 1);
    EXPECT_EQ(CurrentAsyncMap, -1);
    for (const Seen& s : g_Seen)
        EXPECT_EQ(GetDsMap(s.map), nullptr) << "the event's map is destroyed after it";
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0) << "header maps go with their records";
    EXPECT_EQ(AsyncRequest_Count(), 0);
}

TEST_F(AsyncRequestTest, APostedBufferIsDeletedAfterItsEvent) {
    int32_t kept = CreateBuffer(8, 1, 1);
    int32_t posted = CreateBuffer(8, 1, 1);
    PostAsyncEvent(Tagged(1), -1, 70);
    PostAsyncEvent(Tagged(2), posted, 70);
    g_InsideEvent = [] {}; // the buffer still lives during the first event
    HandleAsyncRequests();
    EXPECT_EQ(g_Seen.size(), 2u);
    EXPECT_NE(GetBufferByIndex(kept), nullptr);
    EXPECT_EQ(GetBufferByIndex(posted), nullptr);
    DestroyBuffer(kept);
}

TEST_F(AsyncRequestTest, AnEventPostedDuringAnEventGetsANewIdAndWaitsForTheNextStep) {
    CreateAsyncEventRequest(Tagged(1), 70);
    static uint32_t innerId;
    g_InsideEvent = [] { innerId = CreateAsyncEventRequest(Tagged(2), 70)->m_ID; };
    uint32_t outerId = g_AsyncRequestCounter - 1;
    HandleAsyncRequests();
    ASSERT_EQ(g_Seen.size(), 1u) << "the new record is not finished in the same step";
    EXPECT_EQ(innerId, outerId + 1);
    HandleAsyncRequests();
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[1].tag, 2);
}

int32_t g_HookCalls = 0;
int32_t NoEvent(HTTP_REQ_CONTEXT*, void*, int32_t* out) {
    *out = BuildDsMap(1, "tag", 9.0, nullptr);
    return 59;
}

TEST_F(AsyncRequestTest, ReceivingRecordsRaiseProgressEveryStepAndABelowSixtyResultRaisesNothing) {
    auto* r = new HTTP_REQ_CONTEXT("http://host/x", 16, NoEvent, nullptr, nullptr, false);
    EXPECT_EQ(r->m_DataCapacity, 16);
    EXPECT_EQ(r->m_pData[15], 0xFF);
    EXPECT_EQ(r->m_HttpStatus, 200);
    EXPECT_NE(GetDsMap(r->m_HeaderMap), nullptr);
    g_HookCalls = 0;
    r->m_pFrameHook = [](HTTP_REQ_CONTEXT*) { ++g_HookCalls; };
    HandleAsyncRequests();
    EXPECT_TRUE(g_Seen.empty()) << "state 1 raises nothing";

    r->m_State = eAsync_Receiving;
    r->m_DataSize = 5;
    r->m_ContentLength = 40;
    static double size, length, status;
    g_InsideEvent = [] {
        size = MapNumber(CurrentAsyncMap, "sizeDownloaded");
        length = MapNumber(CurrentAsyncMap, "contentLength");
        status = MapNumber(CurrentAsyncMap, "status");
    };
    HandleAsyncRequests();
    HandleAsyncRequests();
    EXPECT_EQ(EventsTraced(62), 2) << "progress repeats every step while receiving";
    EXPECT_EQ(size, 5);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(g_HookCalls, 3);

    r->m_State = eAsync_Finished;
    int32_t header = r->m_HeaderMap;
    HandleAsyncRequests();
    EXPECT_EQ(EventsTraced(62), 2) << "a result below 60 raises no event";
    EXPECT_EQ(AsyncRequest_Count(), 0) << "the record is still destroyed";
    EXPECT_EQ(GetDsMap(header), nullptr);
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0) << "the returned map is destroyed too";
}

TEST_F(AsyncRequestTest, InactiveRecordsAreSkippedAndRemoveDestroysWithoutAnEvent) {
    auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Process, nullptr, nullptr, false);
    r->m_Active = false;
    r->m_State = eAsync_Finished;
    HandleAsyncRequests();
    EXPECT_EQ(AsyncRequest_Count(), 1);
    AsyncRequest_Remove(r);
    EXPECT_EQ(AsyncRequest_Count(), 0);
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0);
}

TEST_F(AsyncRequestTest, GameEndForgetsTheListButNeverFreesARecordAThreadStillWrites) {
    static int32_t finished = 0;
    finished = 0;
    auto* idle = new HTTP_REQ_CONTEXT(
        nullptr, 0, nullptr, [](HTTP_REQ_CONTEXT*) { ++finished; }, nullptr, true);
    (void)idle;
    auto* busy = new HTTP_REQ_CONTEXT(
        nullptr, 0, nullptr, [](HTTP_REQ_CONTEXT*) { ++finished; }, nullptr, true);
    busy->m_ThreadRunning = true;
    CloseAllOpenFiles();
    EXPECT_EQ(AsyncRequest_Count(), 0);
    EXPECT_EQ(finished, 1) << "the idle record released its user record";
    EXPECT_TRUE(busy->m_Orphaned);
    EXPECT_EQ(busy->m_HttpStatus, 200) << "still a live record";
    HandleAsyncRequests();
    EXPECT_EQ(finished, 1) << "a forgotten record raises nothing";
    busy->m_ThreadRunning = false;
    delete busy;
}

TEST_F(AsyncRequestTest, RecordsMadeOnManyThreadsAllArriveWithDistinctIds) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                CreateAsyncEventRequest(Tagged(t * 100 + i), 70);
        });
    for (std::thread& t : threads)
        t.join();
    std::set<uint32_t> ids;
    for (HTTP_REQ_CONTEXT* r = g_AsyncRequestList; r; r = r->m_pNext)
        ids.insert(r->m_ID);
    EXPECT_EQ(ids.size(), 100u);
    HandleAsyncRequests();
    EXPECT_EQ(g_Seen.size(), 100u);
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0);
}

} // namespace
