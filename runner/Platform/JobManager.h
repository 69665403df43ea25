#pragma once
// The worker pool: short jobs (a function and its argument) run off the main thread on
// max(hardware threads - 2, 1) workers, or on the main thread in the frame's spare time.
// Task tokens (reference-counted ids) let a job wait until a group of other jobs has run.
//
// Lock order: a worker's thread lock, then its queue lock ("JobWorker"), then the manager
// lock ("JobManager", token table only); a thread's termination lock is taken alone. Jobs run
// with no lock held.
#include <atomic>
#include <cstdint>

#include "Platform/CHashMap.h"

class Mutex;
class Thread;
class JobManager;

using JobFunction = void (*)(void* argument);

struct Job {
    int64_t id;
    JobFunction function;
    void* argument;
    int32_t token;         // a token the job holds a reference to, released after it ran; -1 none
    int32_t* dependencies; // tokens that must all be gone before the job may start
    int32_t dependencyCount;
};

// Microseconds a worker may stay idle before its thread ends; an idle worker's wait lasts as
// long. Tests lower it.
extern std::atomic<int64_t> g_JobWorkerIdleLimit;

enum JobWorkerState : int32_t {
    JOBWORKER_NOT_STARTED = 0,
    JOBWORKER_WORKING = 1,
    JOBWORKER_IDLE = 2,
    JOBWORKER_STOPPING = 3,
    JOBWORKER_STOPPED = 4,
};

class JobWorker {
public:
    JobWorker(JobManager* manager, int32_t index, bool hasThread);
    // Stops and joins the thread, frees the jobs still queued (the runner's pool lives on).
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    int64_t AddJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                   int32_t dependencyCount);
    // Runs the first job whose dependencies are all gone; true when one ran or the queue is
    // empty, false when every queued job is blocked.
    bool RunNextJob();
    void ProcessJobs();
    static int32_t ThreadMain(void* thread);
    // Joins a thread that left its loop and makes the worker ready to start another (call with
    // the thread lock and the queue lock held).
    void ReapStoppedThread();

    JobManager* manager;
    bool hasThread;
    // Made with the worker and kept for its life, so that its lock stays valid for every
    // thread that reaches it; each system thread it runs is joined before the next starts.
    Thread* thread = nullptr;
    Job** queue = nullptr;
    int32_t head = 0;
    int32_t tail = 0;
    std::atomic<int32_t> count{0};
    int32_t capacity = 8;
    int32_t index;
    std::atomic<int32_t> state{JOBWORKER_NOT_STARTED};
    Mutex* lock;
    int64_t idleSince = -1;

private:
    bool m_startFailed = false;
    void StartThread();
};

class JobManager {
public:
    JobManager() = default;
    // Stops the workers' threads (tests; the runner's manager is never destroyed).
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Creates max(hardwareThreads - 2, 1) workers (the machine's count by default), the main
    // worker, the token table and the lock.
    void Init();
    void Init(int32_t hardwareThreads);

    // Queues a job on a pool worker, or on the main worker when mainThread is set or there is
    // no pool; the job holds a reference to `token` (>= 0) and starts only once every
    // dependency token is gone. Its id, or -1 for a null function.
    int64_t AddJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                   int32_t dependencyCount, bool mainThread);
    int32_t CreateTaskToken();
    // Raises a token's count; false (and reported) when the token does not exist.
    bool AcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    // Token misuse is reported as a runtime error on the main thread and as an error-console
    // line on any other thread, where no script could catch it; the table stays unchanged.

    // Main thread, from the frame wait: runs main-thread jobs while the budget lasts (at least
    // one attempt when any is queued), reaps worker (frameCounter mod n) when its thread has
    // stopped, and returns the microseconds left (never negative).
    int64_t RunMainThreadJobs(int64_t budgetMicroseconds);

    JobWorker** workers = nullptr;
    int32_t workerCount = 0;
    JobWorker* mainWorker = nullptr;
    std::atomic<int32_t> nextToken{0};
    CHashMap tokens;
    Mutex* lock = nullptr;
    // Counted up by the frame wait once per frame.
    int64_t frameCounter = 0;
};

// The runner's one manager: made and initialised by StartGame, never shut down.
extern JobManager* g_JobManager;
