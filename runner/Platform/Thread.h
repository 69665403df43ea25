#pragma once
// The runner's background thread: a system thread with a stop flag under a termination lock
// that the owner makes, a recursive lock of its own, and a condition variable on which the
// thread sleeps until another thread notifies it.
#include <atomic>
#include <cstdint>

class Mutex;
struct ThreadWaitRecord;

class Thread {
public:
    using Entry = int32_t (*)(void* argument);

    // Makes the wait record at once, so that the lock is usable before the thread starts.
    Thread();
    // Closes the handle and deletes the wait record; the owner deletes the termination lock.
    // The thread uses this object until its entry returns: join it first.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(passSelf ? this : userData) at once; a Thread whose earlier thread was
    // joined may start again. Priority 0 below normal, 1 normal,
    // 2 time-critical, anything else unchanged. False when no thread could be made (lastError
    // holds the system's code).
    bool Start(Entry entry, void* userData, const char* name, int32_t priority);

    void Lock();
    void Unlock();
    // Sleeps on the condition variable for at most timeout microseconds (negative: no
    // time-out); 0 when woken, 1 on time-out. Consumes the caller's hold of the lock: whatever
    // the depth on entry, the thread returns without holding it, and a Notify made under the
    // lock after the caller's last check cannot be lost.
    int32_t Wait(int64_t timeoutMicroseconds);
    // Wakes the thread when it is waiting.
    void Notify();
    // Notify, then set the stop flag under the termination lock.
    void RequestStop();
    // The stop flag, read under the termination lock.
    bool StopRequested();
    // Waits without time-out until the thread has ended.
    void Join();

    uint64_t handle = 0; // pthread_t; 0 until started
    uint32_t lastError = 0;
    bool stopRequested = false;
    std::atomic<bool> running{false};
    bool passSelf = false;
    void* userData = nullptr;
    Entry entry = nullptr;
    Mutex* termMutex = nullptr;
    std::atomic<bool> waiting{false};
    ThreadWaitRecord* wait = nullptr;

private:
    int32_t m_priority = 1;
    char m_name[16] = {};
    static void* Trampoline(void* self);
};

// A plain system sleep of whole milliseconds.
void SleepMilliseconds(int64_t milliseconds);
