#pragma once
// The runner's open-addressing map from an int32 key to an int32 value: linear probing with
// Robin Hood displacement, a power-of-two capacity (8 at start) that doubles when more than
// 60 % of the slots are used, removal by shifting the following entries back. A slot whose
// hash is 0 is free; stored hashes have bit 31 clear and are never 0.
#include <cstdint>

class CHashMap {
public:
    struct Entry {
        int32_t value;
        int32_t key;
        uint32_t hash;
    };
    using ReleaseFunction = void (*)(int32_t key, int32_t value);

    CHashMap() = default;
    ~CHashMap();
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // Empties the map and gives it `capacity` slots (rounded up to a power of two, at least 1).
    void Init(int32_t capacity = 8);
    // Adds the key, or replaces the value of a key already present.
    void Insert(int32_t key, int32_t value);
    // The slot holding the key, or -1.
    int32_t FindSlot(int32_t key) const;
    // The value of a key, or null; valid until the next change.
    int32_t* Find(int32_t key);
    // Removes the key when present (calling `release` with its entry first); false when absent.
    bool Remove(int32_t key, ReleaseFunction release = nullptr);

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    Entry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_growAt = 0;

    static uint32_t SlotHash(int32_t key);
    uint32_t Distance(uint32_t hash, int32_t slot) const;
    void Place(Entry entry);
    void Grow();
};
