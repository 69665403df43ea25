#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/JobManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "runner/RuntimeFixture.h"

namespace {

// Waits for the event a test expects; the test's time-out catches a hang.
template <typename Condition>
void WaitFor(Condition done) {
    while (!done()) std::this_thread::yield();
}

void CountUp(void* argument) { static_cast<std::atomic<int32_t>*>(argument)->fetch_add(1); }

// Main-thread jobs that append their number to a list.
struct Recorder {
    std::vector<int32_t> order;
    struct Entry {
        Recorder* owner;
        int32_t number;
    };
    std::vector<Entry> entries = std::vector<Entry>(64);
    void* Arg(int32_t n) {
        entries[static_cast<size_t>(n)] = {this, n};
        return &entries[static_cast<size_t>(n)];
    }
    static void Run(void* argument) {
        Entry* e = static_cast<Entry*>(argument);
        e->owner->order.push_back(e->number);
    }
};

class JobManagerTest : public RuntimeTest {
protected:
    JobManager manager;
    int64_t savedLimit = g_JobWorkerIdleLimit.load();
    void TearDown() override {
        g_JobWorkerIdleLimit = savedLimit;
        RuntimeTest::TearDown();
    }
};

TEST_F(JobManagerTest, PoolHasTwoWorkersFewerThanTheMachineAndAtLeastOne) {
    struct Case {
        int32_t hardware, workers;
    };
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{16, 14}}) {
        JobManager m;
        m.Init(c.hardware);
        EXPECT_EQ(m.workerCount, c.workers) << c.hardware;
        EXPECT_EQ(m.mainWorker->index, -1);
        EXPECT_FALSE(m.mainWorker->hasThread);
    }
}

TEST_F(JobManagerTest, JobsOfferedToRandomCandidatesAllRun) {
    manager.Init(16);
    std::atomic<int32_t> ran{0};
    for (int32_t i = 0; i < 200; ++i) EXPECT_GE(manager.AddJob(CountUp, &ran, -1, nullptr, 0, false), 0);
    WaitFor([&] { return ran.load() == 200; });
    EXPECT_EQ(manager.AddJob(nullptr, &ran, -1, nullptr, 0, false), -1);
}

TEST_F(JobManagerTest, MainThreadJobsRunOnlyInRunMainThreadJobs) {
    manager.Init(3);
    // The pool worker is idle and waiting.
    std::atomic<int32_t> pool{0};
    manager.AddJob(CountUp, &pool, -1, nullptr, 0, false);
    WaitFor([&] { return manager.workers[0]->state.load() == JOBWORKER_IDLE; });

    static std::thread::id ranOn;
    auto onMain = [](void*) { ranOn = std::this_thread::get_id(); };
    ranOn = {};
    manager.AddJob(onMain, nullptr, -1, nullptr, 0, true);
    EXPECT_EQ(manager.mainWorker->count.load(), 1);
    EXPECT_EQ(manager.workers[0]->count.load(), 0);
    EXPECT_EQ(ranOn, std::thread::id());
    manager.RunMainThreadJobs(0);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(manager.mainWorker->state.load(), JOBWORKER_WORKING);
}

// A virtual clock whose jobs advance it, so budgets are exact.
struct JobClock {
    int64_t now = 0;
};
int64_t JobClockNow(void* c) { return static_cast<JobClock*>(c)->now; }
void JobClockSleep(void* c, int64_t us) { static_cast<JobClock*>(c)->now += us; }

TEST_F(JobManagerTest, MainThreadJobsStopAtTheBudget) {
    static JobClock clock;
    VirtualClock v{JobClockNow, JobClockSleep, &clock};
    Timing_SetVirtualClock(&v);
    auto costs400 = [](void*) { clock.now += 400; };
    struct Case {
        int64_t budget;
        int32_t queued, expectRun;
        int64_t expectLeft;
    };
    for (Case c : {Case{0, 2, 1, 0}, Case{1000, 5, 3, 0}, Case{1000, 1, 1, 600}, Case{-50, 1, 1, 0}}) {
        JobManager m;
        m.Init(3);
        for (int32_t i = 0; i < c.queued; ++i) m.AddJob(costs400, nullptr, -1, nullptr, 0, true);
        EXPECT_EQ(m.RunMainThreadJobs(c.budget), c.expectLeft) << c.budget;
        EXPECT_EQ(m.mainWorker->count.load(), c.queued - c.expectRun) << c.budget;
    }
    Timing_SetVirtualClock(nullptr);
}

