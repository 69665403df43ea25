// Lists, maps, the collector proxy, the storing protocol and the destroy cascade.
#include "Files/Support/Support_Data_Structures.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_DsProxy.h"
#include "Platform/MemoryManager.h"

double g_DsPrecision = 0.00000001;

void DS_SetPrecision(double x) { g_DsPrecision = x < 0 ? -x : x; }

namespace {

constexpr const char* kTag = "Files/Support/Support_Data_Structures";

bool IsCollectable(const RValue* v) {
    uint32_t kind = RValue_Kind(v);
    return kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
}

// The destroy cascade: every list and map whose destruction is under way carries the stamp of
// the outermost clear, so a mark that leads back to one of them is skipped.
uint32_t g_StampCounter = 1;
uint32_t g_CascadeStamp = 0;
int32_t g_CascadeDepth = 0;

class CascadeScope {
public:
    explicit CascadeScope(uint32_t& holderStamp) {
        if (g_CascadeDepth++ == 0) g_CascadeStamp = ++g_StampCounter;
        holderStamp = g_CascadeStamp;
    }
    ~CascadeScope() { --g_CascadeDepth; }
    CascadeScope(const CascadeScope&) = delete;
    CascadeScope& operator=(const CascadeScope&) = delete;
};

// The index a marked value names. Only numbers name structures: a mark planted on a string or
// an object names nothing rather than raising an error halfway through a clear.
bool MarkedIndex(const RValue* v, int32_t* index) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: *index = Real_ToInt32(v->real); return true;
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: *index = v->v32; return true;
    default: return false;
    }
}

void DestroyMarked(const RValue* v) {
    int32_t index = 0;
    if ((v->kind & (DS_MARK_MAP | DS_MARK_LIST)) == 0 || !MarkedIndex(v, &index)) return;
    if (v->kind & DS_MARK_MAP) {
        CDS_Map* map = g_DsMaps.Get(index);
        if (map && map->m_destroyStamp != g_CascadeStamp) DsMap_DestroyIndex(index);
    } else {
        CDS_List* list = g_DsLists.Get(index);
        if (list && list->m_destroyStamp != g_CascadeStamp) DsList_DestroyIndex(index);
    }
}

RValue* GrowItems(RValue* items, int32_t oldCapacity, int64_t newCapacity) {
    if (newCapacity > INT32_MAX) {
        RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                          static_cast<unsigned long long>(newCapacity) * sizeof(RValue));
        return nullptr;
    }
    auto* grown = static_cast<RValue*>(
        MemoryManager_Realloc(items, static_cast<size_t>(newCapacity) * sizeof(RValue), kTag, __LINE__, true));
    if (grown && newCapacity > oldCapacity)
        std::memset(grown + oldCapacity, 0, static_cast<size_t>(newCapacity - oldCapacity) * sizeof(RValue));
    return grown;
}

void CopyOut(RValue* old, const RValue* value) {
    RValue_Release(old);
    RValue_Copy(old, value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Collector proxy and storing protocol

DS_GCProxy::DS_GCProxy(int32_t dsKind, void* target) : VXObjectBase(0, VALUE_UNSET), m_dsKind(dsKind), m_target(target) {
    Register(OBJECT_KIND_CONTAINER);
    GC_AddToKeepAlive(this);
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (!m_target) return true;
    auto markRange = [this](const RValue* values, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) RValue_MarkRef(&values[i], this);
    };
    switch (m_dsKind) {
    case DS_TYPE_MAP:
        static_cast<CDS_Map*>(m_target)->ForEach([this](MapEntry* e) {
            RValue_MarkRef(&e->key, this);
            RValue_MarkRef(&e->value, this);
            return true;
        });
        break;
    case DS_TYPE_LIST: {
        auto* list = static_cast<CDS_List*>(m_target);
        markRange(list->m_items, 0, list->m_count);
        break;
    }
    case DS_TYPE_STACK: {
        auto* stack = static_cast<CDS_Stack*>(m_target);
        markRange(stack->m_items, 0, stack->m_count);
        break;
    }
    case DS_TYPE_QUEUE: {
        auto* queue = static_cast<CDS_Queue*>(m_target);
        markRange(queue->m_items, queue->m_head, queue->m_tail);
        break;
    }
    case DS_TYPE_GRID: {
        auto* grid = static_cast<CDS_Grid*>(m_target);
        markRange(grid->m_cells, 0, grid->m_width * grid->m_height);
        break;
    }
    case DS_TYPE_PRIORITY: {
        auto* priority = static_cast<CDS_Priority*>(m_target);
        markRange(priority->m_values, 0, priority->m_count);
        markRange(priority->m_priorities, 0, priority->m_count);
        break;
    }
    default: break;
    }
    return true;
}

void DS_GCProxy::Free(bool keepMap) {
    FreeMembers(keepMap, nullptr);
    delete this;
}

void DS_GCProxy::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    FreeMembers(keepMap, batch);
    delete this;
}

