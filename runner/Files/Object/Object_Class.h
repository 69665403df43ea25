#pragma once
// An object definition as the game data file declares it (`CObjectDef`), the event handler
// record (`CEvent`) that its event map points to, and the two small containers an object is
// made of: its open-addressing maps (events by key, children by index) and its instance lists.
#include <cstddef>
#include <cstdint>
#include <vector>

class CCode;
class CInstance;

// One event handler: its code (null for a handler without code) and the index of the object
// that declared it. Inherited and widened map entries share the declaring object's record.
struct CEvent {
    CCode* code = nullptr;
    int32_t owner = -1;

    CEvent() = default;
    ~CEvent(); // deletes the code
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // The handler entry's action-record offset; 0 or a code id of -1 leaves it without code.
    bool LoadFromChunk(uint32_t actionOffset);
    void Execute(CInstance* self, CInstance* other);
    bool Prepare() { return true; }
};

// Event key: (type << 32) | subtype, both taken as signed 32-bit values.
inline int64_t Event_Key(int32_t type, int32_t subtype) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(type)) << 32) | static_cast<int64_t>(subtype);
}
inline int32_t Event_KeyType(int64_t key) { return static_cast<int32_t>(key >> 32); }
inline int32_t Event_KeySubtype(int64_t key) { return static_cast<int32_t>(key & 0xFFFFFFFF); }

// The runner's open-addressing map: linear probing with Robin Hood displacement, a
// power-of-two capacity that doubles before an insertion finds the count above 0.6 of it (or
// above 0.4 once the longest probe so far exceeds 16). A slot hash of 0 marks a free slot.
template <typename K, typename V, uint32_t (*SlotHash)(K)>
class OpenMap {
public:
    struct Slot {
        K key;
        V value;
        uint32_t hash;
    };

    explicit OpenMap(int32_t capacity) { Init(capacity); }
    ~OpenMap() { delete[] m_slots; }
    OpenMap(const OpenMap&) = delete;
    OpenMap& operator=(const OpenMap&) = delete;

    void Init(int32_t capacity) {
        delete[] m_slots;
        m_capacity = capacity;
        m_slots = new Slot[static_cast<size_t>(capacity)]();
        m_count = 0;
        m_longestProbe = 0;
    }

    // Adds the key, or replaces the value of a key already present.
    void Insert(K key, V value) {
        if (V* found = Find(key)) {
            *found = value;
            return;
        }
        if (m_count > static_cast<int32_t>(0.6f * static_cast<float>(m_capacity)) ||
            (m_longestProbe > 16 && m_count > static_cast<int32_t>(0.4f * static_cast<float>(m_capacity))))
            Grow();
        Place(Slot{key, value, SlotHash(key)});
        ++m_count;
    }

    V* Find(K key) const {
        uint32_t hash = SlotHash(key);
        uint32_t mask = static_cast<uint32_t>(m_capacity) - 1;
        uint32_t at = hash & mask;
        for (uint32_t distance = 0;; ++distance) {
            Slot& slot = m_slots[at];
            if (slot.hash == 0 || Distance(slot.hash, at) < distance) return nullptr;
            if (slot.hash == hash && slot.key == key) return &slot.value;
            at = (at + 1) & mask;
        }
    }

    // Removes the key when present, shifting the entries that follow back; false when absent.
    bool Remove(K key) {
        V* found = Find(key);
        if (!found) return false;
        uint32_t mask = static_cast<uint32_t>(m_capacity) - 1;
        uint32_t at = SlotHash(key) & mask;
        while (&m_slots[at].value != found) at = (at + 1) & mask;
        for (;;) {
            uint32_t next = (at + 1) & mask;
            if (m_slots[next].hash == 0 || Distance(m_slots[next].hash, next) == 0) {
                m_slots[at] = Slot{};
                break;
            }
            m_slots[at] = m_slots[next];
            at = next;
        }
        --m_count;
        return true;
    }

    // Every entry in slot order.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (int32_t i = 0; i < m_capacity; ++i)
            if (m_slots[i].hash != 0) visit(m_slots[i].key, m_slots[i].value);
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    Slot* m_slots = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_longestProbe = 0;

