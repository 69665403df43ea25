#pragma once
// The script data structures: lists, maps, grids, queues, stacks and priority queues of values,
// and their hexadecimal text form. Each lives in an id table (Function_Data_Structures) and
// reaches the collector through a DS_GCProxy made on the first store of a collectable value.
//
// A value held in a list or map may carry a nesting mark in its kind word: bit 30 says it is
// the index of a list the holder owns, bit 31 of a map. Clearing or destroying the holder
// destroys what its marks name (the destroy cascade).
#include <cstdint>

#include "Files/Code/Code_RValue.h"

class DS_GCProxy;
class ByteStream;

enum DsType : int32_t {
    DS_TYPE_MAP = 1,
    DS_TYPE_LIST = 2,
    DS_TYPE_STACK = 3,
    DS_TYPE_QUEUE = 4,
    DS_TYPE_GRID = 5,
    DS_TYPE_PRIORITY = 6,
};

constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;

// The tolerance of every value comparison inside the structures (ds_set_precision).
extern double g_DsPrecision;
void DS_SetPrecision(double x);

// Storing protocol of every structure: a proxy is made (kind `type`, standing for `target`)
// when the value is collectable and none exists; the proxy is the collector's container while
// the slot is assigned (its old value released, the new one copied with its whole kind word).
void DS_StoreValue(DS_GCProxy*& proxy, int32_t type, void* target, RValue* slot, const RValue* value);
// Detaches and forgets the proxy (clear, destroy, free).
void DS_DetachProxy(DS_GCProxy*& proxy);

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    void Insert(int32_t index, const RValue* value);
    RValue* Set(int32_t index, const RValue* value, RValue* old);
    void Replace(int32_t index, const RValue* value);
    void Delete(int32_t index);
    int32_t FindIndex(const RValue* value) const;
    RValue* GetItem(int32_t index) const;
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Sort(bool ascending);
    void Shuffle();
    void Assign(const CDS_List* source);
    // Runs the destroy cascade; the slots stay allocated.
    void Clear();
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr; // slots past the count hold real 0
    uint32_t m_destroyStamp = 0;
    DS_GCProxy* m_gcProxy = nullptr;

private:
    void GrowTo(int32_t capacity);
};

struct MapEntry {
    RValue key;
    RValue value;
};

// The chained table behind a map. Buckets never grow; iteration runs bucket 0 to mask, each
// bucket first to last (the order its entries were added).
struct BucketHash {
    struct Node {
        Node* prev;
        Node* next;
        int32_t hash;
        MapEntry* entry;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };
    Bucket* buckets;
    int32_t mask;
    int32_t count;
};

// The key's hash: CRC-32 of its bytes (the text of a string, the payload of a pointer kind,
// the double of a number); 0 for undefined and unset.
uint32_t HashValueForMap(const RValue* key);

class CDS_Map {
public:
    // 256 buckets.
    CDS_Map();
    // A bucket count below 1 gets the default 256.
    explicit CDS_Map(int32_t buckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    MapEntry* Find(const RValue* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    bool Add(const RValue* key, const RValue* value);
    bool AddEntry(const char* name, double number, const char* string);
    void Set(const RValue* key, const RValue* value, RValue* old);
    bool Replace(const RValue* key, const RValue* value);
    void Delete(const RValue* key);
    MapEntry* FindFirst() const;
    MapEntry* FindLast() const;
    MapEntry* FindNext(const RValue* key) const;
    MapEntry* FindPrevious(const RValue* key) const;
    int32_t Size() const { return m_table->count; }
    bool IsEmpty() const { return m_table->count == 0; }
    void Assign(const CDS_Map* source);
    void Clear();
    char* WriteToString() const;
    bool ReadFromString(const char* text);

    // Visits the entries in iteration order; stops when the visitor answers false.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (int32_t b = 0; b <= m_table->mask; ++b)
            for (BucketHash::Node* n = m_table->buckets[b].first; n; n = n->next)
                if (!visit(n->entry)) return;
    }

    BucketHash* m_table;
    uint32_t m_destroyStamp = 0;
    DS_GCProxy* m_gcProxy = nullptr;

private:
    void Init(int32_t buckets);
    // Appends at the end of the key's bucket without a duplicate test.
    MapEntry* Insert(const RValue* key, const RValue* value, uint32_t hash);
    BucketHash::Node* FindNode(const RValue* key, uint32_t hash) const;
    void FreeEntries();
};

// Cell operation codes of the grid's apply operations.
enum DsCellOp : int32_t { DS_CELL_SET = 1, DS_CELL_ADD = 2, DS_CELL_MULTIPLY = 3 };

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Every cell becomes real 0. A side of 0 or less leaves no cells; a negative side is
    // stored as 0, so no product of sizes can reach outside the cells.
    void Resize(int32_t w, int32_t h);
    void ResizeKeep(int32_t w, int32_t h);
    void Free();
    void SetAll(const RValue* value);
    void Assign(const CDS_Grid* source);
    RValue* Cell(int32_t x, int32_t y) const { return &m_cells[x + y * m_width]; }
    bool Inside(int32_t x, int32_t y) const {
        return static_cast<uint32_t>(x) < static_cast<uint32_t>(m_width) &&
               static_cast<uint32_t>(y) < static_cast<uint32_t>(m_height);
    }
    void StoreCell(int32_t x, int32_t y, const RValue* value);

