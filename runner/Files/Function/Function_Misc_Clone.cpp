// Deep copies of values (variable_clone) and member copies between objects: shared sub-values
// are copied once, so the copy keeps the sharing and the cycles of the source, and methods
// bound to a copied struct are re-bound to its copy.
#include <unordered_map>
#include <unordered_set>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/MemberValuePool.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Misc_Internal.h"

namespace {

// Source value -> the copy made for it, for one clone call. Only arrays and objects go in, and
// both are keyed by identity (the array record or the object), which is what their value hash
// and comparison amount to.
using VisitedTable = std::unordered_map<const void*, RValue>;
VisitedTable CloneVisitedTable;

const void* VisitedKey(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_ARRAY: return v->arr;
    case VALUE_OBJECT: return v->obj;
    default: return nullptr;
    }
}

void RememberClone(const RValue* source, const RValue* copy) {
    RValue stored;
    stored.flags = 0;
    RValue_InitUndefined(&stored);
    RValue_Assign(&stored, copy);
    auto [it, inserted] = CloneVisitedTable.emplace(VisitedKey(source), stored);
    if (!inserted) RValue_Release(&stored);
    (void)it;
}

void EmptyVisitedTable() {
    for (auto& entry : CloneVisitedTable) RValue_Release(&entry.second);
    CloneVisitedTable.clear();
}

// One clone call's state: the visited table (any outer call's is set aside), the clone map and
// the fix-up set. All of it is emptied on every exit, a thrown script error included.
class CloneScope {
public:
    explicit CloneScope(int32_t depth) {
        m_outer.swap(CloneVisitedTable);
        CloneVisitedTable.reserve(static_cast<size_t>(depth > 0 ? depth : 0));
    }
    ~CloneScope() {
        EmptyVisitedTable();
        CloneVisitedTable.swap(m_outer);
    }
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

    HashPtrSet map{8};
    HashPtrSet fixed{8};

private:
    VisitedTable m_outer;
};

void CopyMethodFields(CScriptRef* copy, const CScriptRef* source) {
    copy->m_scriptRecord = source->m_scriptRecord;
    copy->m_nativeFunction = source->m_nativeFunction;
    copy->m_compiledFunction = source->m_compiledFunction;
    RValue_Assign(&copy->m_scope, &source->m_scope);
    RValue_Assign(&copy->m_boundSelf, &source->m_boundSelf);
    copy->m_staticStruct = source->m_staticStruct;
    copy->m_callHandler = source->m_callHandler;
    copy->m_constructHandler = source->m_constructHandler;
    copy->m_functionName = source->m_functionName;
    copy->m_extensionIndex = source->m_extensionIndex;
    copy->m_flags = source->m_flags;
    if (RValue_Kind(&copy->m_boundSelf) == VALUE_OBJECT && copy->m_boundSelf.obj)
        GC_WriteBarrier(copy, copy->m_boundSelf.obj);
    if (copy->m_staticStruct) GC_WriteBarrier(copy, copy->m_staticStruct);
}

void CloneArray(RValue* out, CInstance* self, CInstance* other, const RValue* source, int32_t depth, HashPtrSet* map) {
    RValueArray* from = source->arr;
    RValueArray* record = RValue_MakeNewArray(out);
    if (!record) return;
    record->ownerToken = CowOwnerToken;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    RememberClone(source, out);
    map->Insert(from->owner, record->owner);
    // From the end, so that the first write gives the copy its whole length at once.
    for (int32_t i = from->length - 1; i >= 0; --i) {
        ScopedValue element;
        CloneValue(&element.v, self, other, &from->items[i], depth - 1, map);
        RValueArray_GrowForIndex(out, &element.v, self, i);
    }
}

