#pragma once
// The base class of every collected object (structs, instances, methods, array holders ...):
// members in a hash map keyed by variable slot id, a prototype chain, property hooks, the weak
// references that point at the object, and the collector's bookkeeping.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

struct RValue;
class VXObjectBase;
class CWeakRef;
struct GCHandBackLists;

// Object kinds, by the class that sets them. Kinds 17, 19, 24 and 25 are not used.
enum VXObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR_PAIR = 2,
    OBJECT_KIND_METHOD = 3,   // CScriptRef
    OBJECT_KIND_PROPERTY = 4, // accessor ("Property") objects
    OBJECT_KIND_ARRAY = 5,    // GCArrayThing
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7, // GCObjectContainer and other subsystems' proxies
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
    OBJECT_KIND_ANIMCURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_SEQUENCE_OTHER = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 26,
    OBJECT_KIND_AUDIO_EFFECT = 27,
    OBJECT_KIND_ZIP_ARCHIVE = 28,
    OBJECT_KIND_PROTOTYPE = 29,
};
constexpr int32_t OBJECT_KIND_COUNT = 30;

// Object flags.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr uint32_t OBJECT_FLAG_DISPOSED = 0x2;     // its dispose method has run; cleared by marking
constexpr uint32_t OBJECT_FLAG_CONSTRUCTOR = 0x4;  // a method of a constructor
constexpr uint32_t OBJECT_FLAG_CLASS_NAMED = 0x8;  // the class name has been set once
constexpr uint32_t OBJECT_FLAG_QUEUED = 0x10;      // on the collector's mark queue
constexpr uint32_t OBJECT_FLAG_REMEMBERED = 0x20;  // in its own generation's remembered set
constexpr uint32_t OBJECT_FLAG_REMEMBERED_MANY = 0x40; // maybe in several sets; set with 0x20

// Member attributes, kept in the flags word of a member cell.
constexpr uint32_t MEMBER_ENUMERABLE = 1;
constexpr uint32_t MEMBER_CONFIGURABLE = 2;
constexpr uint32_t MEMBER_WRITABLE = 4;
constexpr uint32_t MEMBER_ATTRIBUTES_DATA = 7;

// Capacity hint of instances and of most runtime-made objects; set by the game data loader.
extern int32_t InstanceCapacityHint;

// Member storage: an open-addressing map with Robin Hood probing from slot id to a pooled
// member cell, so that a member pointer stays valid while the map grows. Entries match by hash
// alone: the hash is slot id + 1, so distinct non-negative slot ids never share one.
struct MemberMapEntry {
    RValue* value;
    int32_t key;
    int32_t hash; // 0: empty
};

struct MemberMap {
    int32_t capacity;
    int32_t used;
    int32_t mask;
    int32_t growThreshold; // trunc(capacity * 0.6f)
    MemberMapEntry* entries;

    static MemberMap* Create(); // capacity 8
    static void Destroy(MemberMap* map);
    static int32_t HashOf(int32_t key) { return (key + 1) & 0x7FFFFFFF; }
    int32_t DistanceOf(int32_t index, int32_t hash) const { return (capacity + index - (hash & mask)) & mask; }

    RValue* Find(int32_t key) const {
        int32_t h = HashOf(key);
        int32_t i = h & mask;
        for (int32_t d = 0;; ++d) {
            const MemberMapEntry& e = entries[i];
            if (e.hash == h) return e.value;
            if (e.hash == 0 || d > DistanceOf(i, e.hash)) return nullptr;
            i = (i + 1) & mask;
        }
    }
    // Grows first when used > growThreshold, so a map of 8 takes 5 members and grows on the
    // 6th. An existing key gets the new value.
    void Insert(int32_t key, RValue* value);
    // Takes the key's entry out (the following run shifts back one place) and hands back its
    // cell, which the caller releases; null when the key is absent.
    RValue* Remove(int32_t key);
    // Lays the entries out again as if they had been inserted in ascending key order, so that
    // the layout, and the order in which the members are walked, depends only on the set of
    // keys and not on the order they came in.
    void Relayout();
};

