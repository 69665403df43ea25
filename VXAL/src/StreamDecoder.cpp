#include "VXAL/src/StreamDecoder.h"

#include <chrono>

#include "VXAL/src/VXAL_Clock.h"

namespace {

// The library mutex as the condition's lock.
struct HostLock {
    VXALMutex& mutex;
    void lock() { VXALMutex_Lock(mutex); }
    void unlock() { VXALMutex_Unlock(mutex); }
};

} // namespace

// ---- DecoderWorker ----

DecoderWorker::DecoderWorker(StreamDecoder* host) : host_(host) {
    VXALMutex_Create(lock_);
    if (*host->threadingMode_ == 1) VXALThread_Create(thread_, Run, this);
}

DecoderWorker::~DecoderWorker() {
    VXALThread_Join(thread_);
    messages_.clear();
    finished_.clear();
    incoming_.clear();
    active_.clear();
}

void DecoderWorker::Run(void* argument) {
    auto* worker = static_cast<DecoderWorker*>(argument);
    StreamDecoder* host = worker->host_;
    while (!VXALThread_StopRequested(worker->thread_)) {
        const int64_t deadline = VXALClock_Nanoseconds() + StreamDecoder::kPeriodNanoseconds;
        worker->Step();
        HostLock lock{host->hostLock_};
        lock.lock();
        for (;;) {
            if (VXALThread_StopRequested(worker->thread_)) break;
            const int64_t left = deadline - VXALClock_Nanoseconds();
            if (left <= 0) break;
            // Never longer than a period, so that a stop request is seen within one.
            host->wake_.wait_for(lock, std::chrono::nanoseconds(std::min(left, StreamDecoder::kPeriodNanoseconds)));
        }
        lock.unlock();
    }
}

DecodingTask* DecoderWorker::FindTask(std::list<DecodingTask>& tasks, uint32_t soundId) {
    for (DecodingTask& task : tasks) {
        if (task.GetVoiceId() == soundId) return &task;
    }
    return nullptr;
}

size_t DecoderWorker::GetLoad() {
    VXALLockScope lock(lock_);
    return incoming_.size() + active_.size();
}

void DecoderWorker::Step() {
    {
        VXALLockScope lock(lock_);
        active_.splice(active_.end(), incoming_);
        for (auto& [soundId, command] : messages_) {
            // A task that finished since the command was posted drops it silently.
            if (DecodingTask* task = FindTask(active_, soundId)) task->PushCommand(command);
        }
        messages_.clear();
    }
    for (auto it = active_.begin(); it != active_.end();) {
        DecodingTask& task = *it;
        if (task.GetStatus() == DecodingTask::kCreated) task.Start();
        if (task.GetStatus() == DecodingTask::kOpening) task.PollOpen();
        if (task.GetStatus() == DecodingTask::kDecoding) task.Step();
        auto next = std::next(it);
        if (task.IsFinished()) {
            VXALLockScope lock(lock_);
            finished_.splice(finished_.end(), active_, it);
        }
        it = next;
    }
}

// ---- StreamDecoder ----

StreamDecoder::StreamDecoder(const int* threadingMode) : threadingMode_(threadingMode) {
    VXALMutex_Create(hostLock_);
    StartWorkers();
}

StreamDecoder::~StreamDecoder() { StopWorkers(); }

void StreamDecoder::Submit(DecodingTask&& task) {
    std::list<DecodingTask> node;
    node.push_back(std::move(task)); // allocated before any lock is taken
    DecoderWorker* best = nullptr;
    size_t bestLoad = 0;
    for (DecoderWorker& worker : workers_) {
        const size_t load = worker.GetLoad();
        if (!best || load < bestLoad) {
            best = &worker;
            bestLoad = load;
        }
    }
    if (!best) return; // no workers: the task is destroyed
    VXALLockScope lock(best->lock_);
    best->incoming_.splice(best->incoming_.end(), node);
}

void StreamDecoder::PostCommand(uint32_t soundId, const StreamCommand& command) {
    for (DecoderWorker& worker : workers_) {
        VXALMutex_Lock(worker.lock_);
        if (worker.FindTask(worker.active_, soundId) || worker.FindTask(worker.incoming_, soundId)) {
            worker.messages_.emplace_back(soundId, command);
            VXALMutex_Unlock(worker.lock_);
            return;
        }
        const bool finished = worker.FindTask(worker.finished_, soundId) != nullptr;
        VXALMutex_Unlock(worker.lock_);
        if (finished) {
            VXALLog_Printf(3,
                           "Warning: Message for sound with id %d was rejected as it has finished and is waiting to "
                           "deinitialise\n",
                           static_cast<int>(soundId));
            return;
        }
    }
    VXALLog_Printf(2, "Error: Could not find decoding task for sound with id %d\n", static_cast<int>(soundId));
}

std::list<DecodingTask> StreamDecoder::TakeFinishedTasks() {
    std::list<DecodingTask> result;
    for (DecoderWorker& worker : workers_) {
        VXALLockScope lock(worker.lock_);
        result.splice(result.end(), worker.finished_);
    }
    return result;
}

void StreamDecoder::Step() {
    if (*threadingMode_ != 0) return;
    for (DecoderWorker& worker : workers_) worker.Step();
}

void StreamDecoder::StopWorkers() { workers_.clear(); }

void StreamDecoder::StartWorkers() {
    while (workers_.size() < kWorkers) workers_.emplace_back(this);
}
