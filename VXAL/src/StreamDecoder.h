#pragma once
// The stream decoder: four workers, each stepping its decoding tasks every 16 ms on its own
// thread. The engine's thread gives each new task to the least-loaded worker, posts commands
// to a task by its sound id and takes back the tasks that finished or failed.
//
// A task is in exactly one list of one worker. Only the worker's own pass changes its active
// list, under the worker lock; other threads only read it under that lock. The incoming and
// finished lists and the messages are touched only under the worker lock. No code holds two
// of these locks at once.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <utility>

#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/VXAL_Callbacks.h"

class StreamDecoder;

class DecoderWorker {
public:
    explicit DecoderWorker(StreamDecoder* host);
    // Joins the thread, then destroys every task unreported.
    ~DecoderWorker();
    DecoderWorker(const DecoderWorker&) = delete;
    DecoderWorker& operator=(const DecoderWorker&) = delete;

    // One pass: takes the incoming tasks and the messages, then steps every active task.
    void Step();
    // Incoming plus active tasks.
    size_t GetLoad();

private:
    friend class StreamDecoder;
    static void Run(void* worker);
    DecodingTask* FindTask(std::list<DecodingTask>& tasks, uint32_t soundId);

    VXALThread thread_;
    VXALMutex lock_;
    std::list<DecodingTask> active_;
    std::list<DecodingTask> incoming_;
    std::list<DecodingTask> finished_;
    std::deque<std::pair<uint32_t, StreamCommand>> messages_;
    StreamDecoder* host_;
};

class StreamDecoder {
public:
    static constexpr int kWorkers = 4;
    static constexpr int64_t kPeriodNanoseconds = 16000000;

    // Mode 1: every worker runs its own thread; 0: no threads, the owner calls Step.
    explicit StreamDecoder(const int* threadingMode);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    void Submit(DecodingTask&& task);
    void PostCommand(uint32_t soundId, const StreamCommand& command);
    // Every finished (3) and failed (4) task, now the caller's.
    std::list<DecodingTask> TakeFinishedTasks();
    // A pass of every worker, in threading mode 0 only.
    void Step();
    void StopWorkers();
    void StartWorkers();

    int GetWorkerCount() const { return static_cast<int>(workers_.size()); }
    DecoderWorker& GetWorker(int index) { return workers_[static_cast<size_t>(index)]; }

private:
    friend class DecoderWorker;
    // A worker never moves while its thread runs: the deque only grows at its end.
    std::deque<DecoderWorker> workers_;
    VXALMutex hostLock_;
    std::condition_variable_any wake_; // the library mutex is a recursive one of the host's
    const int* threadingMode_;
};
