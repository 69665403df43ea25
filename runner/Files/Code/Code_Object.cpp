#include "Files/Code/Code_Object.h"

#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"

VXObjectBase* RootStructPrototype = nullptr;
VXObjectBase* ObjectStructPrototype = nullptr;
VXObjectBase* FunctionPrototype = nullptr;

namespace {

VXObjectBase* g_MethodPrototype = nullptr;

// Shared prototypes live for the whole run: they are made in the oldest generation and
// remembered there, so no collection takes them while the runtime points at them.
VXObjectBase* MakeSharedPrototype(const char* className) {
    int32_t allocGeneration = GC_CurrentAllocGeneration();
    GC_SetCurrentAllocGeneration(4);
    VXObjectBase* prototype = VXObjectBase_Create(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    GC_SetCurrentAllocGeneration(allocGeneration);
    prototype->m_className = className;
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_getOwnProperty = DefaultGetOwnProperty;
    if (GCEnabled) GC_Generation(4)->Remember(prototype);
    GC_AddToKeepAlive(prototype);
    return prototype;
}

void InstallDefaultHooks(VXObjectBase* object) {
    object->m_getOwnProperty = DefaultGetOwnProperty;
    object->m_deleteProperty = DefaultDeleteProperty;
    object->m_defineOwnProperty = DefaultDefineOwnProperty;
}

void SetPrototype(VXObjectBase* object, VXObjectBase* prototype) {
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);
}

void MakePlainStructConstructor(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_NewPlainStruct(&result); }

void Forget(VXObjectBase*& shared) {
    if (shared) GC_RemoveFromRememberedSets(shared);
    shared = nullptr;
}

} // namespace

VXObjectBase* StructPrototype_Create() {
    VXObjectBase* prototype = MakeSharedPrototype("struct");
    InstallDefaultHooks(prototype);
    return prototype;
}

VXObjectBase* GetRootStructPrototype() {
    if (!RootStructPrototype) RootStructPrototype = StructPrototype_Create();
    return RootStructPrototype;
}

VXObjectBase* GetMethodPrototype() {
    if (!g_MethodPrototype) g_MethodPrototype = MakeSharedPrototype("[[Method]]");
    return g_MethodPrototype;
}

void RValue_NewStruct(RValue* v) {
    RValue_AssignObject(v, VXObjectBase_Create(InstanceCapacityHint, VALUE_UNSET, OBJECT_KIND_STRUCT));
}

void RValue_NewMethodObject(RValue* v) { RValue_AssignObject(v, new CScriptRef(InstanceCapacityHint, VALUE_UNSET)); }

void RValue_NewPlainStruct(RValue* out) {
    VXObjectBase* prototype = GetRootStructPrototype();
    RValue_NewStruct(out);
    VXObjectBase* object = out->obj;
    object->m_className = "struct";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(object);
    SetPrototype(object, prototype);
}

void InitStructObject(RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj) return;
    if (!ObjectStructPrototype) ObjectStructPrototype = MakeSharedPrototype("___struct___");
    VXObjectBase* object = v->obj;
    object->m_className = "Object";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(object);
    SetPrototype(object, ObjectStructPrototype);
}

CScriptRef* NativeFunctionObject_Create(BuiltinFunction entry, int32_t length, bool constructor) {
    auto* method = new CScriptRef(InstanceCapacityHint, VALUE_UNSET);
    method->m_className = "Function";
    method->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(method);
    if (FunctionPrototype) SetPrototype(method, FunctionPrototype);
    method->m_nativeFunction = entry;
    if (constructor) method->m_constructHandler = MakePlainStructConstructor;
    method->AddNamedReal("length", static_cast<double>(length), 0);
    return method;
}

void VXObjectBase_SetClassName(VXObjectBase* object, const char* name) {
    if (!object || (object->m_flags & OBJECT_FLAG_CLASS_NAMED)) return;
    object->m_className = name;
    object->m_flags |= OBJECT_FLAG_CLASS_NAMED;
}

// The plain property hooks: own members by name, refusals for objects that do not accept
// members. The full property rules (attributes, accessor pairs) come with the object model.
void DefaultGetOwnProperty(VXObjectBase* object, RValue* out, const char* name) {
    out->flags = 0;
    RValue_InitUnset(out);
    if (!object || !object->m_members || !name) return;
    if (RValue* member = object->FindOwnMember(Variable_SlotForName(name))) *out = *member;
}

void DefaultDeleteProperty(VXObjectBase* object, RValue* out, const char* name, bool) {
    out->flags = 0;
    RValue_InitBool(out, 1);
    int32_t slot = Variable_LookupSlot(name);
    if (!object || slot < 0) return;
    RValue* member = object->FindOwnMember(slot);
    if (!member || RValue_Kind(member) == VALUE_UNSET) return;
    if (!(member->flags & MEMBER_CONFIGURABLE)) {
        RValue_InitBool(out, 0);
        return;
    }
    RValue_Release(member);
    RValue_InitUnset(member);
}

int32_t DefaultDefineOwnProperty(VXObjectBase* object, const char* name, RValue* descriptor, bool throwOnRefusal) {
    if (!object || !name || !descriptor) return throwOnRefusal ? 2 : 0;
    int32_t slot = Variable_SlotForName(name);
    RValue* current = object->FindOwnMember(slot);
    bool absent = !current || RValue_Kind(current) == VALUE_UNSET || RValue_Kind(current) == VALUE_UNDEFINED;
    if (absent && !object->IsExtensible()) return throwOnRefusal ? 2 : 0;
    GCContainerScope scope(object);
    RValue* member = object->GetOrAddOwnMember(slot);
    RValue snapshot = *descriptor;
    RValue_Release(member);
    RValue_Copy(member, &snapshot);
    member->flags = descriptor->flags;
    return 1;
}

void ObjectModel_Forget() {
    Forget(RootStructPrototype);
    Forget(ObjectStructPrototype);
    Forget(FunctionPrototype);
    Forget(g_MethodPrototype);
}
