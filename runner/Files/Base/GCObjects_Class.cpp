#include "Files/Base/GCObjects_Class.h"

#include <climits>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Math.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Support/Support_Various.h"
#include "Platform/Hash.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

GCObjectContainer* KeepAliveContainer = nullptr;

namespace {

constexpr const char* kTagMemory = "Platform/MemoryManager";
constexpr const char* kTagObjects = "Files/Base/GCObjects_Class";

int32_t PointerHash(const void* p) { return static_cast<int32_t>(PointerKeyHash(p) & 0x7FFFFFFF); }

int32_t PowerOfTwoAtLeast(int32_t n) { return static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(n))); }

// Grows a parallel pair of arrays by doubling (1 when empty).
template <typename T> bool GrowDoubling(T*& items, int32_t count, int32_t& capacity) {
    if (count < capacity) return true;
    int32_t wanted = capacity ? capacity * 2 : 1;
    void* grown = MemoryManager_Realloc(items, sizeof(T) * static_cast<size_t>(wanted), kTagObjects, __LINE__, false);
    if (!grown) return false;
    items = static_cast<T*>(grown);
    capacity = wanted;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// HashPtrSet

HashPtrSet::HashPtrSet(int32_t capacity) : m_capacity(PowerOfTwoAtLeast(capacity < 1 ? 1 : capacity)) { Allocate(); }

HashPtrSet::~HashPtrSet() { MemoryManager_Free(m_entries); }

void HashPtrSet::Thresholds() {
    m_growThreshold = static_cast<int32_t>(static_cast<float>(m_capacity) * 0.6f);
    m_shrinkThreshold = static_cast<int32_t>(static_cast<float>(m_capacity) * 0.4f);
}

void HashPtrSet::Allocate() {
    m_mask = m_capacity - 1;
    m_entries = static_cast<Entry*>(
        MemoryManager_Alloc(sizeof(Entry) * static_cast<size_t>(m_capacity), kTagMemory, 94, true));
    m_used = 0;
    Thresholds();
    m_maxProbe = 0;
}

void HashPtrSet::Rebuild(int32_t newCapacity) {
    Entry* old = m_entries;
    int32_t oldCapacity = m_capacity;
    m_capacity = newCapacity;
    Allocate();
    for (int32_t k = 0; k < oldCapacity; ++k)
        if (old[k].hash > 0) Insert(old[k].key, old[k].value);
    MemoryManager_Free(old);
}

void HashPtrSet::Insert(void* key, void* value) {
    if (m_used > m_growThreshold || (m_maxProbe > 16 && m_used > m_shrinkThreshold)) Rebuild(m_capacity * 2);
    ++m_used;
    Entry carried{value, key, PointerHash(key)};
    int32_t i = carried.hash & m_mask;
    int32_t d = 0;
    int32_t steps = 0;
    for (;; ++steps) {
        Entry& e = m_entries[i];
        if (e.hash == 0) {
            e = carried;
            break;
        }
        if (e.hash == carried.hash && e.key == carried.key) {
            if (m_onRemove) m_onRemove(&e.key, &e);
            e.value = carried.value;
            e.key = carried.key;
            --m_used;
            break;
        }
        int32_t distance = DistanceOf(i, e.hash);
        if (distance < d) {
            Entry evicted = e;
            e = carried;
            carried = evicted;
            d = distance;
        }
        i = (i + 1) & m_mask;
        ++d;
    }
    if (steps > m_maxProbe) m_maxProbe = steps;
}

void HashPtrSet::Remove(void* key) {
    int32_t h = PointerHash(key);
    int32_t i = h & m_mask;
    for (int32_t d = 0;; ++d) {
        Entry& e = m_entries[i];
        if (e.hash == 0 || DistanceOf(i, e.hash) < d) return;
        if (e.hash == h && e.key == key) break;
        i = (i + 1) & m_mask;
    }
    if (m_onRemove) m_onRemove(&m_entries[i].key, &m_entries[i]);
    for (;;) {
        int32_t next = (i + 1) & m_mask;
        Entry& n = m_entries[next];
        if (n.hash == 0 || DistanceOf(next, n.hash) == 0) break;
        m_entries[i] = n;
        i = next;
    }
    m_entries[i].hash = 0;
    --m_used;
}

bool HashPtrSet::Contains(const void* key) const {
    int32_t h = PointerHash(key);
    int32_t i = h & m_mask;
    for (int32_t d = 0;; ++d) {
        const Entry& e = m_entries[i];
        if (e.hash == 0 || DistanceOf(i, e.hash) < d) return false;
        if (e.hash == h && e.key == key) return true;
        i = (i + 1) & m_mask;
    }
}

void HashPtrSet::Clear() {
    for (int32_t k = 0; k < m_capacity; ++k) m_entries[k].hash = 0;
    m_used = 0;
    m_maxProbe = 0;
}

void HashPtrSet::ShrinkToFit(int32_t minimum) {
    if (m_capacity <= 4 * m_used) return;
    int32_t n = static_cast<int32_t>(static_cast<float>(m_used) * 1.6666666f);
    n = PowerOfTwoAtLeast(n < minimum ? minimum : n);
    if (n > m_capacity) return;
    if (m_onRemove) {
        for (int32_t k = 0; k < m_capacity; ++k)
            if (m_entries[k].hash > 0) m_onRemove(&m_entries[k].key, &m_entries[k]);
    }
    Rebuild(n);
}

// ---------------------------------------------------------------------------------------------
// Hand-back lists

void GCHandBackLists::AddCell(RValue* cell) {
    cell->ptr = cellHead;
    cellHead = cell;
    if (!cellTail) cellTail = cell;
    ++cellCount;
}

void GCHandBackLists::AddDecref(RValue* value, uint8_t isCell) {
    if (decrefCount == decrefCapacity) {
        int32_t wanted = decrefCapacity ? decrefCapacity * 2 : 1;
        void* values = MemoryManager_Realloc(decref, sizeof(RValue*) * wanted, kTagObjects, __LINE__, false);
        if (!values) return;
        decref = static_cast<RValue**>(values);
        void* bytes = MemoryManager_Realloc(decrefIsCell, static_cast<size_t>(wanted), kTagObjects, __LINE__, false);
        if (!bytes) return;
        decrefIsCell = static_cast<uint8_t*>(bytes);
        decrefCapacity = wanted;
    }
    decref[decrefCount] = value;
    decrefIsCell[decrefCount] = isCell;
    ++decrefCount;
}

void GCHandBackLists::AddPendingArray(GCArrayThing* holder) {
    if (!GrowDoubling(pendingArrays, pendingCount, pendingCapacity)) return;
    pendingArrays[pendingCount++] = holder;
}

void GCHandBackLists::FreeStorage() {
    MemoryManager_Free(decref);
    MemoryManager_Free(decrefIsCell);
    MemoryManager_Free(pendingArrays);
    *this = GCHandBackLists{};
}

// ---------------------------------------------------------------------------------------------
// CScriptRef

CScriptRef::CScriptRef(int32_t capacityHint, uint32_t defaultMemberKind) : VXObjectBase(capacityHint, defaultMemberKind) {
    m_scope.flags = 0;
    RValue_InitUnset(&m_scope);
    m_boundSelf.flags = 0;
    RValue_InitUnset(&m_boundSelf);
    VXObjectBase* prototype = GetMethodPrototype();
    Register(OBJECT_KIND_METHOD);
    m_prototype = prototype;
    GC_WriteBarrier(this, prototype);
}

bool CScriptRef::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    RValue_MarkRef(&m_scope, this);
    RValue_MarkRef(&m_boundSelf, this);
    if (m_staticStruct) GC_QueueForMark(m_staticStruct, false, this);
    return true;
}