void DS_GCProxy::DetachTarget() {
    m_dsKind = -1;
    m_target = nullptr;
    GC_RemoveFromKeepAlive(this);
}

// The container stack belongs to the main thread, and request threads fill maps too: a
// structure that holds nothing collectable has no proxy and nothing to report to the write
// barrier, so its stores leave the stack alone.
void DS_StoreValue(DS_GCProxy*& proxy, int32_t type, void* target, RValue* slot, const RValue* value) {
    if (!proxy && IsCollectable(value)) proxy = new DS_GCProxy(type, target);
    if (!proxy) {
        RValue_Assign(slot, value);
        return;
    }
    GC_PushContainer(proxy);
    RValue_Assign(slot, value);
    GC_PopContainers(1);
}

void DS_DetachProxy(DS_GCProxy*& proxy) {
    if (proxy) proxy->DetachTarget();
    proxy = nullptr;
}

// ---------------------------------------------------------------------------------------------
// CDS_List

CDS_List::~CDS_List() {
    Clear();
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_capacity = 0;
    DS_DetachProxy(m_gcProxy);
}

void CDS_List::GrowTo(int32_t capacity) {
    RValue* grown = GrowItems(m_items, m_capacity, capacity);
    if (!grown) return;
    m_items = grown;
    m_capacity = capacity;
}

void CDS_List::Add(const RValue* value) {
    if (m_count >= m_capacity) {
        int64_t grown = static_cast<int64_t>(m_count) + std::max(m_capacity / 8, 16);
        RValue* items = GrowItems(m_items, m_capacity, grown);
        if (!items) return;
        m_items = items;
        m_capacity = static_cast<int32_t>(grown);
    }
    DS_StoreValue(m_gcProxy, DS_TYPE_LIST, this, &m_items[m_count], value);
    ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue* value) {
    if (index < 0 || index > m_count) return;
    if (m_count >= m_capacity) {
        GrowTo(m_count + 16);
        if (m_count >= m_capacity) return;
    }
    std::memmove(&m_items[index + 1], &m_items[index], static_cast<size_t>(m_count - index) * sizeof(RValue));
    RValue_InitUnset(&m_items[index]);
    m_items[index].flags = 0;
    DS_StoreValue(m_gcProxy, DS_TYPE_LIST, this, &m_items[index], value);
    ++m_count;
}

RValue* CDS_List::Set(int32_t index, const RValue* value, RValue* old) {
    if (index < 0) {
        RaiseRuntimeError("DS_LIST index is negative (%d)\n", index);
        return nullptr;
    }
    if (index >= m_count) {
        int64_t count = static_cast<int64_t>(index) + 1;
        if (count >= m_capacity) {
            RValue* items = GrowItems(m_items, m_capacity, count + 16);
            if (!items) return nullptr;
            m_items = items;
            m_capacity = static_cast<int32_t>(count + 16);
        }
        m_count = static_cast<int32_t>(count);
    }
    if (old) CopyOut(old, &m_items[index]);
    DS_StoreValue(m_gcProxy, DS_TYPE_LIST, this, &m_items[index], value);
    return old;
}

