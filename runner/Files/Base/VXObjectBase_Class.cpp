#include "Files/Base/VXObjectBase_Class.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/NativeClasses.h"
#include "Files/Base/MemberValuePool.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Nursery.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

VXObjectBase* GlobalObject = nullptr;
int32_t InstanceCapacityHint = 0;

namespace {

constexpr const char* kTagMemory = "Platform/MemoryManager";

// Pools of recycled objects, one list per object kind (only kinds 0, 2 and 4 are pooled), and
// the lists the collector thread fills for the main thread to splice in.
VXObjectBase* g_PoolHead[OBJECT_KIND_COUNT];
VXObjectBase* g_ThreadPoolHead[OBJECT_KIND_COUNT];
VXObjectBase* g_ThreadPoolTail[OBJECT_KIND_COUNT];

bool IsPooledKind(int32_t kind) {
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY;
}

bool ValidKind(int32_t kind) { return kind >= 0 && kind < OBJECT_KIND_COUNT; }

void PushPool(VXObjectBase* object) {
    int32_t kind = object->m_objectKind;
    object->m_poolPrev = nullptr;
    object->m_poolNext = g_PoolHead[kind];
    if (g_PoolHead[kind]) g_PoolHead[kind]->m_poolPrev = object;
    g_PoolHead[kind] = object;
}

VXObjectBase* PopPool(int32_t kind) {
    VXObjectBase* object = g_PoolHead[kind];
    if (!object) return nullptr;
    g_PoolHead[kind] = object->m_poolNext;
    if (g_PoolHead[kind]) g_PoolHead[kind]->m_poolPrev = nullptr;
    object->m_poolNext = nullptr;
    object->m_poolPrev = nullptr;
    return object;
}

// Releases a member, leaves it undefined with flags 0 and returns its cell.
void ReleaseCell(RValue* cell, GCHandBackLists* batch) {
    RValue_Release(cell);
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = VALUE_UNDEFINED;
    MemberValuePool_Free(cell, batch);
}

// The own member cell for a typed setter, its old reference released; null when the object
// is not extensible.
RValue* SetterCell(VXObjectBase* object, int32_t slot) {
    if (!object->IsExtensible()) return nullptr;
    RValue* cell = object->GetOrAddOwnMember(slot);
    RValue_Release(cell);
    return cell;
}

// A typed setter: `init` writes kind and payload into the released cell.
template <typename Init>
RValue* SetCell(VXObjectBase* object, int32_t slot, uint32_t attributes, Init init) {
    RValue* cell = SetterCell(object, slot);
    if (!cell) return nullptr;
    init(cell);
    cell->flags = attributes;
    return cell;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Member map

MemberMap* MemberMap::Create() {
    MemberMap* map = new MemberMap;
    map->capacity = 8;
    map->used = 0;
    map->mask = 7;
    map->growThreshold = static_cast<int32_t>(8 * 0.6f);
    map->entries = static_cast<MemberMapEntry*>(
        MemoryManager_Alloc(sizeof(MemberMapEntry) * 8, kTagMemory, 94, true));
    return map;
}

void MemberMap::Destroy(MemberMap* map) {
    if (!map) return;
    MemoryManager_Free(map->entries);
    delete map;
}

void MemberMap::Insert(int32_t key, RValue* value) {
    if (used > growThreshold) {
        MemberMapEntry* old = entries;
        int32_t oldCapacity = capacity;
        capacity *= 2;
        mask = capacity - 1;
        used = 0;
        entries = static_cast<MemberMapEntry*>(
            MemoryManager_Alloc(sizeof(MemberMapEntry) * static_cast<size_t>(capacity), kTagMemory, 94, true));
        growThreshold = static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
        for (int32_t k = 0; k < oldCapacity; ++k)
            if (old[k].hash > 0) Insert(old[k].key, old[k].value);
        MemoryManager_Free(old);
    }
    ++used;
    MemberMapEntry carried{value, key, HashOf(key)};
    int32_t i = carried.hash & mask;
    for (int32_t d = 0;; ++d) {
        MemberMapEntry& e = entries[i];
        if (e.hash == 0) {
            e = carried;
            return;
        }
        int32_t distance = DistanceOf(i, e.hash);
        if (distance < d) {
            MemberMapEntry evicted = e;
            e = carried;
            carried = evicted;
            d = distance;
        } else if (distance == d && e.hash == carried.hash && e.key == carried.key) {
            e.value = carried.value;
            --used;
            return;
        }
        i = (i + 1) & mask;
    }
}

RValue* MemberMap::Remove(int32_t key) {
    int32_t h = HashOf(key);
    int32_t i = h & mask;
    for (int32_t d = 0;; ++d) {
        const MemberMapEntry& e = entries[i];
        if (e.hash == h) break;
        if (e.hash == 0 || d > DistanceOf(i, e.hash)) return nullptr;
        i = (i + 1) & mask;
    }
    RValue* cell = entries[i].value;
    // Backward shift: later entries of the run move one place towards their home index.
    for (int32_t next = (i + 1) & mask; entries[next].hash != 0 && DistanceOf(next, entries[next].hash) > 0;
         next = (next + 1) & mask) {
        entries[i] = entries[next];
        i = next;
    }
    entries[i] = MemberMapEntry{nullptr, 0, 0};
    --used;
    return cell;
}

void MemberMap::Relayout() {
    std::vector<MemberMapEntry> live;
    live.reserve(static_cast<size_t>(used));
    for (int32_t k = 0; k < capacity; ++k)
        if (entries[k].hash > 0) live.push_back(entries[k]);
    std::sort(live.begin(), live.end(), [](const MemberMapEntry& a, const MemberMapEntry& b) { return a.key < b.key; });
    std::memset(static_cast<void*>(entries), 0, sizeof(MemberMapEntry) * static_cast<size_t>(capacity));
    used = 0;
    // As many entries as before: the capacity holds them without growing.
    for (const MemberMapEntry& e : live) Insert(e.key, e.value);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

VXObjectBase::VXObjectBase(int32_t capacityHint, uint32_t defaultMemberKind)
    : m_capacityHint(capacityHint), m_birthCollection(GC_CollectionStamp()), m_defaultMemberKind(defaultMemberKind) {}

VXObjectBase::VXObjectBase(int32_t objectKind) : VXObjectBase(0, VALUE_UNSET) { Register(objectKind); }

void VXObjectBase::Register(int32_t objectKind) {
    m_objectKind = objectKind;
    m_slot = GCObjectTable::Add(this);
    if (GCEnabled) {
        m_generation = GC_CurrentAllocGeneration();
        m_birthCollection = GC_CollectionStamp();
        GC_Generation(m_generation)->IncludeSlot(m_slot);
    }
}

VXObjectBase::~VXObjectBase() {
    // An object deleted outside a collection must leave no pointer to itself behind.
    if (m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_QUEUED)) GC_ForgetObject(this);
    if (m_slot >= 0) GCObjectTable::Remove(this);
    ReleaseAllMembers(false);
    MemoryManager_Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
    m_capacityHint = 0;
    m_prototype = nullptr;
}

void VXObjectBase::ReleaseAllMembers(bool keepMap) {
    if (!m_members) return;
    MemberMap* map = m_members;
    for (int32_t k = 0; k < map->capacity; ++k) {
        MemberMapEntry& e = map->entries[k];
        if (e.hash <= 0) continue;
        --map->used;
        e.hash = 0;
        ReleaseCell(e.value, nullptr);
    }
    if (keepMap && map->capacity <= 8) return;
    MemberMap::Destroy(map);
    m_members = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Member access

RValue* VXObjectBase::AddOwnMember(int32_t slot) {
    RValue* cell = MemberValuePool_Alloc();
    // Only payload and kind: the flags word keeps what the cell held (attributes clear).
    cell->v64 = 0;
    cell->kind = m_defaultMemberKind;
    m_members->Insert(slot, cell);
    return cell;
}

RValue* VXObjectBase::GetOrAddOwnMember(int32_t slot) {
    if (!m_members) m_members = MemberMap::Create();
    if (RValue* member = m_members->Find(slot)) return member;
    return AddOwnMember(slot);
}

RValue* VXObjectBase::GetOwnMemberRef(int32_t slot) { return GetOrAddOwnMember(slot); }

RValue* VXObjectBase::GetMemberRef(int32_t slot) {
    if (!m_members) m_members = MemberMap::Create();
    RValue* member = m_members->Find(slot);
    for (VXObjectBase* p = m_prototype; !member && p; p = p->m_prototype)
        if (p->m_members) member = p->m_members->Find(slot);
    if (!member) member = AddOwnMember(slot);
    if (member->kind == VALUE_OBJECT && member->obj && member->obj->m_objectKind == OBJECT_KIND_PROPERTY) {
        RValue* temp = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        temp->flags = 0;
        RValue_InitUndefined(temp);
        RValue_ReadIndexed(temp, member, reinterpret_cast<CInstance*>(this), ARRAY_INDEX_NONE, false, false);
        return temp;
    }
    return member;
}

bool VXObjectBase::HasNamedMember(const char* name) const {
    RValue* member = VXObjectBase_FindNamedMember(const_cast<VXObjectBase*>(this), name);
    return member && member->kind != VALUE_UNSET;
}

RValue* VXObjectBase_GetOrAddNamedMember(VXObjectBase* object, const char* name) {
    return object->GetOrAddOwnMember(Variable_SlotForName(name));
}

RValue* VXObjectBase_FindNamedMember(VXObjectBase* object, const char* name) {
    int32_t slot = Variable_LookupSlot(name);
    if (slot < 0 || !object || !object->m_members) return nullptr;
    return object->m_members->Find(slot);
}

// ---------------------------------------------------------------------------------------------
// Typed setters

RValue* VXObjectBase::AddSlotValue(int32_t slot, const RValue* value, uint32_t attributes) {
    if (!IsExtensible()) return nullptr;
    RValue* cell = GetOrAddOwnMember(slot);
    if (cell != value) {
        // Releasing a member frees no value cell or array item, so `value` stays valid.
        GCContainerScope scope(this);
        RValue_Release(cell);
        RValue_Copy(cell, value);
    }
    cell->flags = attributes;
    return cell;
}

RValue* VXObjectBase::AddSlotInt(int32_t slot, int32_t value, uint32_t attributes) {
    return AddSlotReal(slot, static_cast<double>(value), attributes);
}

RValue* VXObjectBase::AddSlotReal(int32_t slot, double value, uint32_t attributes) {
    return SetCell(this, slot, attributes, [&](RValue* cell) { RValue_InitReal(cell, value); });
}

RValue* VXObjectBase::AddSlotBool(int32_t slot, int32_t value, uint32_t attributes) {
    return SetCell(this, slot, attributes, [&](RValue* cell) { RValue_InitBool(cell, value); });
}

RValue* VXObjectBase::AddSlotInt64(int32_t slot, int64_t value, uint32_t attributes) {
    return SetCell(this, slot, attributes, [&](RValue* cell) { RValue_InitInt64(cell, value); });
}

RValue* VXObjectBase::AddSlotRef(int32_t slot, int64_t payload, uint32_t attributes) {
    return SetCell(this, slot, attributes, [&](RValue* cell) { cell->v64 = payload; cell->kind = VALUE_REF; });
}

RValue* VXObjectBase::AddSlotString(int32_t slot, const char* text, uint32_t attributes) {
    return SetCell(this, slot, attributes, [&](RValue* cell) { RValue_InitString(cell, text); });
}

RValue* VXObjectBase::AddSlotObject(int32_t slot, VXObjectBase* object, uint32_t attributes) {
    RValue* cell = SetCell(this, slot, attributes, [&](RValue* c) { RValue_InitObject(c, object); });
    if (cell) GC_WriteBarrier(this, object);
    return cell;
}

RValue* VXObjectBase::AddNamedValue(const char* name, const RValue* value, uint32_t attributes) {
    return AddSlotValue(Variable_SlotForName(name), value, attributes);
}
RValue* VXObjectBase::AddNamedInt(const char* name, int32_t value, uint32_t attributes) {
    return AddSlotInt(Variable_SlotForName(name), value, attributes);
}
RValue* VXObjectBase::AddNamedReal(const char* name, double value, uint32_t attributes) {
    return AddSlotReal(Variable_SlotForName(name), value, attributes);
}
RValue* VXObjectBase::AddNamedBool(const char* name, int32_t value, uint32_t attributes) {
    return AddSlotBool(Variable_SlotForName(name), value, attributes);
}
RValue* VXObjectBase::AddNamedInt64(const char* name, int64_t value, uint32_t attributes) {
    return AddSlotInt64(Variable_SlotForName(name), value, attributes);
}
RValue* VXObjectBase::AddNamedRef(const char* name, int64_t payload, uint32_t attributes) {
    return AddSlotRef(Variable_SlotForName(name), payload, attributes);
}
RValue* VXObjectBase::AddNamedString(const char* name, const char* text, uint32_t attributes) {
    return AddSlotString(Variable_SlotForName(name), text, attributes);
}
RValue* VXObjectBase::AddNamedObject(const char* name, VXObjectBase* object, uint32_t attributes) {
    return AddSlotObject(Variable_SlotForName(name), object, attributes);
}
RValue* VXObjectBase::AddNamedPtr(const char* name, void* pointer, uint32_t attributes) {
    RValue* cell = SetterCell(this, Variable_SlotForName(name));
    if (!cell) return nullptr;
    cell->ptr = pointer;
    cell->kind = VALUE_PTR;
    cell->flags = attributes;
    return cell;
}

// ---------------------------------------------------------------------------------------------
// Weak references and native classes

void VXObjectBase::AddWeakRef(CWeakRef* weakRef) {
    void* grown = MemoryManager_Realloc(m_weakRefs, sizeof(CWeakRef*) * (m_weakRefCount + 1), kTagMemory, 98, false);
    if (!grown) return;
    m_weakRefs = static_cast<CWeakRef**>(grown);
    m_weakRefs[m_weakRefCount++] = weakRef;
    GC_WriteBarrier(this, weakRef);
}

namespace {
// Every holder whose prototype was made, chained through the holders, so that the prototypes
// can be forgotten with the objects (shutdown and restart free them all).
NativeClassHolder* g_NativeClassHolders = nullptr;
} // namespace

void NativeClasses_Forget() {
    while (NativeClassHolder* holder = g_NativeClassHolders) {
        g_NativeClassHolders = holder->next;
        holder->prototype = nullptr;
        holder->next = nullptr;
    }
}

void VXObjectBase::SetupNativeClass(NativeClassHolder* holder, const char* className, const char* prototypeClassName,
                                    const NativePropertyRow* rows, int32_t count) {
    m_flags |= OBJECT_FLAG_EXTENSIBLE;
    m_getOwnProperty = DefaultGetOwnProperty;
    m_deleteProperty = DefaultDeleteProperty;
    m_defineOwnProperty = DefaultDefineOwnProperty;
    m_className = className;
    if (!holder) return;
    if (!holder->prototype) {
        if (!RootStructPrototype) RootStructPrototype = StructPrototype_Create();
        RValue made;
        made.flags = 0;
        RValue_InitUndefined(&made);
        RValue_NewStruct(&made);
        VXObjectBase* prototype = made.obj;
        prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        prototype->m_prototype = RootStructPrototype;
        prototype->m_className = prototypeClassName;
        prototype->m_objectKind = OBJECT_KIND_PROTOTYPE;
        prototype->m_getOwnProperty = DefaultGetOwnProperty;
        GC_WriteBarrier(prototype, RootStructPrototype);
        for (int32_t r = 0; r < count; ++r) {
            int32_t slot = BuiltinVariable_Find(rows[r].name);
            if (slot < 0) slot = Variable_SlotForName(rows[r].name);
            RValue* member = prototype->GetOrAddOwnMember(slot);
            RValue_Release(member);
            RValue_InitUndefined(member);
            VXObjectBase* accessor = PropertyObject_Create(nullptr, rows[r].getter, rows[r].setter);
            if (!accessor) continue;
            RValue_InitObject(member, accessor);
            member->flags = 0;
            GC_WriteBarrier(prototype, accessor);
        }
        GC_AddToKeepAlive(prototype);
        holder->prototype = prototype;
        holder->next = g_NativeClassHolders;
        g_NativeClassHolders = holder;
    }
    m_prototype = holder->prototype;
    GC_WriteBarrier(this, m_prototype);
}

// ---------------------------------------------------------------------------------------------
// Collector operations

bool VXObjectBase::Mark(uint32_t* bitmap, int32_t bitCount) {
    bool forced = GC_TakeForceByte();
    if (!forced && m_generation > GC_GenerationFilter()) return false;
    uint32_t stamp = GC_CollectionStamp();
    if (m_markStamp >= stamp) return false;
    m_markStamp = stamp;
    GC_CountTouched();
    m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (m_slot >= 0 && m_slot < bitCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
    if (m_prototype) GC_QueueForMark(m_prototype, false, this);
    if (m_members) {
        for (int32_t k = 0; k < m_members->capacity; ++k) {
            const MemberMapEntry& e = m_members->entries[k];
            if (e.hash > 0) RValue_MarkRef(e.value, this);
        }
    }
    for (uint32_t w = 0; w < m_weakRefCount; ++w) GC_QueueForMark(m_weakRefs[w], false, this);
    return true;
}

bool VXObjectBase::MarkThisOnly(uint32_t* bitmap, int32_t bitCount) {
    uint32_t stamp = GC_CollectionStamp();
    if (m_markStamp >= stamp) return false;
    m_markStamp = stamp;
    if (m_slot >= 0 && m_slot < bitCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
    return true;
}

bool VXObjectBase::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
    if (m_prototype) m_prototype->MarkThisOnly(bitmap, bitCount);
    if (m_members) {
        for (int32_t k = 0; k < m_members->capacity; ++k) {
            const MemberMapEntry& e = m_members->entries[k];
            if (e.hash <= 0) continue;
            uint32_t kind = RValue_Kind(e.value);
            if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && e.value->obj)
                e.value->obj->MarkThisOnly(bitmap, bitCount);
        }
    }
    return true;
}

void VXObjectBase::Free(bool keepMap) {
    Detach();
    ReleaseAllMembers(keepMap);
    m_prototype = nullptr;
}

void VXObjectBase::FreeMembers(bool keepMap, GCHandBackLists* batch) {
    if (m_members) {
        MemberMap* map = m_members;
        for (int32_t k = 0; k < map->capacity; ++k) {
            MemberMapEntry& e = map->entries[k];
            if (e.hash <= 0) continue;
            --map->used;
            e.hash = 0;
            uint32_t kind = RValue_Kind(e.value);
            // Strings and arrays are counted on the main thread: it releases them and returns the cell.
            if (batch && (kind == VALUE_STRING || kind == VALUE_ARRAY)) batch->AddDecref(e.value, 1);
            else ReleaseCell(e.value, batch);
        }
        if (!keepMap || map->capacity > 8) {
            MemberMap::Destroy(map);
            m_members = nullptr;
        }
    }
    m_prototype = nullptr;
}

void VXObjectBase::ThreadFree(bool keepMap, GCHandBackLists* batch) { FreeMembers(keepMap, batch); }

void VXObjectBase::Detach() {
    for (uint32_t w = 0; w < m_weakRefCount; ++w) m_weakRefs[w]->m_target = nullptr;
    MemoryManager_Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
}

// Dispose methods run only while the main loop runs.
RValue* VXObjectBase::FindDisposeMethod() {
    int32_t slot = GC_DisposeSlot();
    if (!g_Running || slot < 0 || !m_members) return nullptr;
    RValue* member = m_members->Find(slot);
    return member && RValue_Kind(member) == VALUE_OBJECT ? member : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Creation and recycling

VXObjectBase* VXObjectBase_Create(int32_t capacityHint, uint32_t defaultMemberKind, int32_t objectKind) {
    VXObjectBase* object = ValidKind(objectKind) ? PopPool(objectKind) : nullptr;
    if (object) {
        object->m_capacityHint = capacityHint;
        object->m_prototype = nullptr;
        object->m_defaultMemberKind = defaultMemberKind;
        // A recycled object starts as a new one would: no class and no hooks of its past life.
        object->m_className = nullptr;
        object->m_getOwnProperty = nullptr;
        object->m_deleteProperty = nullptr;
        object->m_defineOwnProperty = nullptr;
    } else {
        object = new VXObjectBase(capacityHint, defaultMemberKind);
    }
    object->m_objectKind = objectKind;
    object->m_slot = GCObjectTable::Add(object);
    object->m_generation = GC_CurrentAllocGeneration();
    object->m_birthCollection = GC_CollectionStamp();
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    if (GCEnabled) GC_Generation(object->m_generation)->IncludeSlot(object->m_slot);
    return object;
}

void VXObjectBase_FreeToPool(VXObjectBase* object, bool keepMap) {
    if (!object) return;
    if (object->m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_QUEUED)) GC_ForgetObject(object);
    if (object->m_objectKind == OBJECT_KIND_METHOD) {
        GCObjectTable::Remove(object);
        object->Detach();
        delete object;
        return;
    }
    if (object->m_slot >= 0) {
        GCObjectTable::Remove(object);
        object->m_generation = 0;
    }
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    if (!IsPooledKind(object->m_objectKind)) {
        // The subclasses' Free deletes them; a plain object of such a kind has nothing that would.
        bool plain = typeid(*object) == typeid(VXObjectBase);
        object->Free(keepMap);
        if (plain) delete object;
        return;
    }
    object->VXObjectBase::Free(keepMap);
    PushPool(object);
}

void VXObjectBase_ThreadFreeToPool(VXObjectBase* object, GCHandBackLists* batch) {
    if (!object) return;
    int32_t kind = object->m_objectKind;
    if (!IsPooledKind(kind)) {
        object->ThreadFree(false, batch);
        return;
    }
    object->ThreadFree(true, batch);
    object->m_poolNext = nullptr;
    object->m_poolPrev = g_ThreadPoolTail[kind];
    if (g_ThreadPoolTail[kind]) g_ThreadPoolTail[kind]->m_poolNext = object;
    else g_ThreadPoolHead[kind] = object;
    g_ThreadPoolTail[kind] = object;
}

void VXObjectBase_SpliceThreadPools() {
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        VXObjectBase* head = g_ThreadPoolHead[kind];
        if (!head) continue;
        VXObjectBase* tail = g_ThreadPoolTail[kind];
        tail->m_poolNext = g_PoolHead[kind];
        if (g_PoolHead[kind]) g_PoolHead[kind]->m_poolPrev = tail;
        head->m_poolPrev = nullptr;
        g_PoolHead[kind] = head;
        g_ThreadPoolHead[kind] = g_ThreadPoolTail[kind] = nullptr;
    }
}

void VXObjectBase_FreePools() {
    VXObjectBase_SpliceThreadPools();
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind)
        while (VXObjectBase* object = PopPool(kind)) delete object;
}

int32_t VXObjectBase_PoolCount(int32_t objectKind) {
    if (!ValidKind(objectKind)) return 0;
    int32_t n = 0;
    for (VXObjectBase* o = g_PoolHead[objectKind]; o; o = o->m_poolNext) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Accessor ("Property") objects

VXObjectBase* PropertyObject_Create(VXObjectBase* target, BuiltinFunction getter, BuiltinFunction setter) {
    VXObjectBase* property = VXObjectBase_Create(0, VALUE_UNSET, OBJECT_KIND_PROPERTY);
    property->m_className = "Property";
    void* parts[3] = {target, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)};
    for (int32_t slot = 0; slot < 3; ++slot) {
        RValue* member = property->GetOrAddOwnMember(slot);
        member->ptr = parts[slot];
        member->kind = VALUE_PTR;
        member->flags = 0;
    }
    return property;
}

bool PropertyObject_GetParts(VXObjectBase* property, PropertyParts* parts) {
    if (!property || property->m_objectKind != OBJECT_KIND_PROPERTY || !parts) return false;
    RValue* target = property->FindOwnMember(0);
    RValue* getter = property->FindOwnMember(1);
    RValue* setter = property->FindOwnMember(2);
    auto pointerOf = [](const RValue* v) { return v && RValue_Kind(v) == VALUE_PTR ? v->ptr : nullptr; };
    parts->hasTarget = target != nullptr;
    parts->target = static_cast<VXObjectBase*>(pointerOf(target));
    parts->hasGetter = getter != nullptr;
    parts->getter = reinterpret_cast<BuiltinFunction>(pointerOf(getter));
    parts->hasSetter = setter != nullptr;
    parts->setter = reinterpret_cast<BuiltinFunction>(pointerOf(setter));
    return true;
}