TEST_F(JobManagerTest, DependentJobWaitsForTheLastReleaseOfItsToken) {
    manager.Init(3);
    int32_t token = manager.CreateTaskToken();
    manager.AcquireTaskToken(token);
    manager.AcquireTaskToken(token);
    std::atomic<int32_t> ran{0};
    manager.AddJob(CountUp, &ran, -1, &token, 1, true);
    for (int32_t release = 1; release <= 3; ++release) {
        manager.RunMainThreadJobs(0);
        EXPECT_EQ(ran.load(), 0) << "before release " << release;
        manager.ReleaseTaskToken(token);
    }
    manager.RunMainThreadJobs(0);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(manager.tokens.Count(), 0);
}

// The texture loader's pattern on the pool: the completion job sees every decode finished.
struct Batch {
    std::atomic<int32_t> decoded{0};
    std::atomic<int32_t> seenAtCompletion{-1};
};
TEST_F(JobManagerTest, CompletionJobRunsAfterEveryJobHoldingItsToken) {
    manager.Init(6);
    for (int32_t round = 0; round < 20; ++round) {
        Batch batch;
        int32_t token = manager.CreateTaskToken();
        for (int32_t i = 0; i < 12; ++i)
            manager.AddJob([](void* b) { static_cast<Batch*>(b)->decoded.fetch_add(1); }, &batch, token, nullptr, 0,
                           false);
        manager.ReleaseTaskToken(token);
        manager.AddJob(
            [](void* b) {
                Batch* batch = static_cast<Batch*>(b);
                batch->seenAtCompletion.store(batch->decoded.load());
            },
            &batch, -1, &token, 1, false);
        WaitFor([&] { return batch.seenAtCompletion.load() >= 0; });
        EXPECT_EQ(batch.seenAtCompletion.load(), 12);
    }
}