void CloneObject(RValue* out, CInstance* self, CInstance* other, const RValue* source, int32_t depth, HashPtrSet* map) {
    VXObjectBase* from = source->obj;
    if (!from) {
        RaiseRuntimeError("variable_clone(): Trying to clone variable of object type but object pointer is null");
        return;
    }
    VXObjectBase* copy = nullptr;
    switch (from->m_objectKind) {
    case OBJECT_KIND_STRUCT:
        RValue_NewStruct(out);
        InitStructObject(out);
        copy = out->obj;
        break;
    case OBJECT_KIND_METHOD: {
        RValue_NewMethodObject(out);
        copy = out->obj;
        CopyMethodFields(static_cast<CScriptRef*>(copy), static_cast<const CScriptRef*>(from));
        break;
    }
    case OBJECT_KIND_PROTOTYPE:
        RaiseRuntimeError("variable_clone(): Unable to clone a static structure");
        RValue_AssignUndefined(out);
        return;
    default:
        g_DebugConsole.Output(
            "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
        RValue_Assign(out, source);
        return;
    }
    copy->m_className = from->m_className;
    copy->m_prototype = from->m_prototype;
    if (copy->m_prototype) GC_WriteBarrier(copy, copy->m_prototype);
    RememberClone(source, out);
    map->Insert(from, copy);
    // The copy is held by `out` only; keep it reachable as the container of its members.
    for (int32_t k = 0; from->m_members && k < from->m_members->capacity; ++k) {
        const MemberMapEntry& e = from->m_members->entries[k];
        if (e.hash <= 0 || RValue_Kind(e.value) == VALUE_UNSET) continue;
        int32_t slot = e.key;
        ScopedValue member;
        CloneValue(&member.v, self, other, e.value, depth - 1, map);
        Variable_SetOnObject(copy, slot, ARRAY_INDEX_NONE, &member.v);
    }
}

// Whether the value is an object holding a method.
CScriptRef* MethodOf(const RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || !v->obj->IsMethod()) return nullptr;
    return static_cast<CScriptRef*>(v->obj);
}

// The clone map read both ways, built once per rebinding pass.
struct CloneIndex {
    std::unordered_map<const void*, VXObjectBase*> copyOf;
    std::unordered_set<const void*> made;

    explicit CloneIndex(const HashPtrSet& map) {
        for (int32_t i = 0; i < map.Capacity(); ++i) {
            const HashPtrSet::Entry& e = map.At(i);
            if (e.hash <= 0) continue;
            copyOf.emplace(e.key, static_cast<VXObjectBase*>(e.value));
            made.insert(e.value);
        }
    }
    bool Contains(const void* copy) const { return made.count(copy) != 0; }
};

void FixupElement(RValue* element, int32_t depth, HashPtrSet* fixed, const CloneIndex& copies);

void Fixup(RValue* value, int32_t depth, HashPtrSet* fixed, const CloneIndex& copies) {
    if (depth <= 0) return;
    if (RValue_Kind(value) == VALUE_ARRAY) {
        if (!value->arr) {
            RaiseRuntimeError("Fixup_Scriptrefs: NULL array pointer");
            return;
        }
        GCArrayThing* holder = value->arr->owner;
        // Only what the clone made is changed: shared sub-values belong to the source.
        if (fixed->Contains(holder) || !copies.Contains(holder)) return;
        fixed->Insert(holder, holder);
        for (int32_t i = value->arr->length - 1; i >= 0; --i) FixupElement(&value->arr->items[i], depth, fixed, copies);
    } else if (RValue_Kind(value) == VALUE_OBJECT) {
        VXObjectBase* object = value->obj;
        if (!object) {
            RaiseRuntimeError("Fixup_Scriptrefs: NULL object pointer");
            return;
        }
        if (fixed->Contains(object) || !copies.Contains(object)) return;
        fixed->Insert(object, object);
        for (int32_t k = 0; object->m_members && k < object->m_members->capacity; ++k) {
            const MemberMapEntry& e = object->m_members->entries[k];
            if (e.hash > 0) FixupElement(e.value, depth, fixed, copies);
        }
    }
}

void FixupElement(RValue* element, int32_t depth, HashPtrSet* fixed, const CloneIndex& copies) {
    CScriptRef* method = MethodOf(element);
    if (!method) {
        Fixup(element, depth - 1, fixed, copies);
        return;
    }
    if (!copies.Contains(method)) return;
    fixed->Insert(method, method);
    RValue* bound = &method->m_boundSelf;
    if (RValue_Kind(bound) != VALUE_OBJECT || !bound->obj) return;
    auto found = copies.copyOf.find(bound->obj);
    if (found != copies.copyOf.end()) bound->obj = found->second;
    GC_WriteBarrier(method, bound->obj);
}

}  // namespace