void CScriptRef::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void CScriptRef::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

// ---------------------------------------------------------------------------------------------
// CWeakRef

namespace {

// Takes a weak reference out of its target's list: the last entry fills its place.
void LeaveTargetList(VXObjectBase* target, CWeakRef* weakRef) {
    for (uint32_t w = 0; w < target->m_weakRefCount; ++w) {
        if (target->m_weakRefs[w] != weakRef) continue;
        --target->m_weakRefCount;
        target->m_weakRefs[w] = target->m_weakRefs[target->m_weakRefCount];
        return;
    }
}

} // namespace

CWeakRef::CWeakRef() : VXObjectBase(InstanceCapacityHint, VALUE_UNSET) {
    Register(OBJECT_KIND_WEAKREF);
    RValue self;
    self.flags = 0;
    RValue_InitObject(&self, this);
    InitStructObject(&self);
    m_className = "WeakRef";
    if (IsExtensible()) {
        VXObjectBase* accessor = PropertyObject_Create(this, WeakRef_GetRef, nullptr);
        AddSlotObject(Variable_SlotForName("ref"), accessor, 0);
    }
}

void CWeakRef::Detach() {
    if (m_target) {
        LeaveTargetList(m_target, this);
        m_target = nullptr;
    }
    VXObjectBase::Detach();
}

void CWeakRef::DetachFromTarget(VXObjectBase* newTarget) {
    if (m_target && m_target != newTarget) LeaveTargetList(m_target, this);
    m_target = newTarget;
}

