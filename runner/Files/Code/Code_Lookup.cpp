#include "Files/Code/Code_Lookup.h"

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"

InstanceIdMap g_InstanceMap;

void InstanceIdMap::Add(CInstance* instance) {
    if (!instance) return;
    InstanceMapNode*& head = buckets[instance->id & mask];
    for (InstanceMapNode* n = head; n; n = n->next)
        if (n->key == instance->id) {
            n->value = instance;
            return;
        }
    head = new InstanceMapNode{head, instance->id, instance};
    ++count;
}

void InstanceIdMap::Remove(int32_t id, CInstance* instance) {
    for (InstanceMapNode** link = &buckets[id & mask]; *link; link = &(*link)->next) {
        InstanceMapNode* n = *link;
        if (n->key != id || (instance && n->value != instance)) continue;
        *link = n->next;
        delete n;
        --count;
        return;
    }
}

CInstance* InstanceIdMap::Find(int32_t id) const {
    for (const InstanceMapNode* n = buckets[id & mask]; n; n = n->next)
        if (n->key == id) return n->value;
    return nullptr;
}

void InstanceIdMap::Clear() {
    for (InstanceMapNode*& head : buckets) {
        while (InstanceMapNode* n = head) {
            head = n->next;
            delete n;
        }
    }
    count = 0;
}

CInstance* Instance_FindById(int32_t id) { return id < 0 ? nullptr : g_InstanceMap.Find(id); }

bool RValue_IsFunctionRef(const RValue* v) {
    if (v->kind == VALUE_OBJECT) return v->obj && v->obj->m_objectKind == OBJECT_KIND_METHOD;
    uint32_t kind = RValue_Kind(v);
    bool scriptRef = kind == VALUE_REF && Ref_Tag(v->v64) == REFTAG_SCRIPT;
    if (!scriptRef && (kind > 13 || !((0x2481u >> kind) & 1u))) return false;
    int32_t n = RValue_ToInt32(v);
    if (n >= 0 && n < g_BuiltinFunctionCount) return true;
    if (n >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(n)) return true;
    if (n >= FUNCTION_ID_EXTENSION_BASE + 1 && Extension_GetFunctionName(n - FUNCTION_ID_EXTENSION_BASE)) return true;
    return false;
}

int32_t RValueArray_Compare(const RValueArray* a, const RValueArray* b) {
    // An identical pair is equal: arrays that hold themselves do not recurse without end.
    if (a == b) return 0;
    if (!a || !b) return 1;
    if (a->length != b->length) return 1;
    for (int32_t i = 0; i < a->length; ++i) {
        const RValue* x = &a->items[i];
        const RValue* y = &b->items[i];
        int32_t c;
        if (x->kind == VALUE_ARRAY && y->kind == VALUE_ARRAY && x->arr && y->arr) c = RValueArray_Compare(x->arr, y->arr);
        else c = RValue_Compare(x, y, MathEpsilon, false);
        if (c != 0) return c;
    }
    return 0;
}