void CDS_List::Replace(int32_t index, const RValue* value) {
    if (index < 0 || index >= m_count) {
        RaiseRuntimeError("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
        return;
    }
    DS_StoreValue(m_gcProxy, DS_TYPE_LIST, this, &m_items[index], value);
}

void CDS_List::Delete(int32_t index) {
    if (index < 0 || index >= m_count) return;
    RValue_Release(&m_items[index]);
    std::memmove(&m_items[index], &m_items[index + 1], static_cast<size_t>(m_count - index - 1) * sizeof(RValue));
    --m_count;
    std::memset(&m_items[m_count], 0, sizeof(RValue));
}

int32_t CDS_List::FindIndex(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_items[i], value, g_DsPrecision, false) == 0) return i;
    return -1;
}

RValue* CDS_List::GetItem(int32_t index) const { return index >= 0 && index < m_count ? &m_items[index] : nullptr; }

namespace {
int g_SortDirection = 1;
int CompareItems(const void* a, const void* b) {
    return RValue_Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b), g_DsPrecision, false) *
           g_SortDirection;
}
} // namespace

void CDS_List::Sort(bool ascending) {
    g_SortDirection = ascending ? 1 : -1;
    if (m_count > 1) std::qsort(m_items, static_cast<size_t>(m_count), sizeof(RValue), CompareItems);
}

void CDS_List::Shuffle() {
    for (int64_t step = 0, steps = static_cast<int64_t>(m_count) * 8; step < steps; ++step) {
        uint32_t i = Random_IntBelow(m_count);
        uint32_t j = Random_IntBelow(m_count);
        std::swap(m_items[i], m_items[j]);
    }
}

void CDS_List::Assign(const CDS_List* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    if (!m_gcProxy && source->m_gcProxy) m_gcProxy = new DS_GCProxy(DS_TYPE_LIST, this);
    // Slots past the source's capacity would be dropped by the shrink: release them first.
    for (int32_t i = source->m_capacity; i < m_capacity; ++i) RValue_Release(&m_items[i]);
    if (source->m_capacity != m_capacity) {
        RValue* items = source->m_capacity ? GrowItems(m_items, m_capacity, source->m_capacity) : nullptr;
        if (!source->m_capacity) MemoryManager_Free(m_items);
        else if (!items) return;
        m_items = items;
        m_capacity = source->m_capacity;
    }
    m_count = source->m_count;
    for (int32_t i = 0; i < m_capacity; ++i) DS_StoreValue(m_gcProxy, DS_TYPE_LIST, this, &m_items[i], &source->m_items[i]);
}

void CDS_List::Clear() {
    DsMutexLock lock;
    {
        CascadeScope cascade(m_destroyStamp);
        for (int32_t i = 0; i < m_count; ++i) DestroyMarked(&m_items[i]);
    }
    for (int32_t i = 0; i < m_count; ++i) {
        m_items[i].kind &= 0xFFFF;
        RValue_Release(&m_items[i]);
    }
    if (m_items) std::memset(m_items, 0, static_cast<size_t>(m_capacity) * sizeof(RValue));
    m_count = 0;
    DS_DetachProxy(m_gcProxy);
}

// ---------------------------------------------------------------------------------------------
// CDS_Map

namespace {

// A node and its entry share one block.
struct NodeBlock {
    BucketHash::Node node;
    MapEntry entry;
};

bool IllegalKey(uint32_t kind) {
    return kind == VALUE_VEC3 || kind == VALUE_VEC4 || kind == VALUE_VEC44 || kind == VALUE_ACCESSOR ||
           kind == VALUE_NULL || kind == VALUE_ITERATOR || kind > VALUE_REF;
}

} // namespace

