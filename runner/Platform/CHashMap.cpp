#include "Platform/CHashMap.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "Platform/Hash.h"

CHashMap::~CHashMap() { std::free(m_entries); }

uint32_t CHashMap::SlotHash(int32_t key) {
    uint32_t hash = IntKeyHash(key) & 0x7FFFFFFFu;
    return hash ? hash : 1;
}

uint32_t CHashMap::Distance(uint32_t hash, int32_t slot) const {
    return (static_cast<uint32_t>(slot) - hash) & static_cast<uint32_t>(m_capacity - 1);
}

void CHashMap::Init(int32_t capacity) {
    int32_t size = 1;
    while (size < capacity && size < (1 << 30)) size <<= 1;
    std::free(m_entries);
    m_entries = static_cast<Entry*>(std::calloc(static_cast<size_t>(size), sizeof(Entry)));
    if (!m_entries) throw std::bad_alloc();
    m_capacity = size;
    m_count = 0;
    m_growAt = static_cast<int32_t>(static_cast<float>(size) * 0.6f);
}

void CHashMap::Place(Entry entry) {
    uint32_t mask = static_cast<uint32_t>(m_capacity - 1);
    int32_t slot = static_cast<int32_t>(entry.hash & mask);
    uint32_t distance = 0;
    for (;;) {
        Entry& here = m_entries[slot];
        if (here.hash == 0) {
            here = entry;
            ++m_count;
            return;
        }
        if (here.hash == entry.hash && here.key == entry.key) {
            here.value = entry.value;
            return;
        }
        uint32_t theirs = Distance(here.hash, slot);
        if (theirs < distance) {
            std::swap(here, entry);
            distance = theirs;
        }
        slot = static_cast<int32_t>((static_cast<uint32_t>(slot) + 1) & mask);
        ++distance;
    }
}

void CHashMap::Grow() {
    Entry* old = m_entries;
    int32_t oldCapacity = m_capacity;
    m_entries = nullptr;
    Init(oldCapacity * 2);
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash) Place(old[i]);
    std::free(old);
}

void CHashMap::Insert(int32_t key, int32_t value) {
    if (!m_entries) Init(8);
    if (m_count >= m_growAt && FindSlot(key) < 0) Grow();
    Place(Entry{value, key, SlotHash(key)});
}

int32_t CHashMap::FindSlot(int32_t key) const {
    if (!m_entries) return -1;
    uint32_t hash = SlotHash(key);
    uint32_t mask = static_cast<uint32_t>(m_capacity - 1);
    int32_t slot = static_cast<int32_t>(hash & mask);
    for (uint32_t distance = 0;; ++distance) {
        const Entry& here = m_entries[slot];
        // An entry nearer its home than we are to ours means the key would have been here.
        if (here.hash == 0 || Distance(here.hash, slot) < distance) return -1;
        if (here.hash == hash && here.key == key) return slot;
        slot = static_cast<int32_t>((static_cast<uint32_t>(slot) + 1) & mask);
    }
}

int32_t* CHashMap::Find(int32_t key) {
    int32_t slot = FindSlot(key);
    return slot < 0 ? nullptr : &m_entries[slot].value;
}

bool CHashMap::Remove(int32_t key, ReleaseFunction release) {
    int32_t slot = FindSlot(key);
    if (slot < 0) return false;
    if (release) release(m_entries[slot].key, m_entries[slot].value);
    uint32_t mask = static_cast<uint32_t>(m_capacity - 1);
    // Backward shift: pull each following displaced entry one slot nearer its home.
    for (;;) {
        int32_t next = static_cast<int32_t>((static_cast<uint32_t>(slot) + 1) & mask);
        Entry& following = m_entries[next];
        if (following.hash == 0 || Distance(following.hash, next) == 0) break;
        m_entries[slot] = following;
        slot = next;
    }
    m_entries[slot] = Entry{0, 0, 0};
    --m_count;
    return true;
}
