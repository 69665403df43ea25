#pragma once
// Helpers for collector tests. Objects are kept alive the way compiled code keeps them: by
// storing them into members of the global object (or of what it reaches) with the container
// pushed, so that the write barrier sees every store.
#include <functional>
#include <unordered_set>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "runner/RuntimeFixture.h"

class GCTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
    }
};

inline VXObjectBase* NewStruct() {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    RValue_NewStruct(&v);
    return v.obj;
}

inline RValue* Member(VXObjectBase* object, const char* name) {
    return object->GetOrAddOwnMember(Variable_SlotForName(name));
}

// container.name = value, as compiled code stores it.
inline void StoreValue(VXObjectBase* container, const char* name, const RValue* value) {
    GC_PushContainer(container);
    RValue_Assign(Member(container, name), value);
    GC_PopContainers(1);
}

inline void StoreObject(VXObjectBase* container, const char* name, VXObjectBase* child) {
    RValue v;
    v.flags = 0;
    if (child) RValue_InitObject(&v, child);
    else RValue_InitUndefined(&v);
    StoreValue(container, name, &v);
}

inline void StoreReal(VXObjectBase* container, const char* name, double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    StoreValue(container, name, &v);
}

// container.name[index] = value; the member becomes an array when it is none.
inline void StoreElement(VXObjectBase* container, const char* name, int32_t index, const RValue* value) {
    GC_PushContainer(container);
    RValue* element = RValue_ArrayElementForWrite(Member(container, name), index);
    RValue_Assign(element, value);
    GC_PopContainers(2);
}

// The holder of the array in container.name, or null.
inline GCArrayThing* ArrayHolder(VXObjectBase* container, const char* name) {
    RValue* member = container->FindOwnMember(Variable_SlotForName(name));
    return member && RValue_Kind(member) == VALUE_ARRAY && member->arr ? member->arr->owner : nullptr;
}

// Whether the table still holds the object (call before anything new is made).
inline bool InTable(const VXObjectBase* object) {
    GCObjectTable& t = GCObjectTable::Get();
    for (int32_t s = 0; s < t.capacity; ++s)
        if (t.slots[s] == object) return true;
    return false;
}

inline std::unordered_set<const VXObjectBase*> TableObjects() {
    std::unordered_set<const VXObjectBase*> live;
    GCObjectTable& t = GCObjectTable::Get();
    for (int32_t s = 0; s < t.capacity; ++s)
        if (t.slots[s]) live.insert(t.slots[s]);
    return live;
}

// Everything an object references, read from the heap the way the collector's rules name it:
// prototype, members, weak references, array elements, container contents, method fields.
inline void ForEachChild(VXObjectBase* o, const std::function<void(VXObjectBase*)>& visit) {
    auto value = [&](const RValue* v) {
        uint32_t kind = RValue_Kind(v);
        if (kind == VALUE_ARRAY && v->arr && v->arr->owner) visit(v->arr->owner);
        else if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v->obj) visit(v->obj);
    };
    if (o->m_prototype) visit(o->m_prototype);
    if (o->m_members)
        for (int32_t k = 0; k < o->m_members->capacity; ++k)
            if (o->m_members->entries[k].hash > 0) value(o->m_members->entries[k].value);
    for (uint32_t w = 0; w < o->m_weakRefCount; ++w) visit(o->m_weakRefs[w]);
    if (auto* array = dynamic_cast<GCArrayThing*>(o))
        for (int32_t i = 0; i < array->m_array->length; ++i) value(&array->m_array->items[i]);
    if (auto* container = dynamic_cast<GCObjectContainer*>(o))
        for (int32_t k = 0; k < container->m_set->Capacity(); ++k)
            if (container->m_set->At(k).hash > 0) visit(static_cast<VXObjectBase*>(container->m_set->At(k).key));
    if (auto* method = dynamic_cast<CScriptRef*>(o)) {
        value(&method->m_scope);
        value(&method->m_boundSelf);
        if (method->m_staticStruct) visit(method->m_staticStruct);
    }
}

// Objects reachable from the roots; children are followed only while `follow` allows them
// (roots are always expanded, as forced queue entries are).
inline std::unordered_set<VXObjectBase*> Reachable(const std::vector<VXObjectBase*>& roots,
                                                   const std::function<bool(VXObjectBase*)>& follow) {
    std::unordered_set<VXObjectBase*> seen;
    std::vector<VXObjectBase*> stack;
    for (VXObjectBase* r : roots)
        if (r && seen.insert(r).second) stack.push_back(r);
    while (!stack.empty()) {
        VXObjectBase* o = stack.back();
        stack.pop_back();
        ForEachChild(o, [&](VXObjectBase* child) {
            if (follow(child) && seen.insert(child).second) stack.push_back(child);
        });
    }
    return seen;
}

inline std::unordered_set<VXObjectBase*> ReachableFromGlobal() {
    return Reachable({GlobalObject}, [](VXObjectBase*) { return true; });
}

inline std::vector<VXObjectBase*> RememberedMembers(int32_t generation) {
    std::vector<VXObjectBase*> members;
    HashPtrSet* set = GC_Generation(generation)->remembered;
    for (int32_t k = 0; k < set->Capacity(); ++k)
        if (set->At(k).hash > 0) members.push_back(static_cast<VXObjectBase*>(set->At(k).key));
    return members;
}