// Property hooks (object, ...) giving script objects their property semantics.
using GetOwnPropertyFn = void (*)(VXObjectBase* object, RValue* out, const char* name);
using DeletePropertyFn = void (*)(VXObjectBase* object, RValue* out, const char* name, bool strict);
using DefineOwnPropertyFn = int32_t (*)(VXObjectBase* object, const char* name, RValue* descriptor,
                                        bool throwOnRefusal);

// One row of a native class: a property read and written through built-in-shaped functions.
struct NativePropertyRow {
    const char* name;
    BuiltinFunction getter;
    BuiltinFunction setter;
};
// Where a native class keeps its prototype, made by the first object set up with it. Holders
// with a prototype are chained so that freeing every object also forgets their prototypes
// (NativeClasses_Forget).
struct NativeClassHolder {
    VXObjectBase* prototype;
    NativeClassHolder* next = nullptr;
};

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* GetMemberRef(int32_t slot) = 0;
    virtual RValue* GetOwnMemberRef(int32_t slot) = 0;
};

class VXObjectBase : public CInstanceBase {
public:
    // The base construction every subclass runs: no table slot yet, kind 0, flags 1.
    VXObjectBase(int32_t capacityHint, uint32_t defaultMemberKind);
    // A collected object of the given kind with its table slot, made outside the pools.
    explicit VXObjectBase(int32_t objectKind = OBJECT_KIND_STRUCT);
    ~VXObjectBase() override;
    VXObjectBase(const VXObjectBase&) = delete;
    VXObjectBase& operator=(const VXObjectBase&) = delete;

    // Through the prototype chain; created in the own map when found nowhere. An accessor
    // ("Property") member is read through its getter into a nursery temporary.
    RValue* GetMemberRef(int32_t slot) override;
    RValue* GetOwnMemberRef(int32_t slot) override;
    // Collector operations: the bitmap has one bit per table slot.
    virtual bool Mark(uint32_t* bitmap, int32_t bitCount);
    virtual bool MarkThisOnly(uint32_t* bitmap, int32_t bitCount);
    virtual bool MarkChildren(uint32_t* bitmap, int32_t bitCount);
    virtual void Free(bool keepMap);
    virtual void ThreadFree(bool keepMap, GCHandBackLists* batch);
    // Releases outside links before freeing: clears the target of every weak reference to it.
    virtual void Detach();
    virtual RValue* FindDisposeMethod();

    RValue* GetOrAddOwnMember(int32_t slot);
    RValue* GetOrAddOwnMember_Alt(int32_t slot) { return GetOrAddOwnMember(slot); }
    RValue* FindOwnMember(int32_t slot) const { return m_members ? m_members->Find(slot) : nullptr; }
    bool HasNamedMember(const char* name) const;
    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
    bool IsMethod() const { return m_objectKind == OBJECT_KIND_METHOD; }

    // Typed setters: the member cell, or null (nothing stored) when the object is not
    // extensible. The cell's flags word becomes `attributes`.
    RValue* AddSlotValue(int32_t slot, const RValue* value, uint32_t attributes);
    RValue* AddSlotInt(int32_t slot, int32_t value, uint32_t attributes);
    RValue* AddSlotReal(int32_t slot, double value, uint32_t attributes);
    RValue* AddSlotBool(int32_t slot, int32_t value, uint32_t attributes);
    RValue* AddSlotInt64(int32_t slot, int64_t value, uint32_t attributes);
    RValue* AddSlotRef(int32_t slot, int64_t payload, uint32_t attributes);
    RValue* AddSlotString(int32_t slot, const char* text, uint32_t attributes);
    RValue* AddSlotObject(int32_t slot, VXObjectBase* object, uint32_t attributes);
    RValue* AddNamedValue(const char* name, const RValue* value, uint32_t attributes);
    RValue* AddNamedInt(const char* name, int32_t value, uint32_t attributes);
    RValue* AddNamedReal(const char* name, double value, uint32_t attributes);
    RValue* AddNamedBool(const char* name, int32_t value, uint32_t attributes);
    RValue* AddNamedInt64(const char* name, int64_t value, uint32_t attributes);
    RValue* AddNamedRef(const char* name, int64_t payload, uint32_t attributes);
    RValue* AddNamedString(const char* name, const char* text, uint32_t attributes);
    RValue* AddNamedObject(const char* name, VXObjectBase* object, uint32_t attributes);
    RValue* AddNamedPtr(const char* name, void* pointer, uint32_t attributes);