uint32_t HashValueForMap(const RValue* key) {
    switch (RValue_Kind(key)) {
    case VALUE_REAL: return Crc32Block(&key->real, 8);
    case VALUE_STRING: return Crc32String(key->str ? key->str->text : nullptr);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR: return Crc32Block(&key->v64, 8);
    case VALUE_UNDEFINED:
    case VALUE_UNSET: return 0;
    default: {
        double d = RValue_ToReal(key);
        return Crc32Block(&d, 8);
    }
    }
}

CDS_Map::CDS_Map() {
    Crc32InitTable();
    Init(256);
}

CDS_Map::CDS_Map(int32_t buckets) { Init(buckets >= 1 ? buckets : 256); }

void CDS_Map::Init(int32_t buckets) {
    m_table = static_cast<BucketHash*>(MemoryManager_Alloc(sizeof(BucketHash), kTag, __LINE__, true));
    m_table->buckets = static_cast<BucketHash::Bucket*>(
        MemoryManager_Alloc(sizeof(BucketHash::Bucket) * static_cast<size_t>(buckets), kTag, __LINE__, true));
    // A count too large to allocate (its error already raised) leaves a usable one-bucket map.
    if (!m_table->buckets) {
        buckets = 1;
        m_table->buckets = static_cast<BucketHash::Bucket*>(MemoryManager_Alloc(sizeof(BucketHash::Bucket), kTag, __LINE__, true));
    }
    m_table->mask = buckets - 1;
    m_table->count = 0;
}

CDS_Map::~CDS_Map() {
    Clear();
    MemoryManager_Free(m_table->buckets);
    MemoryManager_Free(m_table);
    m_table = nullptr;
    DS_DetachProxy(m_gcProxy);
}

BucketHash::Node* CDS_Map::FindNode(const RValue* key, uint32_t hash) const {
    for (BucketHash::Node* n = m_table->buckets[hash & m_table->mask].first; n; n = n->next)
        if (static_cast<uint32_t>(n->hash) == hash && RValue_Compare(&n->entry->key, key, g_DsPrecision, false) == 0)
            return n;
    return nullptr;
}

MapEntry* CDS_Map::Find(const RValue* key) const {
    BucketHash::Node* n = FindNode(key, HashValueForMap(key));
    return n ? n->entry : nullptr;
}

MapEntry* CDS_Map::Insert(const RValue* key, const RValue* value, uint32_t hash) {
    auto* block = static_cast<NodeBlock*>(MemoryManager_Alloc(sizeof(NodeBlock), kTag, __LINE__, true));
    MapEntry* entry = &block->entry;
    if (!m_gcProxy && (IsCollectable(key) || IsCollectable(value))) m_gcProxy = new DS_GCProxy(DS_TYPE_MAP, this);
    DS_StoreValue(m_gcProxy, DS_TYPE_MAP, this, &entry->key, key);
    DS_StoreValue(m_gcProxy, DS_TYPE_MAP, this, &entry->value, value);
    BucketHash::Node* node = &block->node;
    node->hash = static_cast<int32_t>(hash);
    node->entry = entry;
    BucketHash::Bucket& bucket = m_table->buckets[hash & m_table->mask];
    node->prev = bucket.last;
    node->next = nullptr;
    if (bucket.last) bucket.last->next = node;
    else bucket.first = node;
    bucket.last = node;
    ++m_table->count;
    return entry;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    uint32_t hash = HashValueForMap(key);
    if (FindNode(key, hash)) return false;
    Insert(key, value, hash);
    return true;
}

