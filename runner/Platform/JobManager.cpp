#include "Platform/JobManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

std::atomic<int64_t> g_JobWorkerIdleLimit{10000000};
JobManager* g_JobManager = nullptr;

namespace {

// One id sequence for the jobs of every worker.
std::atomic<int64_t> g_NextJobId{0};

// How many candidates a job is offered to at most.
constexpr int32_t kCandidates = 8;
// A worker whose queued jobs are all blocked naps this long between scans.
constexpr int64_t kBlockedNap = 250;

struct JobDeleter {
    void operator()(Job* job) const {
        std::free(job->dependencies);
        delete job;
    }
};
using JobPtr = std::unique_ptr<Job, JobDeleter>;

void ReportTokenError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportTokenError(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The error reporter throws into the running script; a worker thread has none to catch it.
    if (IsMainThread()) RaiseRuntimeErrorText(text);
    else g_DebugConsole.Output("%s", text);
}

Job** AllocateQueue(int32_t capacity) {
    Job** queue = static_cast<Job**>(std::calloc(static_cast<size_t>(capacity), sizeof(Job*)));
    if (!queue) throw std::bad_alloc();
    return queue;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// JobWorker

JobWorker::JobWorker(JobManager* owner, int32_t workerIndex, bool withThread)
    : manager(owner), hasThread(withThread), queue(AllocateQueue(8)), index(workerIndex),
      lock(new Mutex("JobWorker")) {
    if (hasThread) {
        thread = new Thread();
        thread->termMutex = new Mutex("TermMutex");
        thread->passSelf = true;
    }
}

JobWorker::~JobWorker() {
    if (thread) {
        if (thread->handle) {
            // Flag first: a worker that has not yet reached its wait sees the flag and does not
            // wait; one already waiting is woken by the notification.
            thread->termMutex->Lock();
            thread->stopRequested = true;
            thread->termMutex->Unlock();
            thread->Notify();
            thread->Join();
        }
        delete thread->termMutex;
        delete thread;
    }
    for (int32_t k = 0, i = head; k < count.load(); ++k, i = (i + 1) % capacity) JobDeleter()(queue[i]);
    std::free(queue);
    delete lock;
}

void JobWorker::StartThread() {
    if (m_startFailed) {
        g_DebugConsole.Output("Job worker thread %d being restarted incorrectly\n", index);
        m_startFailed = false;
    }
    thread->stopRequested = false;
    thread->userData = this;
    if (thread->Start(ThreadMain, this, "Job Worker Thread", 1)) state.store(JOBWORKER_WORKING);
    else m_startFailed = true;
}

void JobWorker::ReapStoppedThread() {
    thread->Join();
    state.store(JOBWORKER_NOT_STARTED);
}

int64_t JobWorker::AddJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                          int32_t dependencyCount) {
    if (!function) return -1;
    JobPtr job(new Job{g_NextJobId.fetch_add(1), function, argument, -1, nullptr, 0});
    if (token >= 0) {
        // Only a reference actually taken is released after the job ran.
        if (manager->AcquireTaskToken(token)) job->token = token;
    }
    if (dependencies && dependencyCount > 0) {
        job->dependencies = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(dependencyCount)));
        if (!job->dependencies) throw std::bad_alloc();
        std::memcpy(job->dependencies, dependencies, sizeof(int32_t) * static_cast<size_t>(dependencyCount));
        job->dependencyCount = dependencyCount;
    }
    int64_t id = job->id;

    if (thread) {
        while (state.load() == JOBWORKER_STOPPING) std::this_thread::yield();
        thread->Lock();
    }
    lock->Lock();
    // The worker may have begun stopping between the look above and the locks; it leaves its
    // loop without taking them, so wait here and restart it below rather than strand the job.
    while (state.load() == JOBWORKER_STOPPING) std::this_thread::yield();
    if (count.load() >= capacity - 1) {
        int32_t old = capacity;
        int32_t grown = old > 0 ? old * 2 : 2;
        Job** bigger = AllocateQueue(grown);
        std::memcpy(bigger, queue, sizeof(Job*) * static_cast<size_t>(old));
        // A wrapped ring continues behind the old end.
        if (tail < head) {
            std::memcpy(bigger + old, queue, sizeof(Job*) * static_cast<size_t>(tail));
            tail += old;
        }
        std::free(queue);
        queue = bigger;
        capacity = grown;
    }
    queue[tail] = job.release();
    tail = (tail + 1) % capacity;
    count.fetch_add(1);

    if (state.load() == JOBWORKER_STOPPED) ReapStoppedThread();
    if (state.load() == JOBWORKER_NOT_STARTED && hasThread) StartThread();
    else if (state.load() == JOBWORKER_IDLE && thread) thread->Notify();
    lock->Unlock();
    if (thread) thread->Unlock();
    return id;
}

bool JobWorker::RunNextJob() {
    if (count.load() == 0) return true;
    lock->Lock();
    int32_t n = count.load();
    int32_t slot = -1;
    for (int32_t k = 0, i = head; k < n; ++k, i = (i + 1) % capacity) {
        Job* candidate = queue[i];
        bool runnable = true;
        if (candidate->dependencyCount > 0) {
            manager->lock->Lock();
            for (int32_t d = 0; d < candidate->dependencyCount && runnable; ++d)
                if (manager->tokens.FindSlot(candidate->dependencies[d]) >= 0) runnable = false;
            manager->lock->Unlock();
        }
        if (runnable) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        lock->Unlock();
        return false;
    }
    JobPtr job(queue[slot]);
    if (slot != head) queue[slot] = queue[head];
    queue[head] = nullptr;
    head = (head + 1) % capacity;
    count.fetch_sub(1);
    lock->Unlock();

    job->function(job->argument);
    if (job->token != -1) manager->ReleaseTaskToken(job->token);
    return true;
}