    void ApplyToCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value);
    void ApplyToRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ApplyToDisk(int32_t op, double xm, double ym, double r, const RValue* value);
    void ApplyGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                         int32_t ypos);

    void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(RValue* result, double xm, double ym, double r) const;
    void GetDiskMin(RValue* result, double xm, double ym, double r) const;
    void GetDiskSum(RValue* result, double xm, double ym, double r) const;
    void GetDiskMean(RValue* result, double xm, double ym, double r) const;
    void ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueDiskExists(RValue* result, double xm, double ym, double r, const RValue* value) const;
    void ValueDiskX(RValue* result, double xm, double ym, double r, const RValue* value) const;
    void ValueDiskY(RValue* result, double xm, double ym, double r, const RValue* value) const;

    void SortColumn(int32_t column, int32_t direction);
    void Shuffle();
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    RValue* m_cells = nullptr; // cell (x, y) at x + y * width
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_gcProxy = nullptr;
};

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The slot that held the head value (still holding it); the caller moves it out.
    RValue* Dequeue();
    RValue* Head() const { return m_head < m_tail ? &m_items[m_head] : nullptr; }
    RValue* Tail() const { return m_head < m_tail ? &m_items[m_tail - 1] : nullptr; }
    int32_t Size() const { return m_tail - m_head; }
    bool IsEmpty() const { return m_head == m_tail; }
    void Clear();
    void Assign(const CDS_Queue* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_tail = 0;
    int32_t m_head = 0; // 0 <= head <= tail <= capacity
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_gcProxy = nullptr;
};

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The former top's slot (still holding it); the caller moves it out.
    RValue* Pop();
    RValue* Top() const { return m_count > 0 ? &m_items[m_count - 1] : nullptr; }
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    void Assign(const CDS_Stack* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_gcProxy = nullptr;
};

// Values with priorities, in insertion order except that a removal moves the last entry into
// the hole. The best entry is found by a scan; the lowest index wins ties.
class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    void ChangePriority(const RValue* value, const RValue* priority);
    void DeleteValue(const RValue* value);
    // result: real 0 when empty, else the best value (moved out).
    void DeleteMax(RValue* result);
    void DeleteMin(RValue* result);
    RValue* FindMax() const;
    RValue* FindMin() const;
    RValue* FindPriority(const RValue* value) const;
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    void Assign(const CDS_Priority* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
    DS_GCProxy* m_gcProxy = nullptr;

private:
    int32_t Best(bool maximum) const;
    int32_t IndexOf(const RValue* value) const;
    void RemoveAt(int32_t i);
    void Grow();
};

// The value record reader of the text forms: 0 current, 1 legacy (kind, real, string read as
// a string), 2 first form (X01), 3 second form (X02). The target is released first and ends
// undefined for kinds without a record form.
void ReadValue(RValue* into, ByteStream* stream, int32_t mode);
