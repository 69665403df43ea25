#pragma once
// The collected object classes of the script runtime (methods, weak references, array
// holders, object containers), the object table that gives every collected object its slot,
// the pointer sets, and the lists through which the collector thread hands values back.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_RValue.h"

struct RValueArray;
class CScript;
class GCArrayThing;

// Compiled script function: (self, other, result, argc, argument pointers); presets result.
using CompiledFunction = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// Native call handler of a function object: the instanceof test (method, value, other, argc).
using NativeCallHandler = int32_t (*)(VXObjectBase* method, RValue* value, CInstance* other, int32_t argc);
// Native construct handler: fills result with the new object.
using NativeConstructHandler = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                        RValue* args);

// Pointer-keyed open-addressing set with Robin Hood probing; each entry maps a key to a value
// (the containers map every object to itself). Hashes of 0 mark empty entries.
class HashPtrSet {
public:
    struct Entry {
        void* value;
        void* key;
        int32_t hash;
    };
    using RemoveFn = void (*)(void** key, Entry* entry);

    explicit HashPtrSet(int32_t capacity = 8);
    ~HashPtrSet();
    HashPtrSet(const HashPtrSet&) = delete;
    HashPtrSet& operator=(const HashPtrSet&) = delete;

    // Sizes the entries for the current capacity (all empty).
    void Allocate();
    void Insert(void* key, void* value);
    // Nothing happens for a key the set does not hold.
    void Remove(void* key);
    bool Contains(const void* key) const;
    // Rebuilds at `newCapacity` (a power of two, at least the count); onRemove runs on each old entry.
    void Rebuild(int32_t newCapacity);
    // Empties the set, keeping its capacity.
    void Clear();
    // The keep-alive shrink rule: when capacity > 4 x used, rebuild at the power of two that is
    // at least max(trunc(used x 1.6666666f), minimum) when that is not above the capacity.
    void ShrinkToFit(int32_t minimum);

    int32_t DistanceOf(int32_t index, int32_t hash) const { return (m_capacity + index - (hash & m_mask)) & m_mask; }
    // Iteration: entries 0 .. capacity-1, skipping hashes <= 0.
    int32_t Capacity() const { return m_capacity; }
    int32_t Count() const { return m_used; }
    const Entry& At(int32_t i) const { return m_entries[i]; }

    int32_t m_capacity;
    int32_t m_used = 0;
    int32_t m_mask = 0;
    int32_t m_growThreshold = 0;
    Entry* m_entries = nullptr;
    RemoveFn m_onRemove = nullptr;
    int32_t m_maxProbe = 0;
    int32_t m_shrinkThreshold = 0;

private:
    void Thresholds();
};

// Values that the collector thread found in dead objects and must leave to the main thread,
// and the cells and array holders it is done with.
struct GCHandBackLists {
    RValue* cellHead = nullptr;
    RValue* cellTail = nullptr;
    int64_t cellCount = 0;
    RValue** decref = nullptr;
    uint8_t* decrefIsCell = nullptr; // 1: a pooled member cell that goes back to the pool afterwards
    int32_t decrefCount = 0;
    int32_t decrefCapacity = 0;
    GCArrayThing** pendingArrays = nullptr;
    int32_t pendingCount = 0;
    int32_t pendingCapacity = 0;

    void AddCell(RValue* cell);
    void AddDecref(RValue* value, uint8_t isCell);
    void AddPendingArray(GCArrayThing* holder);
    // Frees the lists' storage (not what they point at).
    void FreeStorage();
};

// A method or function object.
class CScriptRef : public VXObjectBase {
public:
    CScriptRef(int32_t capacityHint, uint32_t defaultMemberKind);
    ~CScriptRef() override = default;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    CScript* m_scriptRecord = nullptr;
    BuiltinFunction m_nativeFunction = nullptr;
    CompiledFunction m_compiledFunction = nullptr;
    RValue m_scope;     // unset at birth
    RValue m_boundSelf; // an object value, or unset
    VXObjectBase* m_staticStruct = nullptr;
    NativeCallHandler m_callHandler = nullptr;
    NativeConstructHandler m_constructHandler = nullptr;
    const char* m_functionName = nullptr;
    int32_t m_extensionIndex = -1;
};

// A weak reference: its target is not kept alive; "ref" reads the target or undefined.
class CWeakRef : public VXObjectBase {
public:
    CWeakRef();
    ~CWeakRef() override = default;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;
    // Leaves the target's list and clears the target, then detaches its own weak references.
    void Detach() override;
    // Leaves the old target's list when it differs from newTarget; does not join newTarget's.
    void DetachFromTarget(VXObjectBase* newTarget);

    VXObjectBase* m_target = nullptr;
};

// The getter of the "ref" accessor of weak references.
void WeakRef_GetRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The collected holder of one array record; the record is made with the holder and dies with it.
class GCArrayThing : public VXObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    RValueArray* m_array;
};

// A set of objects kept alive while the container lives.
class GCObjectContainer : public VXObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    HashPtrSet* m_set;
};

// The global container whose contents are never collected (member "@@ObjectContainer@@" of
// the global object); null until the game data is loaded.
extern GCObjectContainer* KeepAliveContainer;
void GC_AddToKeepAlive(VXObjectBase* object);
// An instance also loses its physics body first.
void GC_RemoveFromKeepAlive(VXObjectBase* object);

// Gives every collected object its slot; the slot is also the object's bit in the mark bitmap.
// Freed slots are reused last-freed-first.
struct GCObjectTable {
    VXObjectBase** slots;
    int32_t capacity;
    int32_t used;
    int32_t lowestFree;
    int32_t* freeRanges; // pairs (first, last)
    int32_t freeRangeCount; // values on the stack, two per pair
    uint32_t* occupancy;
    int32_t occupancyWords;

    static int32_t Add(VXObjectBase* object);
    // Gives slot s back: null entry, pushed as the range (s, s), occupancy bit cleared.
    static void RemoveSlot(int32_t slot);
    // Takes the object out of the table when it holds it; its slot becomes -1.
    static void Remove(VXObjectBase* object);
    static int32_t LiveCount();
    static GCObjectTable& Get();
    bool IsOccupied(int32_t s) const { return (occupancy[s >> 5] >> (s & 31)) & 1u; }
    // Deletes every object still in the table, empties the pools and resets the collector and
    // the table to their start state (shutdown, and between tests).
    static void FreeAll();
};
