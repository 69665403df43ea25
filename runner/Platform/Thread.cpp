#include "Platform/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/Mutex.h"

static_assert(sizeof(pthread_t) <= sizeof(uint64_t));

struct ThreadWaitRecord {
    std::recursive_mutex section;
    std::condition_variable_any condition;
    std::atomic<int32_t> depth{0}; // entries of the section, changed only by its holder
};

namespace {

void ApplyPriority(int32_t priority) {
    // Failures are ignored: raising a priority needs rights the process rarely has, and the
    // thread runs correctly at any priority.
    if (priority == 0) {
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
    } else if (priority == 2) {
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
}

} // namespace

Thread::Thread() : wait(new ThreadWaitRecord()) {}

void* Thread::Trampoline(void* argument) {
    Thread* self = static_cast<Thread*>(argument);
    if (self->m_name[0]) pthread_setname_np(pthread_self(), self->m_name);
    ApplyPriority(self->m_priority);
    int32_t code = self->entry(self->passSelf ? self : self->userData);
    self->running.store(false, std::memory_order_release);
    return reinterpret_cast<void*>(static_cast<intptr_t>(code));
}

bool Thread::Start(Entry entryFunction, void* data, const char* name, int32_t priority) {
    entry = entryFunction;
    userData = data;
    m_priority = priority;
    // Debuggers show at most 15 characters of a thread's name.
    std::strncpy(m_name, name ? name : "", sizeof m_name - 1);
    running.store(true, std::memory_order_release);
    pthread_t created;
    int error = pthread_create(&created, nullptr, Trampoline, this);
    if (error != 0) {
        lastError = static_cast<uint32_t>(error);
        running.store(false, std::memory_order_release);
        return false;
    }
    handle = static_cast<uint64_t>(created);
    return true;
}

Thread::~Thread() {
    if (handle) pthread_detach(static_cast<pthread_t>(handle));
    delete wait;
}

void Thread::Lock() {
    if (!wait) return;
    wait->section.lock();
    wait->depth.fetch_add(1, std::memory_order_relaxed);
}

void Thread::Unlock() {
    if (!wait) return;
    wait->depth.fetch_sub(1, std::memory_order_relaxed);
    wait->section.unlock();
}

int32_t Thread::Wait(int64_t timeoutMicroseconds) {
    if (!wait) return -1;
    Lock();
    while (wait->depth.load(std::memory_order_relaxed) > 1) Unlock();
    waiting.store(true, std::memory_order_release);
    // The section is held exactly once here, so the condition variable's wait releases it
    // entirely while the thread sleeps.
    std::unique_lock<std::recursive_mutex> hold(wait->section, std::adopt_lock);
    int32_t result = 0;
    if (timeoutMicroseconds < 0) {
        wait->condition.wait(hold);
    } else if (wait->condition.wait_for(hold, std::chrono::milliseconds(timeoutMicroseconds / 1000)) ==
               std::cv_status::timeout) {
        result = 1;
    }
    hold.release();
    waiting.store(false, std::memory_order_release);
    Unlock();
    return result;
}

void Thread::Notify() {
    if (!wait) return;
    Lock();
    if (waiting.load(std::memory_order_acquire)) {
        wait->condition.notify_one();
        waiting.store(false, std::memory_order_release);
    }
    Unlock();
}

void Thread::RequestStop() {
    Notify();
    if (termMutex) termMutex->Lock();
    stopRequested = true;
    if (termMutex) termMutex->Unlock();
}

bool Thread::StopRequested() {
    if (termMutex) termMutex->Lock();
    bool stop = stopRequested;
    if (termMutex) termMutex->Unlock();
    return stop;
}

void Thread::Join() {
    if (!handle) return;
    pthread_join(static_cast<pthread_t>(handle), nullptr);
    handle = 0;
}

void SleepMilliseconds(int64_t milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