void CloneValue(RValue* out, CInstance* self, CInstance* other, const RValue* source, int32_t depth, HashPtrSet* map) {
    if (!source) return;
    if (const void* key = VisitedKey(source)) {
        auto found = CloneVisitedTable.find(key);
        if (found != CloneVisitedTable.end()) {
            RValue_Assign(out, &found->second);
            return;
        }
    }
    if (depth < 0) {
        RValue_Assign(out, source);
        return;
    }
    switch (RValue_Kind(source)) {
    case VALUE_UNSET: RaiseRuntimeError("variable_clone :: argument is unset"); return;
    case VALUE_ARRAY:
        if (source->arr) CloneArray(out, self, other, source, depth, map);
        else RValue_Assign(out, source);
        return;
    case VALUE_OBJECT: CloneObject(out, self, other, source, depth, map); return;
    default: RValue_Assign(out, source); return;
    }
}

void Fixup_Scriptrefs(RValue* value, int32_t depth, HashPtrSet* map, HashPtrSet* fixed) {
    if (depth <= 0) return;
    CloneIndex copies(*map);
    Fixup(value, depth, fixed, copies);
}

void CopyObjectMembers(VXObjectBase* target, VXObjectBase* source, int32_t depth, MemberCellAllocator allocate) {
    if (!target || !source) return;
    CloneScope scope(depth);
    scope.map.Insert(source, target);
    auto* self = reinterpret_cast<CInstance*>(target);
    auto* other = reinterpret_cast<CInstance*>(source);
    const bool instance = target->m_objectKind == OBJECT_KIND_INSTANCE;
    for (int32_t k = 0; source->m_members && k < source->m_members->capacity; ++k) {
        const MemberMapEntry& e = source->m_members->entries[k];
        if (e.hash <= 0 || RValue_Kind(e.value) == VALUE_UNSET) continue;
        const int32_t slot = e.key;
        const uint32_t attributes = e.value->flags;
        ScopedValue copy;
        CloneValue(&copy.v, self, other, e.value, depth, &scope.map);
        if (instance && slot > 0 && slot < FirstGlobalBuiltinVariable) {
            Variable_SetOnObject(target, slot, ARRAY_INDEX_NONE, &copy.v);
            continue;
        }
        if (!target->m_members) target->m_members = MemberMap::Create();
        if (RValue* old = target->m_members->Remove(slot)) {
            RValue_Release(old);
            RValue_InitUndefined(old);
            MemberValuePool_Free(old, nullptr);
        }
        RValue* cell = allocate();
        *cell = copy.v;  // the reference moves into the cell
        cell->flags = attributes;
        RValue_InitUndefined(&copy.v);
        target->m_members->Insert(slot, cell);
        if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj) GC_WriteBarrier(target, cell->obj);
        else if (RValue_Kind(cell) == VALUE_ARRAY && cell->arr) GC_WriteBarrier(target, cell->arr->owner);
    }
    EmptyVisitedTable();
    RValue whole;
    whole.flags = 0;
    RValue_InitObject(&whole, target);
    Fixup_Scriptrefs(&whole, depth, &scope.map, &scope.fixed);
}

int32_t Clone_VisitedCount() { return static_cast<int32_t>(CloneVisitedTable.size()); }

namespace miscfn {

KW_BUILTIN(F_variable_clone) {
    if (argc < 1) return;
    int32_t depth = 128;
    if (argc > 1) {
        depth = Arg_GetInt32(args, 1);
        if (depth < 0) depth = 0;
    }
    CloneScope scope(depth);
    CloneValue(&result, self, other, &args[0], depth, &scope.map);
    EmptyVisitedTable();
    Fixup_Scriptrefs(&result, depth, &scope.map, &scope.fixed);
}

}  // namespace miscfn