void CWeakRef::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void CWeakRef::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void WeakRef_GetRef(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 1 && RValue_Kind(&args[0]) == VALUE_INT64 && args[0].v64 != ARRAY_INDEX_NONE) {
        RaiseRuntimeError("trying to index a property which is not an array");
        return;
    }
    auto* weakRef = reinterpret_cast<CWeakRef*>(self);
    RValue_Release(&result);
    result.flags = 0;
    if (weakRef && weakRef->m_objectKind == OBJECT_KIND_WEAKREF && weakRef->m_target)
        RValue_InitObject(&result, weakRef->m_target);
    else
        RValue_InitUndefined(&result);
}

// ---------------------------------------------------------------------------------------------
// GCArrayThing

GCArrayThing::GCArrayThing() : VXObjectBase(0, VALUE_UNSET) {
    m_array = static_cast<RValueArray*>(MemoryManager_Alloc(sizeof(RValueArray), kTagObjects, __LINE__, true));
    Register(OBJECT_KIND_ARRAY);
}

GCArrayThing::~GCArrayThing() {
    if (!m_array) return;
    for (int32_t i = 0; i < m_array->length; ++i) {
        RValue_Release(&m_array->items[i]);
        RValue_InitUndefined(&m_array->items[i]);
    }
    MemoryManager_Free(m_array->items);
    m_array->items = nullptr;
    MemoryManager_Free(m_array);
    m_array = nullptr;
}

bool GCArrayThing::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (m_array)
        for (int32_t i = 0; i < m_array->length; ++i) RValue_MarkRef(&m_array->items[i], this);
    return true;
}

void GCArrayThing::Free(bool keepMap) {
    FreeMembers(keepMap, nullptr);
    delete this;
}

void GCArrayThing::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    FreeMembers(keepMap, batch);
    if (m_array) {
        for (int32_t i = 0; i < m_array->length; ++i) {
            RValue* element = &m_array->items[i];
            uint32_t kind = RValue_Kind(element);
            if (batch && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
                batch->AddDecref(element, 0);
            } else {
                RValue_Release(element);
                RValue_InitUndefined(element);
            }
        }
        m_array->length = 0;
    }
    if (batch) batch->AddPendingArray(this);
    else delete this;
}

// ---------------------------------------------------------------------------------------------
// GCObjectContainer and the keep-alive container

GCObjectContainer::GCObjectContainer() : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), m_set(new HashPtrSet(8)) {
    Register(OBJECT_KIND_CONTAINER);
}

GCObjectContainer::~GCObjectContainer() { delete m_set; }

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t k = 0; k < m_set->Capacity(); ++k) {
        const HashPtrSet::Entry& e = m_set->At(k);
        if (e.hash > 0) GC_QueueForMark(static_cast<VXObjectBase*>(e.key), false, this);
    }
    return true;
}

void GCObjectContainer::Free(bool keepMap) {
    FreeMembers(keepMap, nullptr);
    delete this;
}

void GCObjectContainer::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void GC_AddToKeepAlive(VXObjectBase* object) {
    if (!KeepAliveContainer || !object) return;
    KeepAliveContainer->m_set->Insert(object, object);
    GC_WriteBarrier(KeepAliveContainer, object);
}

void GC_RemoveFromKeepAlive(VXObjectBase* object) {
    if (!object) return;
    if (object->m_objectKind == OBJECT_KIND_INSTANCE) {
        auto* instance = static_cast<CInstance*>(object);
        CPhysicsObject::Free(instance->physicsBody);
        instance->physicsBody = nullptr;
    }
    if (!KeepAliveContainer) return;
    KeepAliveContainer->m_set->Remove(object);
    KeepAliveContainer->m_set->ShrinkToFit(8);
}

// ---------------------------------------------------------------------------------------------
// GCObjectTable

namespace {

GCObjectTable g_Table{};

void PushRange(GCObjectTable& t, int32_t first, int32_t last) {
    // The stack holds one pair per slot at most in practice; grow rather than overrun if not.
    int32_t room = 2 * (t.capacity > 0 ? t.capacity : 1);
    if (t.freeRangeCount + 2 > room) {
        void* grown = MemoryManager_Realloc(t.freeRanges, sizeof(int32_t) * static_cast<size_t>(t.freeRangeCount + 2),
                                            kTagObjects, __LINE__, false);
        if (!grown) return;
        t.freeRanges = static_cast<int32_t*>(grown);
    }
    t.freeRanges[t.freeRangeCount++] = first;
    t.freeRanges[t.freeRangeCount++] = last;
}

// The start state: 128 empty slots and one free range (0, 127).
void InitTable(GCObjectTable& t) {
    t.capacity = 128;
    t.used = 0;
    t.lowestFree = 0;
    t.slots = static_cast<VXObjectBase**>(MemoryManager_Alloc(sizeof(VXObjectBase*) * 128, kTagObjects, __LINE__, true));
    t.freeRanges = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * 2 * 128, kTagObjects, __LINE__, true));
    t.freeRangeCount = 0;
    PushRange(t, 0, 127);
    t.occupancyWords = 4;
    t.occupancy = static_cast<uint32_t*>(MemoryManager_Alloc(sizeof(uint32_t) * 4, kTagObjects, __LINE__, true));
}

