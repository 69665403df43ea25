#pragma once
// The open-addressing map the sequence objects keep their keyed lists in (a keyframe's channels,
// a track's tags, the track registry, a sequence's event functions, an instance's maps by track
// path). The capacity is a power of two chosen per map; a bucket holds the value, the key and the
// key's hash with bit 31 clear, 0 marking an empty bucket. Insertion is Robin Hood; the map
// doubles when its entry count exceeds capacity x 0.6, or capacity x 0.4 once an insert has
// probed more than 16 steps, and never shrinks.
//
// KeyOps gives Hash(key) (bit 31 is cleared here), Equals(a, b) and Release(key), which frees
// what a key owns when its entry is replaced or the map is emptied.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "Platform/Hash.h"

struct IntKeyOps {
    static uint32_t Hash(int32_t key) { return IntKeyHash(key); }
    static bool Equals(int32_t a, int32_t b) { return a == b; }
    static void Release(int32_t&) {}
};

template <typename Key, typename Value, typename KeyOps = IntKeyOps>
class SequenceHashMap {
public:
    struct Bucket {
        Value value;
        Key key;
        int32_t hash; // 0: empty
    };

    explicit SequenceHashMap(int32_t capacity = 8) { Init(capacity); }
    // Frees the bucket block; keys are released, values are the owner's business.
    ~SequenceHashMap() { FreeEntries(); }
    SequenceHashMap(const SequenceHashMap&) = delete;
    SequenceHashMap& operator=(const SequenceHashMap&) = delete;

    // Empty, with `capacity` buckets (rounded up to a power of two, at least 1).
    void Init(int32_t capacity) {
        FreeEntries();
        int32_t size = 1;
        while (size < capacity && size < (1 << 29)) size <<= 1;
        m_buckets = static_cast<Bucket*>(std::calloc(static_cast<size_t>(size), sizeof(Bucket)));
        if (!m_buckets) throw std::bad_alloc();
        m_capacity = size;
        m_count = 0;
        m_longestProbe = 0;
        m_growThreshold = static_cast<int32_t>(static_cast<float>(size) * 0.6f);
        m_secondThreshold = static_cast<int32_t>(static_cast<float>(size) * 0.4f);
    }

    // Adds the pair, or overwrites the entry of an equal key (its old key released). True when
    // the key was new.
    bool Insert(const Key& key, const Value& value) {
        if (!m_buckets) Init(1);
        if (m_count > m_growThreshold || (m_longestProbe > 16 && m_count > m_secondThreshold)) Grow();
        const int32_t slot = FindSlot(key);
        if (slot >= 0) {
            Bucket& b = m_buckets[slot];
            KeyOps::Release(b.key);
            b.key = key;
            b.value = value;
            return false;
        }
        Place(key, value, HashOf(key));
        return true;
    }

    // The bucket index holding the key, or -1.
    int32_t FindSlot(const Key& key) const {
        if (!m_buckets) return -1;
        const int32_t hash = HashOf(key);
        const int32_t mask = m_capacity - 1;
        int32_t i = hash & mask;
        for (int32_t distance = 0; distance < m_capacity; ++distance) {
            const Bucket& b = m_buckets[i];
            if (b.hash == 0 || DistanceOf(i, b.hash) < distance) return -1;
            if (b.hash == hash && KeyOps::Equals(b.key, key)) return i;
            i = (i + 1) & mask;
        }
        return -1;
    }
    Value* Find(const Key& key) {
        const int32_t slot = FindSlot(key);
        return slot < 0 ? nullptr : &m_buckets[slot].value;
    }

    // Takes out the entry of a bucket (the key released); the run after it moves back one place.
    void RemoveAt(int32_t slot) {
        if (slot < 0 || slot >= m_capacity || m_buckets[slot].hash == 0) return;
        KeyOps::Release(m_buckets[slot].key);
        const int32_t mask = m_capacity - 1;
        for (;;) {
            const int32_t next = (slot + 1) & mask;
            const Bucket& following = m_buckets[next];
            if (following.hash == 0 || DistanceOf(next, following.hash) == 0) break;
            m_buckets[slot] = following;
            slot = next;
        }
        m_buckets[slot] = Bucket{};
        --m_count;
    }
    bool Remove(const Key& key) {
        const int32_t slot = FindSlot(key);
        if (slot < 0) return false;
        RemoveAt(slot);
        return true;
    }

    // Empties the map keeping its capacity; `release` sees every entry first.
    template <typename Fn>
    void Clear(Fn&& release) {
        for (int32_t i = 0; i < m_capacity; ++i) {
            Bucket& b = m_buckets[i];
            if (b.hash <= 0) continue;
            release(b.key, b.value);
            KeyOps::Release(b.key);
            b = Bucket{};
        }
        m_count = 0;
        m_longestProbe = 0;
    }
    void Clear() {
        Clear([](const Key&, Value&) {});
    }
    // Frees the bucket block (keys released); the map is unusable until Init.
    void FreeEntries() {
        if (m_buckets) {
            for (int32_t i = 0; i < m_capacity; ++i)
                if (m_buckets[i].hash > 0) KeyOps::Release(m_buckets[i].key);
        }
        std::free(m_buckets);
        m_buckets = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    bool Occupied(int32_t i) const { return m_buckets[i].hash > 0; }
    Bucket& At(int32_t i) { return m_buckets[i]; }
    const Bucket& At(int32_t i) const { return m_buckets[i]; }
    int32_t LongestProbe() const { return m_longestProbe; }

private:
    static int32_t HashOf(const Key& key) {
        const int32_t hash = static_cast<int32_t>(KeyOps::Hash(key) & 0x7FFFFFFFu);
        return hash ? hash : 1;
    }
    int32_t DistanceOf(int32_t slot, int32_t hash) const { return (slot - hash) & (m_capacity - 1); }

    // A key known to be absent.
    void Place(Key key, Value value, int32_t hash) {
        const int32_t mask = m_capacity - 1;
        int32_t i = hash & mask;
        int32_t distance = 0;
        for (;;) {
            Bucket& b = m_buckets[i];
            if (b.hash == 0) {
                b = Bucket{value, key, hash};
                ++m_count;
                if (distance > m_longestProbe) m_longestProbe = distance;
                return;
            }
            const int32_t theirs = DistanceOf(i, b.hash);
            if (theirs < distance) {
                if (distance > m_longestProbe) m_longestProbe = distance;
                Bucket resident = b;
                b = Bucket{value, key, hash};
                key = resident.key;
                value = resident.value;
                hash = resident.hash;
                distance = theirs;
            }
            i = (i + 1) & mask;
            ++distance;
        }
    }

    void Grow() {
        Bucket* old = m_buckets;
        const int32_t oldCapacity = m_capacity;
        m_buckets = nullptr;
        Init(oldCapacity * 2);
        for (int32_t i = 0; i < oldCapacity; ++i)
            if (old[i].hash > 0) Place(old[i].key, old[i].value, old[i].hash);
        std::free(old);
    }

    Bucket* m_buckets = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_growThreshold = 0;
    int32_t m_secondThreshold = 0;
    int32_t m_longestProbe = 0;
};