    uint32_t Distance(uint32_t hash, uint32_t at) const {
        return (at + static_cast<uint32_t>(m_capacity) - (hash & (static_cast<uint32_t>(m_capacity) - 1))) &
               (static_cast<uint32_t>(m_capacity) - 1);
    }
    void Place(Slot entry) {
        uint32_t mask = static_cast<uint32_t>(m_capacity) - 1;
        uint32_t at = entry.hash & mask;
        for (uint32_t distance = 0;; ++distance) {
            Slot& slot = m_slots[at];
            if (slot.hash == 0) {
                slot = entry;
                if (static_cast<int32_t>(distance) > m_longestProbe) m_longestProbe = static_cast<int32_t>(distance);
                return;
            }
            uint32_t theirs = Distance(slot.hash, at);
            if (theirs < distance) {
                Slot displaced = slot;
                slot = entry;
                entry = displaced;
                if (static_cast<int32_t>(distance) > m_longestProbe) m_longestProbe = static_cast<int32_t>(distance);
                distance = theirs;
            }
            at = (at + 1) & mask;
        }
    }
    void Grow() {
        Slot* old = m_slots;
        int32_t oldCapacity = m_capacity;
        m_capacity *= 2;
        m_slots = new Slot[static_cast<size_t>(m_capacity)]();
        m_longestProbe = 0;
        for (int32_t i = 0; i < oldCapacity; ++i)
            if (old[i].hash != 0) Place(old[i]);
        delete[] old;
    }
};

// Slot hashes: bit 31 clear and never 0 (0 marks a free slot).
inline uint32_t EventKey_SlotHash(int64_t key) {
    uint32_t h = (static_cast<uint32_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C55ull) >> 32) + 1) & 0x7FFFFFFF;
    return h ? h : 1;
}
inline uint32_t Hash_Int(int32_t index) {
    uint32_t h = (static_cast<uint32_t>(index) * 0x1E3779B1u + 1) & 0x7FFFFFFF;
    return h ? h : 1;
}

struct CObjectDef;
using EventMap = OpenMap<int64_t, CEvent*, EventKey_SlotHash>;
using ChildMap = OpenMap<int32_t, CObjectDef*, Hash_Int>;

// A doubly linked list of instances with its count; new nodes go to the tail.
struct InstanceNode {
    InstanceNode* next;
    InstanceNode* prev;
    CInstance* instance;
};
struct CInstanceList {
    InstanceNode* head = nullptr;
    InstanceNode* tail = nullptr;
    int32_t count = 0;

    void Append(CInstance* instance);
    // Takes out the first node that holds the instance; false when none does.
    bool Remove(CInstance* instance);
    void Clear();
    // A copy in list order, for walks whose body may change the list.
    std::vector<CInstance*> ToVector() const;
};

// Object flags.
constexpr int32_t OBJECT_SOLID = 0x01;
constexpr int32_t OBJECT_VISIBLE = 0x02;
constexpr int32_t OBJECT_PERSISTENT = 0x04;
constexpr int32_t OBJECT_COLLISION_EVENTS = 0x08;
constexpr int32_t OBJECT_MAY_BE_IN_TREES = 0x10;
constexpr int32_t OBJECT_IN_TREES = 0x20;
constexpr int32_t OBJECT_COLLISIONS_WIDENED = 0x40;
constexpr int32_t OBJECT_MANAGED = 0x80;

struct ShapePoint {
    float x, y;
};

struct CObjectDef {
    explicit CObjectDef(int32_t objectIndex);
    ~CObjectDef();
    CObjectDef(const CObjectDef&) = delete;
    CObjectDef& operator=(const CObjectDef&) = delete;

    char* name = nullptr;
    CObjectDef* parent = nullptr;
    ChildMap children{4};
    EventMap events{8};
    ShapePoint* shapePoints = nullptr;
    bool usesPhysics = false;
    bool sensor = false;
    bool awake = false;
    bool kinematic = false;
    int32_t shape = 0;
    int32_t group = 0;
    float density = 0;
    float restitution = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0;
    int32_t pointCount = 0;
    CInstanceList instances;
    CInstanceList instancesWithDescendants;
    int32_t flags = OBJECT_VISIBLE | OBJECT_MAY_BE_IN_TREES;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    int32_t index;
    // The handlers this object declared (replaced ones too), freed with it.
    CEvent** ownEvents = nullptr;
    int32_t ownEventCount = 0;

    void SetName(const char* text);
    CEvent* GetEvent(int32_t type, int32_t subtype) const {
        CEvent** found = events.Find(Event_Key(type, subtype));
        return found ? *found : nullptr;
    }
    // Reads the record at `record` (an offset into the data image); false with a message when
    // a field leaves the image.
    bool LoadFromChunk(uint32_t record);
    void InheritEvents();
    void ExpandCollisionEvents();
    void AddCollisionEventForDescendants(CEvent* handler, CObjectDef* target);
    void MarkForCollisionTrees();
};