void Grow(GCObjectTable& t) {
    int32_t oldCapacity = t.capacity;
    int32_t capacity = (3 * (oldCapacity + 1)) / 2;
    t.slots = static_cast<VXObjectBase**>(MemoryManager_Realloc(
        t.slots, sizeof(VXObjectBase*) * static_cast<size_t>(capacity), kTagObjects, __LINE__, false));
    for (int32_t s = oldCapacity; s < capacity; ++s) t.slots[s] = nullptr;
    int32_t ranges = t.freeRangeCount > 2 * capacity ? t.freeRangeCount : 2 * capacity;
    t.freeRanges = static_cast<int32_t*>(
        MemoryManager_Realloc(t.freeRanges, sizeof(int32_t) * static_cast<size_t>(ranges), kTagObjects, __LINE__, false));
    t.capacity = capacity;
    PushRange(t, oldCapacity, capacity - 1);
    int32_t words = (capacity + 31) >> 5;
    t.occupancy = static_cast<uint32_t*>(
        MemoryManager_Realloc(t.occupancy, sizeof(uint32_t) * static_cast<size_t>(words), kTagObjects, __LINE__, false));
    for (int32_t w = t.occupancyWords; w < words; ++w) t.occupancy[w] = 0;
    t.occupancyWords = words;
}

} // namespace

GCObjectTable& GCObjectTable::Get() {
    if (!g_Table.slots) InitTable(g_Table);
    return g_Table;
}

int32_t GCObjectTable::Add(VXObjectBase* object) {
    CheckMainThread("You are allocating a struct/array on a thread - this can also be caused by putting an "
                    "object\\array into a data structure (i.e. a ds_map) on a thread");
    GCObjectTable& t = Get();
    if (t.used == t.capacity) Grow(t);
    int32_t chosen = -1;
    while (t.freeRangeCount > 0 && chosen < 0) {
        int32_t& first = t.freeRanges[t.freeRangeCount - 2];
        int32_t last = t.freeRanges[t.freeRangeCount - 1];
        if (first < t.capacity && !t.slots[first]) chosen = first;
        if (first + 1 > last) t.freeRangeCount -= 2;
        else ++first;
    }
    if (chosen < 0) {
        int32_t s = t.lowestFree < t.capacity && t.lowestFree >= 0 ? t.lowestFree : 0;
        for (int32_t n = 0; n < t.capacity; ++n, s = (s + 1 == t.capacity ? 0 : s + 1)) {
            if (!t.slots[s]) {
                chosen = s;
                break;
            }
        }
    }
    t.slots[chosen] = object;
    t.lowestFree = chosen;
    t.occupancy[chosen >> 5] |= 1u << (chosen & 31);
    ++t.used;
    return chosen;
}

void GCObjectTable::RemoveSlot(int32_t slot) {
    GCObjectTable& t = Get();
    if (slot < 0 || slot >= t.capacity || !t.slots[slot]) return;
    t.slots[slot] = nullptr;
    PushRange(t, slot, slot);
    if (slot < t.lowestFree) t.lowestFree = slot;
    t.occupancy[slot >> 5] &= ~(1u << (slot & 31));
    --t.used;
}

void GCObjectTable::Remove(VXObjectBase* object) {
    if (!object || !g_Table.slots) return;
    int32_t slot = object->m_slot;
    if (slot >= 0 && slot < g_Table.capacity && g_Table.slots[slot] == object) RemoveSlot(slot);
    object->m_slot = -1;
}

int32_t GCObjectTable::LiveCount() { return g_Table.used; }

void GCObjectTable::FreeAll() {
    // Everything dies together: array counts need not be kept, and a released element must not
    // reach a record whose holder is already gone.
    bool cow = CowArrayMode;
    CowArrayMode = false;
    GC_ResetState();
    ObjectModel_Forget();
    MethodCache_Forget();
    GlobalObject = nullptr;
    KeepAliveContainer = nullptr;
    if (g_Table.slots) {
        for (int32_t s = 0; s < g_Table.capacity; ++s)
            if (VXObjectBase* object = g_Table.slots[s]) delete object;
    }
    VXObjectBase_FreePools();
    MemoryManager_Free(g_Table.slots);
    MemoryManager_Free(g_Table.freeRanges);
    MemoryManager_Free(g_Table.occupancy);
    g_Table = GCObjectTable{};
    CowArrayMode = cow;
}
