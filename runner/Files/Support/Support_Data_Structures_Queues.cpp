// CDS_Queue, CDS_Stack and CDS_Priority. Vacated slots are left as real 0, so no slot outside
// the live range keeps a reference.
#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsProxy.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kTag = "Files/Support/Support_Data_Structures_Queues";

// Reallocates to `capacity` slots, the new ones zeroed (real 0). Null when it cannot grow.
RValue* Regrow(RValue* items, int32_t oldCapacity, int64_t capacity) {
    if (capacity > INT32_MAX) {
        RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                          static_cast<unsigned long long>(capacity) * sizeof(RValue));
        return nullptr;
    }
    if (capacity == 0) {
        MemoryManager_Free(items);
        return nullptr;
    }
    auto* grown = static_cast<RValue*>(MemoryManager_Realloc(items, static_cast<size_t>(capacity) * sizeof(RValue), kTag, __LINE__, false));
    if (grown && capacity > oldCapacity)
        std::memset(grown + oldCapacity, 0, static_cast<size_t>(capacity - oldCapacity) * sizeof(RValue));
    return grown;
}

void ReleaseToUndefined(RValue* items, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) RValue_AssignUndefined(&items[i]);
}

void ZeroSlot(RValue* slot) { std::memset(slot, 0, sizeof(RValue)); }

// Copies a whole slot array (capacity slots) from a source; the destination's slots past the
// source's capacity are released before the block shrinks.
RValue* CopySlots(DS_GCProxy*& proxy, int32_t type, void* target, RValue* items, int32_t& capacity, const RValue* from,
                  int32_t fromCapacity) {
    for (int32_t i = fromCapacity; i < capacity; ++i) RValue_Release(&items[i]);
    RValue* grown = Regrow(items, std::min(capacity, fromCapacity), fromCapacity);
    capacity = grown ? fromCapacity : 0;
    for (int32_t i = 0; i < capacity; ++i) DS_StoreValue(proxy, type, target, &grown[i], &from[i]);
    return grown;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Queue

CDS_Queue::~CDS_Queue() {
    Clear();
    MemoryManager_Free(m_items);
    m_items = nullptr;
    DS_DetachProxy(m_gcProxy);
}

void CDS_Queue::Enqueue(const RValue* value) {
    if (m_tail >= m_capacity) {
        // Capacity 0 after a clear keeps the old block: the growth reuses it, zeroed from slot 0.
        RValue* grown = Regrow(m_items, m_capacity, static_cast<int64_t>(m_tail) + 16);
        if (!grown) return;
        m_items = grown;
        m_capacity = m_tail + 16;
    }
    DS_StoreValue(m_gcProxy, DS_TYPE_QUEUE, this, &m_items[m_tail], value);
    ++m_tail;
}

RValue* CDS_Queue::Dequeue() {
    if (m_head >= m_tail) return nullptr;
    int32_t taken = m_head++;
    if (m_head <= 16 || m_head <= m_tail / 2) return &m_items[taken];
    // Compaction: the live values move down to slot 0, leaving real 0 behind them. The
    // dequeued slot lies below the old head and above every slot written here.
    int32_t live = m_tail - m_head;
    for (int32_t i = 0; i < live; ++i) {
        RValue_Release(&m_items[i]);
        m_items[i] = m_items[m_head + i];
        ZeroSlot(&m_items[m_head + i]);
    }
    m_tail = live;
    m_head = 0;
    return &m_items[taken];
}

void CDS_Queue::Clear() {
    ReleaseToUndefined(m_items, 0, m_capacity);
    m_head = m_tail = 0;
    m_capacity = 0;
    DS_DetachProxy(m_gcProxy);
}

void CDS_Queue::Assign(const CDS_Queue* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    if (!m_gcProxy && source->m_gcProxy) m_gcProxy = new DS_GCProxy(DS_TYPE_QUEUE, this);
    m_items = CopySlots(m_gcProxy, DS_TYPE_QUEUE, this, m_items, m_capacity, source->m_items, source->m_capacity);
    m_tail = m_capacity ? source->m_tail : 0;
    m_head = m_capacity ? source->m_head : 0;
}

// ---------------------------------------------------------------------------------------------
// Stack

CDS_Stack::~CDS_Stack() {
    Clear();
    DS_DetachProxy(m_gcProxy);
}

void CDS_Stack::Push(const RValue* value) {
    if (m_count >= m_capacity) {
        RValue* grown = Regrow(m_items, m_capacity, static_cast<int64_t>(m_count) + 16);
        if (!grown) return;
        m_items = grown;
        m_capacity = m_count + 16;
    }
    DS_StoreValue(m_gcProxy, DS_TYPE_STACK, this, &m_items[m_count], value);
    ++m_count;
}

RValue* CDS_Stack::Pop() { return m_count > 0 ? &m_items[--m_count] : nullptr; }

void CDS_Stack::Clear() {
    ReleaseToUndefined(m_items, 0, m_count);
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_count = m_capacity = 0;
    DS_DetachProxy(m_gcProxy);
}

void CDS_Stack::Assign(const CDS_Stack* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    if (!m_gcProxy && source->m_gcProxy) m_gcProxy = new DS_GCProxy(DS_TYPE_STACK, this);
    m_items = CopySlots(m_gcProxy, DS_TYPE_STACK, this, m_items, m_capacity, source->m_items, source->m_capacity);
    m_count = m_capacity ? source->m_count : 0;
}

// ---------------------------------------------------------------------------------------------
// Priority queue

CDS_Priority::~CDS_Priority() {
    Clear();
    DS_DetachProxy(m_gcProxy);
}

void CDS_Priority::Grow() {
    int64_t capacity = static_cast<int64_t>(m_count) + 16;
    RValue* values = Regrow(m_values, m_valueCapacity, capacity);
    if (!values) return;
    m_values = values;
    m_valueCapacity = static_cast<int32_t>(capacity);
    RValue* priorities = Regrow(m_priorities, m_priorityCapacity, capacity);
    if (!priorities) return;
    m_priorities = priorities;
    m_priorityCapacity = static_cast<int32_t>(capacity);
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) {
        Grow();
        if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) return;
    }
    DS_StoreValue(m_gcProxy, DS_TYPE_PRIORITY, this, &m_values[m_count], value);
    DS_StoreValue(m_gcProxy, DS_TYPE_PRIORITY, this, &m_priorities[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::IndexOf(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_values[i], value, g_DsPrecision, false) == 0) return i;
    return -1;
}