    void AddWeakRef(CWeakRef* weakRef);
    void SetupNativeClass(NativeClassHolder* holder, const char* className, const char* prototypeClassName,
                          const NativePropertyRow* rows, int32_t count);

    // The base ThreadFree: members released (strings and arrays handed to the batch).
    void FreeMembers(bool keepMap, GCHandBackLists* batch);

    MemberMap* m_members = nullptr;
    VXObjectBase* m_poolNext = nullptr;
    VXObjectBase* m_poolPrev = nullptr;
    VXObjectBase* m_prototype = nullptr;
    const char* m_className = nullptr; // not owned
    GetOwnPropertyFn m_getOwnProperty = nullptr;
    DeletePropertyFn m_deleteProperty = nullptr;
    DefineOwnPropertyFn m_defineOwnProperty = nullptr;
    CWeakRef** m_weakRefs = nullptr;
    uint32_t m_weakRefCount = 0;
    int32_t m_capacityHint = 0;
    uint32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t m_markStamp = 0;
    int32_t m_generation = 0; // 0 (youngest) .. 4
    uint32_t m_birthCollection = 0;
    int32_t m_slot = -1; // index in the object table and bit in the mark bitmap; -1 when none
    int32_t m_objectKind = OBJECT_KIND_STRUCT;
    uint32_t m_defaultMemberKind;

protected:
    // What every subclass constructor does after the base construction: the object kind, a
    // table slot, and (collector on) its generation, birth number and the generation's range.
    void Register(int32_t objectKind);

private:
    RValue* AddOwnMember(int32_t slot);
    void ReleaseAllMembers(bool keepMap);
};

// Makes a plain object of the given kind, reusing a pooled one of that kind when there is one.
VXObjectBase* VXObjectBase_Create(int32_t capacityHint, uint32_t defaultMemberKind, int32_t objectKind);
// Frees a dead object on the main thread: kinds 0, 2 and 4 go back to their pool, others are deleted.
void VXObjectBase_FreeToPool(VXObjectBase* object, bool keepMap);
// Its twin on the collector thread, returning values through the batch.
void VXObjectBase_ThreadFreeToPool(VXObjectBase* object, GCHandBackLists* batch);
// Links the shells that the collector thread freed in front of the main pools.
void VXObjectBase_SpliceThreadPools();
// Deletes every pooled object (game end).
void VXObjectBase_FreePools();
// The number of objects waiting in the pool of one kind (diagnostics and tests).
int32_t VXObjectBase_PoolCount(int32_t objectKind);

// Named members: the slot of the name comes from Variable_SlotForName (created when new).
RValue* VXObjectBase_GetOrAddNamedMember(VXObjectBase* object, const char* name);
// Null when the name has no slot, or the object no map or no such member.
RValue* VXObjectBase_FindNamedMember(VXObjectBase* object, const char* name);

// The global object: root of every full collection; null until the game data is loaded.
extern VXObjectBase* GlobalObject;

// Accessor ("Property") objects: own members 0, 1 and 2 are pointer values holding the target
// object (null: bound to the caller's self), the getter and the setter.
struct PropertyParts {
    bool hasTarget;
    VXObjectBase* target;
    bool hasGetter;
    BuiltinFunction getter;
    bool hasSetter;
    BuiltinFunction setter;
};

// A new accessor object of class "Property"; a null getter or setter is stored as null.
VXObjectBase* PropertyObject_Create(VXObjectBase* target, BuiltinFunction getter, BuiltinFunction setter);
// Reads the three members of an accessor object; false when the object is not one.
bool PropertyObject_GetParts(VXObjectBase* property, PropertyParts* parts);
