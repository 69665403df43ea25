#pragma once
// An open-addressing map from an address to a pointer: linear probing with Robin Hood
// displacement over a power-of-two capacity, removal by shifting the following entries back.
// The owner chooses the hash of an address (stored hashes have bit 31 clear and are never 0;
// a slot whose hash is 0 is free). It doubles when its count exceeds 60 % of the capacity, or
// when a probe ran longer than 16 slots and the count exceeds 40 %. Not thread-safe.
#include <cstdint>
#include <cstdlib>

template <typename V, uint32_t (*HashOf)(const void*)> class CAddressMap {
public:
    struct Entry {
        const void* key;
        V* value;
        uint32_t hash;
    };

    CAddressMap() = default;
    ~CAddressMap() {
        std::free(m_entries);
        m_entries = nullptr;
        m_capacity = m_count = 0;
    }
    CAddressMap(const CAddressMap&) = delete;
    CAddressMap& operator=(const CAddressMap&) = delete;

    V* Find(const void* key) const {
        if (!m_entries) return nullptr;
        const uint32_t hash = Hash(key);
        const uint32_t mask = static_cast<uint32_t>(m_capacity) - 1;
        for (uint32_t slot = hash & mask, distance = 0;; slot = (slot + 1) & mask, ++distance) {
            const Entry& e = m_entries[slot];
            if (e.hash == 0 || Distance(e.hash, slot) < distance) return nullptr;
            if (e.hash == hash && e.key == key) return e.value;
        }
    }

    // Adds the key or replaces its value.
    void Insert(const void* key, V* value) {
        if (!m_entries) Resize(8);
        if (Find(key)) {
            Entry* e = Slot(key);
            e->value = value;
            return;
        }
        if (m_count + 1 > m_capacity * 6 / 10) Resize(m_capacity * 2);
        uint32_t probe = Place({key, value, Hash(key)});
        ++m_count;
        if (probe > 16 && m_count > m_capacity * 4 / 10) Resize(m_capacity * 2);
    }

    // Removes the key; false when absent.
    bool Remove(const void* key) {
        Entry* e = Slot(key);
        if (!e) return false;
        const uint32_t mask = static_cast<uint32_t>(m_capacity) - 1;
        uint32_t slot = static_cast<uint32_t>(e - m_entries);
        for (;;) {
            uint32_t next = (slot + 1) & mask;
            Entry& n = m_entries[next];
            if (n.hash == 0 || Distance(n.hash, next) == 0) break;
            m_entries[slot] = n;
            slot = next;
        }
        m_entries[slot] = Entry{nullptr, nullptr, 0};
        --m_count;
        return true;
    }

    // Calls visit(value) for every entry, then empties the map (its slots are freed).
    template <typename F> void Clear(F visit) {
        for (int32_t i = 0; i < m_capacity; ++i)
            if (m_entries[i].hash) visit(m_entries[i].value);
        std::free(m_entries);
        m_entries = nullptr;
        m_capacity = m_count = 0;
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    static uint32_t Hash(const void* key) {
        uint32_t h = HashOf(key) & 0x7FFFFFFFu;
        return h ? h : 1;
    }
    uint32_t Distance(uint32_t hash, uint32_t slot) const {
        return (slot - hash) & (static_cast<uint32_t>(m_capacity) - 1);
    }
    Entry* Slot(const void* key) {
        if (!m_entries) return nullptr;
        const uint32_t hash = Hash(key);
        const uint32_t mask = static_cast<uint32_t>(m_capacity) - 1;
        for (uint32_t slot = hash & mask, distance = 0;; slot = (slot + 1) & mask, ++distance) {
            Entry& e = m_entries[slot];
            if (e.hash == 0 || Distance(e.hash, slot) < distance) return nullptr;
            if (e.hash == hash && e.key == key) return &e;
        }
    }
    // Robin Hood insertion; answers the longest probe taken.
    uint32_t Place(Entry entry) {
        const uint32_t mask = static_cast<uint32_t>(m_capacity) - 1;
        uint32_t longest = 0;
        for (uint32_t slot = entry.hash & mask, distance = 0;; slot = (slot + 1) & mask, ++distance) {
            Entry& e = m_entries[slot];
            if (distance > longest) longest = distance;
            if (e.hash == 0) {
                e = entry;
                return longest;
            }
            uint32_t theirs = Distance(e.hash, slot);
            if (theirs < distance) {
                Entry moved = e;
                e = entry;
                entry = moved;
                distance = theirs;
            }
        }
    }
    void Resize(int32_t capacity) {
        Entry* old = m_entries;
        int32_t oldCapacity = m_capacity;
        m_entries = static_cast<Entry*>(std::calloc(static_cast<size_t>(capacity), sizeof(Entry)));
        if (!m_entries) std::abort(); // the runner cannot go on without its code tables
        m_capacity = capacity;
        for (int32_t i = 0; i < oldCapacity; ++i)
            if (old[i].hash) Place(old[i]);
        std::free(old);
    }

    Entry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};
