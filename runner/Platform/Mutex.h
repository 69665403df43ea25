#pragma once
// The runner's named lock: recursive, blocking, untimed, spinning briefly before it sleeps.
// The name only labels the lock where it is made; it is not kept.
#include <atomic>
#include <mutex>

class Mutex {
public:
    // Spins before blocking (the top bit of the original setting only asked for the wait
    // event to be made at once, which a standard mutex needs no request for).
    static constexpr int kSpinCount = 1024;

    Mutex() = default;
    explicit Mutex(const char* name) { Init(name); }
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Makes the lock for storage that already exists (locks made on first use). Safe to
    // race: the first caller's section wins.
    void Init(const char* name);
    // Waits as long as needed; the same thread may lock again. Always true.
    bool Lock();
    void Unlock();

private:
    std::atomic<std::recursive_mutex*> m_section{nullptr};
};

// Slim exclusive lock used by the memory manager's pools and stripes.
struct SRWLock {
    std::mutex m;
};
void SRWLock_AcquireExclusive(SRWLock* lock);
void SRWLock_ReleaseExclusive(SRWLock* lock);