bool CDS_Map::AddEntry(const char* name, double number, const char* string) {
    RValue key, value;
    key.flags = value.flags = 0;
    RValue_InitString(&key, name);
    if (string) RValue_InitString(&value, string);
    else RValue_InitReal(&value, number);
    bool added = Add(&key, &value);
    RValue_Release(&key);
    RValue_Release(&value);
    return added;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* old) {
    if (IllegalKey(RValue_Kind(key))) RaiseRuntimeError("Illegal key type for ds_map");
    uint32_t hash = HashValueForMap(key);
    if (BucketHash::Node* n = FindNode(key, hash)) {
        if (old) CopyOut(old, &n->entry->value);
        DS_StoreValue(m_gcProxy, DS_TYPE_MAP, this, &n->entry->key, key);
        DS_StoreValue(m_gcProxy, DS_TYPE_MAP, this, &n->entry->value, value);
        return;
    }
    if (old) CopyOut(old, value);
    Insert(key, value, hash);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    uint32_t hash = HashValueForMap(key);
    if (BucketHash::Node* n = FindNode(key, hash)) {
        DS_StoreValue(m_gcProxy, DS_TYPE_MAP, this, &n->entry->value, value);
        return true;
    }
    Insert(key, value, hash);
    return false;
}

void CDS_Map::Delete(const RValue* key) {
    uint32_t hash = HashValueForMap(key);
    BucketHash::Node* n = FindNode(key, hash);
    if (!n) return;
    BucketHash::Bucket& bucket = m_table->buckets[hash & m_table->mask];
    if (n->prev) n->prev->next = n->next;
    else bucket.first = n->next;
    if (n->next) n->next->prev = n->prev;
    else bucket.last = n->prev;
    RValue_Release(&n->entry->key);
    RValue_Release(&n->entry->value);
    MemoryManager_Free(n);
    --m_table->count;
}

MapEntry* CDS_Map::FindFirst() const {
    MapEntry* first = nullptr;
    ForEach([&](MapEntry* e) {
        first = e;
        return false;
    });
    return first;
}

MapEntry* CDS_Map::FindLast() const {
    for (int32_t b = m_table->mask; b >= 0; --b)
        if (m_table->buckets[b].last) return m_table->buckets[b].last->entry;
    return nullptr;
}

MapEntry* CDS_Map::FindNext(const RValue* key) const {
    uint32_t hash = HashValueForMap(key);
    bool found = false;
    MapEntry* next = nullptr;
    for (int32_t b = 0; b <= m_table->mask && !next; ++b) {
        for (BucketHash::Node* n = m_table->buckets[b].first; n; n = n->next) {
            if (found) {
                next = n->entry;
                break;
            }
            found = static_cast<uint32_t>(n->hash) == hash &&
                    RValue_Compare(&n->entry->key, key, g_DsPrecision, false) == 0;
        }
    }
    return next;
}

MapEntry* CDS_Map::FindPrevious(const RValue* key) const {
    MapEntry* previous = nullptr;
    MapEntry* result = nullptr;
    ForEach([&](MapEntry* e) {
        if (RValue_Compare(&e->key, key, g_DsPrecision, false) == 0) {
            result = previous;
            return false;
        }
        previous = e;
        return true;
    });
    return result;
}

void CDS_Map::FreeEntries() {
    for (int32_t b = 0; b <= m_table->mask; ++b) {
        BucketHash::Node* n = m_table->buckets[b].first;
        while (n) {
            BucketHash::Node* next = n->next;
            RValue_Release(&n->entry->key);
            RValue_Release(&n->entry->value);
            MemoryManager_Free(n);
            n = next;
        }
        m_table->buckets[b].first = m_table->buckets[b].last = nullptr;
    }
    m_table->count = 0;
}

void CDS_Map::Assign(const CDS_Map* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    FreeEntries();
    if (!m_gcProxy && source->m_gcProxy) m_gcProxy = new DS_GCProxy(DS_TYPE_MAP, this);
    source->ForEach([this](MapEntry* e) {
        Insert(&e->key, &e->value, HashValueForMap(&e->key));
        return true;
    });
}

void CDS_Map::Clear() {
    DsMutexLock lock;
    {
        CascadeScope cascade(m_destroyStamp);
        ForEach([](MapEntry* e) {
            DestroyMarked(&e->value);
            return true;
        });
    }
    FreeEntries();
    DS_DetachProxy(m_gcProxy);
}