TEST_F(JobManagerTest, TokenMisuseIsReportedAndChangesNothing) {
    manager.Init(3);
    manager.tokens.Insert(5, 0); // a count that a missed acquire would leave
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    Case cases[] = {
        {[&] { manager.ReleaseTaskToken(42); }, "JobManager::ReleaseTaskToken() - token 42 doesn't exist\n"},
        {[&] { manager.AcquireTaskToken(43); }, "JobManager::AcquireTaskToken() - token 43 doesn't exist\n"},
        {[&] { manager.AddJob(CountUp, nullptr, 44, nullptr, 0, true); },
         "JobManager::AcquireTaskToken() - token 44 doesn't exist\n"},
        {[&] { manager.ReleaseTaskToken(5); },
         "JobManager::ReleaseTaskToken() - token 5 has invalid refcount -1 - have you missed an acquire?\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorFrom(c.action), c.message);
    EXPECT_EQ(manager.tokens.Count(), 1);
    EXPECT_EQ(*manager.tokens.Find(5), 0);
    EXPECT_EQ(manager.mainWorker->count.load(), 0); // the refused job was not queued
}

std::mutex g_LogLock;
std::string g_Log;
void CollectLog(const char* text) {
    std::lock_guard<std::mutex> hold(g_LogLock);
    g_Log += text;
}

struct WorkerMisuse {
    JobManager* manager;
    std::atomic<int32_t> ran{0};
};
TEST_F(JobManagerTest, TokenMisuseOnAWorkerGoesToTheErrorConsole) {
    manager.Init(3);
    g_Log.clear();
    ConsoleRouting_SetOverlaySink(CollectLog);
    WorkerMisuse misuse{&manager};
    manager.AddJob(
        [](void* data) {
            WorkerMisuse* m = static_cast<WorkerMisuse*>(data);
            m->manager->ReleaseTaskToken(77); // no script to throw into here
            m->ran.fetch_add(1);
        },
        &misuse, -1, nullptr, 0, false);
    WaitFor([&] { return misuse.ran.load() == 1; });
    ConsoleRouting_SetOverlaySink(nullptr);
    std::lock_guard<std::mutex> hold(g_LogLock);
    EXPECT_EQ(g_Log, "JobManager::ReleaseTaskToken() - token 77 doesn't exist\n");
}

TEST_F(JobManagerTest, TokenIdsCountUpAndWrapToZero) {
    manager.Init(3);
    EXPECT_EQ(manager.CreateTaskToken(), 0);
    EXPECT_EQ(manager.CreateTaskToken(), 1);
    manager.nextToken.store(INT_MAX);
    EXPECT_EQ(manager.CreateTaskToken(), INT_MAX);
    EXPECT_EQ(manager.CreateTaskToken(), 0); // replaces the live token 0 with a count of 1
    EXPECT_EQ(manager.CreateTaskToken(), 1);
}

TEST_F(JobManagerTest, WrappedQueueGrowsInOrder) {
    manager.Init(3);
    Recorder r;
    JobWorker* w = manager.mainWorker;
    for (int32_t i = 0; i < 6; ++i) manager.AddJob(Recorder::Run, r.Arg(i), -1, nullptr, 0, true);
    for (int32_t i = 0; i < 5; ++i) manager.RunMainThreadJobs(0);
    for (int32_t i = 6; i < 12; ++i) manager.AddJob(Recorder::Run, r.Arg(i), -1, nullptr, 0, true);
    EXPECT_LT(w->tail, w->head); // wrapped, seven queued in eight slots
    EXPECT_EQ(w->capacity, 8);
    for (int32_t i = 12; i < 30; ++i) manager.AddJob(Recorder::Run, r.Arg(i), -1, nullptr, 0, true);
    EXPECT_EQ(w->capacity, 32);
    while (w->count.load() > 0) manager.RunMainThreadJobs(0);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 30; ++i) expected.push_back(i);
    EXPECT_EQ(r.order, expected);
}

TEST_F(JobManagerTest, IdleWorkerEndsItsThreadAndTheNextJobStartsAnother) {
    g_JobWorkerIdleLimit = 20000;
    manager.Init(3);
    JobWorker* w = manager.workers[0];
    std::atomic<int32_t> ran{0};
    manager.AddJob(CountUp, &ran, -1, nullptr, 0, false);
    WaitFor([&] { return w->state.load() == JOBWORKER_STOPPED; });
    EXPECT_EQ(ran.load(), 1);
    // The next job reaps the stopped thread and starts a new one.
    manager.AddJob(CountUp, &ran, -1, nullptr, 0, false);
    WaitFor([&] { return ran.load() == 2; });
    WaitFor([&] { return w->state.load() == JOBWORKER_STOPPED; });
    // Without a job, the frame wait reaps it: worker (frame counter mod n).
    manager.frameCounter = 7;
    manager.RunMainThreadJobs(0);
    EXPECT_EQ(w->state.load(), JOBWORKER_NOT_STARTED);
    EXPECT_EQ(w->thread->handle, 0u);
}

TEST_F(JobManagerTest, JobsQueuedWhileAWorkerStopsStillRun) {
    // Idle workers stop after a millisecond; jobs arrive at every moment of that window.
    g_JobWorkerIdleLimit = 1000;
    manager.Init(4);
    std::atomic<int32_t> ran{0};
    uint32_t seed = 12345;
    for (int32_t i = 1; i <= 300; ++i) {
        manager.AddJob(CountUp, &ran, -1, nullptr, 0, false);
        WaitFor([&] { return ran.load() == i; });
        seed = seed * 1103515245u + 12345u;
        for (uint32_t spin = (seed >> 8) % 3000; spin > 0; --spin) std::this_thread::yield();
    }
}

// ---------------------------------------------------------------------------------------------
// Thread

struct Handshake {
    Thread thread;
    Mutex term{"TermMutex"};
    bool flag = false; // guarded by the thread's lock
    int32_t rounds = 0;
};

TEST(ThreadTest, NoWakeUpIsLostBetweenTheCheckAndTheWait) {
    Handshake h;
    h.thread.termMutex = &h.term;
    h.thread.passSelf = false;
    constexpr int32_t kRounds = 2000;
    ASSERT_TRUE(h.thread.Start(
        [](void* data) -> int32_t {
            Handshake* h = static_cast<Handshake*>(data);
            for (;;) {
                h->thread.Lock();
                if (h->flag) {
                    h->flag = false;
                    ++h->rounds;
                    bool done = h->rounds == kRounds;
                    h->thread.Unlock();
                    if (done) return 7;
                    continue;
                }
                h->thread.Wait(-1); // consumes the lock taken for the check
            }
        },
        &h, "Test Thread", 1));
    for (int32_t i = 0; i < kRounds; ++i) {
        WaitFor([&] {
            h.thread.Lock();
            bool free = !h.flag;
            h.thread.Unlock();
            return free;
        });
        h.thread.Lock();
        h.flag = true;
        h.thread.Notify();
        h.thread.Unlock();
    }
    h.thread.Join();
    EXPECT_EQ(h.rounds, kRounds);
    EXPECT_FALSE(h.thread.running.load());
}

TEST(ThreadTest, WaitReleasesEveryHoldAndTimesOut) {
    Thread t;
    t.Lock();
    t.Lock();
    EXPECT_EQ(t.Wait(0), 1);
    // Nothing is held any more: another thread takes the lock at once.
    std::thread other([&] {
        t.Lock();
        t.Unlock();
    });
    other.join();
    Mutex term("TermMutex");
    t.termMutex = &term;
    EXPECT_FALSE(t.StopRequested());
    t.RequestStop();
    EXPECT_TRUE(t.StopRequested());
}

} // namespace