int32_t CDS_Priority::Best(bool maximum) const {
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int32_t order = RValue_Compare(&m_priorities[i], &m_priorities[best], g_DsPrecision, false);
        if (maximum ? order > 0 : order < 0) best = i;
    }
    return best;
}

void CDS_Priority::RemoveAt(int32_t i) {
    RValue_Release(&m_values[i]);
    RValue_Release(&m_priorities[i]);
    int32_t last = m_count - 1;
    if (i != last) {
        m_values[i] = m_values[last];
        m_priorities[i] = m_priorities[last];
    }
    ZeroSlot(&m_values[last]);
    ZeroSlot(&m_priorities[last]);
    --m_count;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    int32_t i = IndexOf(value);
    if (i < 0) return;
    DS_StoreValue(m_gcProxy, DS_TYPE_PRIORITY, this, &m_priorities[i], priority);
}

void CDS_Priority::DeleteValue(const RValue* value) {
    int32_t i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* result) {
    RValue_AssignReal(result, 0);
    if (m_count == 0) return;
    int32_t i = Best(true);
    RValue_Release(result);
    RValue_Copy(result, &m_values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMin(RValue* result) {
    RValue_AssignReal(result, 0);
    if (m_count == 0) return;
    int32_t i = Best(false);
    RValue_Release(result);
    RValue_Copy(result, &m_values[i]);
    RemoveAt(i);
}

RValue* CDS_Priority::FindMax() const { return m_count ? &m_values[Best(true)] : nullptr; }
RValue* CDS_Priority::FindMin() const { return m_count ? &m_values[Best(false)] : nullptr; }

RValue* CDS_Priority::FindPriority(const RValue* value) const {
    int32_t i = IndexOf(value);
    return i >= 0 ? &m_priorities[i] : nullptr;
}

void CDS_Priority::Clear() {
    ReleaseToUndefined(m_values, 0, m_valueCapacity);
    ReleaseToUndefined(m_priorities, 0, m_priorityCapacity);
    MemoryManager_Free(m_values);
    MemoryManager_Free(m_priorities);
    m_values = m_priorities = nullptr;
    m_count = m_valueCapacity = m_priorityCapacity = 0;
    DS_DetachProxy(m_gcProxy);
}

void CDS_Priority::Assign(const CDS_Priority* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    if (!m_gcProxy && source->m_gcProxy) m_gcProxy = new DS_GCProxy(DS_TYPE_PRIORITY, this);
    m_values = CopySlots(m_gcProxy, DS_TYPE_PRIORITY, this, m_values, m_valueCapacity, source->m_values,
                         source->m_valueCapacity);
    m_priorities = CopySlots(m_gcProxy, DS_TYPE_PRIORITY, this, m_priorities, m_priorityCapacity, source->m_priorities,
                             source->m_priorityCapacity);
    m_count = std::min({source->m_count, m_valueCapacity, m_priorityCapacity});
}
