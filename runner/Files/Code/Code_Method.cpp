#include "Files/Code/Code_Method.h"

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Platform/MemoryManager.h"

namespace {

CScriptRef* MethodOf(const RValue* v) {
    if (!v || RValue_Kind(v) != VALUE_OBJECT || !v->obj || v->obj->m_objectKind != OBJECT_KIND_METHOD) return nullptr;
    // Only real method objects carry the call fields.
    return dynamic_cast<CScriptRef*>(v->obj);
}

CInstance* BoundSelf(const CScriptRef* method) {
    if (RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT || !method->m_boundSelf.obj) return nullptr;
    return reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
}

} // namespace

int32_t Method_Call(CInstance* self, CInstance* other, RValue* result, const RValue* method, int32_t argc,
                    RValue* args) {
    CScriptRef* m = MethodOf(method);
    if (!m) return 1;
    if (CInstance* bound = BoundSelf(m)) return Method_Invoke(bound, self, result, m, argc, args);
    return Method_Invoke(self, other, result, m, argc, args);
}

int32_t Method_CallWithSelf(CInstance* self, RValue* result, const RValue* method, int32_t argc, RValue* args) {
    return Method_Call(self, self, result, method, argc, args);
}

// Bytecode methods and extension functions join when the interpreter and extensions exist.
int32_t Method_Invoke(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                      RValue* args) {
    if (method->m_nativeFunction) {
        GCContainerScope scope(reinterpret_cast<VXObjectBase*>(self));
        method->m_nativeFunction(*result, self, other, argc, args);
    } else if (method->m_compiledFunction) {
        GCContainerScope scope(reinterpret_cast<VXObjectBase*>(self));
        RValue* inlinePointers[8];
        RValue** pointers = argc <= 8 ? inlinePointers
                                      : static_cast<RValue**>(MemoryManager_Alloc(sizeof(RValue*) * argc,
                                                                                  "Files/Code/Code_Method", __LINE__, false));
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        struct FreePointers {
            RValue** p;
            RValue** inl;
            ~FreePointers() {
                if (p != inl) MemoryManager_Free(p);
            }
        } freer{pointers, inlinePointers};
        method->m_compiledFunction(self, other, *result, argc, pointers);
    }
    return 0;
}
