#include "Platform/Mutex.h"

#include <cstdlib>
#include <new>

// The section lives on the C heap, not in runner memory, so that the memory manager's own
// lock can be made before the manager is usable.
static std::recursive_mutex* NewSection() {
    void* storage = std::malloc(sizeof(std::recursive_mutex));
    if (!storage) throw std::bad_alloc();
    return new (storage) std::recursive_mutex();
}

static void DeleteSection(std::recursive_mutex* section) {
    section->~recursive_mutex();
    std::free(section);
}

void Mutex::Init(const char*) {
    if (m_section.load(std::memory_order_acquire)) return;
    std::recursive_mutex* fresh = NewSection();
    std::recursive_mutex* expected = nullptr;
    if (!m_section.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
        DeleteSection(fresh);
}

Mutex::~Mutex() {
    if (std::recursive_mutex* section = m_section.exchange(nullptr)) DeleteSection(section);
}

bool Mutex::Lock() {
    std::recursive_mutex* section = m_section.load(std::memory_order_acquire);
    if (!section) {
        Init(nullptr);
        section = m_section.load(std::memory_order_acquire);
    }
    for (int i = 0; i < kSpinCount; ++i)
        if (section->try_lock()) return true;
    section->lock();
    return true;
}

void Mutex::Unlock() {
    if (std::recursive_mutex* section = m_section.load(std::memory_order_acquire)) section->unlock();
}

void SRWLock_AcquireExclusive(SRWLock* lock) { lock->m.lock(); }
void SRWLock_ReleaseExclusive(SRWLock* lock) { lock->m.unlock(); }