void JobWorker::ProcessJobs() {
    if (count.load() != 0) {
        state.store(JOBWORKER_WORKING);
        if (!RunNextJob() && thread) SleepMicroseconds(kBlockedNap, false);
        return;
    }
    if (thread) thread->Lock();
    lock->Lock();
    bool idleWait = false;
    if (count.load() == 0) {
        int64_t now = GetTimeMicroseconds();
        if (state.load() != JOBWORKER_IDLE) {
            idleSince = now;
            state.store(JOBWORKER_IDLE);
        } else if (now - idleSince >= g_JobWorkerIdleLimit && thread) {
            state.store(JOBWORKER_STOPPING);
            thread->RequestStop();
            lock->Unlock();
            thread->Unlock();
            return;
        }
        // Only a queue found empty under the lock is waited on; a stop already asked for skips
        // the wait.
        idleWait = thread && !thread->StopRequested();
    }
    lock->Unlock();
    if (idleWait) thread->Wait(g_JobWorkerIdleLimit);
    else if (thread) thread->Unlock();
}

int32_t JobWorker::ThreadMain(void* self) {
    Thread* thread = static_cast<Thread*>(self);
    JobWorker* worker = static_cast<JobWorker*>(thread->userData);
    while (!thread->StopRequested()) worker->ProcessJobs();
    worker->state.store(JOBWORKER_STOPPED);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// JobManager

JobManager::~JobManager() {
    for (int32_t i = 0; i < workerCount; ++i) delete workers[i];
    delete[] workers;
    delete mainWorker;
    delete lock;
}

void JobManager::Init() {
    unsigned hardware = std::thread::hardware_concurrency();
    Init(hardware > 0 ? static_cast<int32_t>(hardware) : 1);
}

void JobManager::Init(int32_t hardwareThreads) {
    workerCount = hardwareThreads - 2 < 1 ? 1 : hardwareThreads - 2;
    workers = new JobWorker*[static_cast<size_t>(workerCount)];
    for (int32_t i = 0; i < workerCount; ++i) workers[i] = new JobWorker(this, i, true);
    mainWorker = new JobWorker(this, -1, false);
    nextToken.store(0);
    tokens.Init(8);
    lock = new Mutex("JobManager");
}

int64_t JobManager::AddJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                           int32_t dependencyCount, bool mainThread) {
    JobWorker* target = nullptr;
    if (mainThread || workerCount == 0) {
        target = mainWorker;
    } else {
        // The counts and states are read without locks: the choice is a hint.
        int32_t candidates = workerCount <= kCandidates ? workerCount : kCandidates;
        for (int32_t k = 0; k < candidates; ++k) {
            JobWorker* w = workerCount <= kCandidates ? workers[k] : workers[std::rand() % workerCount];
            if (w->count.load() == 0 && w->state.load() == JOBWORKER_IDLE) {
                target = w;
                break;
            }
            if (!target || w->count.load() < target->count.load()) target = w;
        }
    }
    return target->AddJob(function, argument, token, dependencies, dependencyCount);
}

int32_t JobManager::CreateTaskToken() {
    lock->Lock();
    int32_t id = nextToken.load();
    int32_t next = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
    nextToken.store(next < 0 ? 0 : next);
    tokens.Insert(id, 1);
    lock->Unlock();
    return id;
}

bool JobManager::AcquireTaskToken(int32_t token) {
    lock->Lock();
    int32_t* references = tokens.Find(token);
    if (references) ++*references;
    lock->Unlock();
    if (!references) ReportTokenError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
    return references != nullptr;
}

void JobManager::ReleaseTaskToken(int32_t token) {
    lock->Lock();
    int32_t* references = tokens.Find(token);
    if (!references) {
        lock->Unlock();
        ReportTokenError("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    int32_t left = *references - 1;
    if (left < 0) {
        lock->Unlock();
        ReportTokenError("JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
                         token, left);
        return;
    }
    if (left == 0) tokens.Remove(token);
    else *references = left;
    lock->Unlock();
}

int64_t JobManager::RunMainThreadJobs(int64_t budget) {
    int64_t deadline = GetTimeMicroseconds() + budget;
    if (mainWorker->count.load() != 0) {
        do {
            if (mainWorker->count.load() == 0) break;
            mainWorker->ProcessJobs();
        } while (GetTimeMicroseconds() < deadline);
    }
    if (workerCount > 0) {
        // One worker a frame: a stopped thread is joined within n frames even without new jobs.
        JobWorker* w = workers[frameCounter % workerCount];
        w->thread->Lock();
        w->lock->Lock();
        if (w->state.load() == JOBWORKER_STOPPED) w->ReapStoppedThread();
        w->lock->Unlock();
        w->thread->Unlock();
    }
    int64_t left = deadline - GetTimeMicroseconds();
    return left > 0 ? left : 0;
}
