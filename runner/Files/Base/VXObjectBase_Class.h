#pragma once
// The base class of every collected object (structs, instances, methods, array holders ...).
// This is the part of it that values and arrays rely on: the object kind, the class name and
// the collector's generation. The member maps, prototype chains and the collector's virtual
// operations extend it.
#include <cstdint>

// Object kinds that the value layer tells apart.
enum VXObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_METHOD = 3,     // CScriptRef
    OBJECT_KIND_PROPERTY = 4,   // accessor ("Property") objects
    OBJECT_KIND_ARRAY = 5,      // GCArrayThing
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_PROTOTYPE = 29,
};

class VXObjectBase {
public:
    explicit VXObjectBase(int32_t objectKind = OBJECT_KIND_STRUCT);
    virtual ~VXObjectBase();
    VXObjectBase(const VXObjectBase&) = delete;
    VXObjectBase& operator=(const VXObjectBase&) = delete;

    int32_t m_objectKind;
    int32_t m_generation; // 0 (youngest) .. 4
    int32_t m_slot;       // index in the object table, -1 when none
    const char* m_className = nullptr;
};

// The global object: root of every full collection; null until the game data is loaded.
extern VXObjectBase* GlobalObject;

// Accessor ("Property") objects: own members 0, 1 and 2 are pointer values holding the target
// object (null: bound to the caller's self), the getter and the setter.
#include "Files/Code/Code_BuiltinFunction.h"

struct PropertyParts {
    bool hasTarget;
    VXObjectBase* target;
    bool hasGetter;
    BuiltinFunction getter;
    bool hasSetter;
    BuiltinFunction setter;
};

// Reads the three members of an accessor object; false when the object is not one.
bool PropertyObject_GetParts(VXObjectBase* property, PropertyParts* parts);
