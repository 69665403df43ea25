#include "Files/DebugOverlay/DbgRef.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Files/DebugOverlay/DebugOverlay_Value.h"

DbgRefTable g_DbgRefs = {nullptr, 0, 0};

namespace {

char* CopyText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string WithIndex(const char* name, int32_t index) {
    std::string text = name ? name : "";
    if (index >= 0) {
        text += '@';
        text += std::to_string(index);
    }
    return text;
}

int32_t Add(DbgRefNode* node) {
    DbgRefTable& t = g_DbgRefs;
    if (t.count == t.capacity) {
        int32_t capacity = std::max(t.count, 10) * 3 / 2;
        auto** grown = new DbgRefNode*[size_t(capacity)]();
        if (t.count) std::memcpy(grown, t.items, sizeof(DbgRefNode*) * size_t(t.count));
        delete[] t.items;
        t.items = grown;
        t.capacity = capacity;
    }
    t.items[t.count] = node;
    return t.count++;
}

// A weak reference to the object that lives as long as the node; it keeps nothing alive.
CWeakRef* WeakTo(VXObjectBase* object) {
    auto* weak = new CWeakRef();
    weak->DetachFromTarget(object);
    weak->m_target = object;
    object->AddWeakRef(weak);
    GC_AddToKeepAlive(weak);
    return weak;
}

DbgRefNode* NewNode(DbgRefNode* base, DbgRefNode* indexRef, VXObjectBase* object, int32_t variable, int32_t index,
                    const std::string& name) {
    return new DbgRefNode{base, indexRef, object ? WeakTo(object) : nullptr, variable, index, CopyText(name)};
}

// Errors raised while a place is evaluated (a missing element, say) make the read fail instead
// of ending the frame that draws the control.
struct QuietErrors {
    bool suppressed = ErrorSuppressed, occurred = ErrorOccurred;
    QuietErrors() {
        ErrorSuppressed = true;
        ErrorOccurred = false;
    }
    ~QuietErrors() {
        ErrorSuppressed = suppressed;
        ErrorOccurred = occurred;
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    bool Failed() const { return ErrorOccurred; }
};

bool InArray(const RValue* v, int32_t index) {
    return RValue_Kind(v) == VALUE_ARRAY && v->arr && (index == ARRAY_INDEX_NONE || (index >= 0 && index < v->arr->length));
}

bool Get(const DbgRefNode* node, RValue* out);

// The element index of a root or joined reference: its own, or its index reference's value.
bool IndexOf(const DbgRefNode* node, int32_t* index) {
    *index = node->index;
    if (!node->indexRef) return true;
    OverlayValue v;
    if (!Get(node->indexRef, &v.v)) return false;
    *index = RValue_ToInt32(&v.v);
    return true;
}

bool Get(const DbgRefNode* node, RValue* out) {
    int32_t index;
    if (!node->base) {
        if (!node->weakTarget || !node->weakTarget->m_target) return false;
        if (!IndexOf(node, &index)) return false;
        return Variable_GetOnObject(node->weakTarget->m_target, node->variable, index, out);
    }
    OverlayValue base;
    if (!Get(node->base, &base.v)) return false;
    if (node->indexRef) {
        if (RValue_Kind(&base.v) != VALUE_ARRAY || !IndexOf(node, &index) || !InArray(&base.v, index)) return false;
        return RValue_ReadIndexed(out, &base.v, nullptr, index, false, false);
    }
    if (RValue_Kind(&base.v) == VALUE_ARRAY) {
        if (!InArray(&base.v, node->index)) return false;
        return RValue_ReadIndexed(out, &base.v, nullptr, node->index, false, false);
    }
    if (RValue_Kind(&base.v) == VALUE_OBJECT && base.v.obj)
        return Variable_GetOnObject(base.v.obj, node->variable, node->index, out);
    return false;
}

bool Set(const DbgRefNode* node, const RValue* value) {
    int32_t index;
    if (!node->base) {
        if (!node->weakTarget || !node->weakTarget->m_target || !IndexOf(node, &index)) return false;
        return Variable_SetOnObject(node->weakTarget->m_target, node->variable, index, value);
    }
    OverlayValue base;
    if (!Get(node->base, &base.v)) return false;
    if (node->indexRef) {
        if (RValue_Kind(&base.v) != VALUE_ARRAY || !IndexOf(node, &index)) return false;
        RValue_WriteIndexed(&base.v, value, nullptr, index);
        return true;
    }
    if (RValue_Kind(&base.v) == VALUE_ARRAY) {
        RValue_WriteIndexed(&base.v, value, nullptr, node->index);
        return true;
    }
    if (RValue_Kind(&base.v) == VALUE_OBJECT && base.v.obj)
        return Variable_SetOnObject(base.v.obj, node->variable, node->index, value);
    return false;
}

}  // namespace

int32_t DbgRef_Create(const char* name, VXObjectBase* object, int32_t slot, int32_t index) {
    return Add(NewNode(nullptr, nullptr, object, slot, index, WithIndex(name, index)));
}

int32_t DbgRef_CreateIndexedBy(const char* name, VXObjectBase* object, int32_t slot, int32_t indexRef) {
    DbgRefNode* by = DbgRef_Node(indexRef);
    if (!by) return -1;
    return Add(NewNode(nullptr, by, object, slot, ARRAY_INDEX_NONE, std::string(name ? name : "") + "@" + by->name));
}

int32_t DbgRef_Join(int32_t a, int32_t b) {
    DbgRefNode *base = DbgRef_Node(a), *by = DbgRef_Node(b);
    if (!base || !by) return -1;
    return Add(NewNode(base, by, nullptr, -1, ARRAY_INDEX_NONE, std::string(base->name) + "@" + by->name));
}

int32_t DbgRef_Index(int32_t a, int32_t index) {
    DbgRefNode* base = DbgRef_Node(a);
    if (!base) return -1;
    return Add(NewNode(base, nullptr, nullptr, -1, index, WithIndex(base->name, index)));
}

int32_t DbgRef_Member(int32_t a, int32_t slot, int32_t index) {
    DbgRefNode* base = DbgRef_Node(a);
    if (!base) return -1;
    return Add(NewNode(base, nullptr, nullptr, slot, index, WithIndex(base->name, index)));
}

DbgRefNode* DbgRef_Node(int32_t index) { return index >= 0 && index < g_DbgRefs.count ? g_DbgRefs.items[index] : nullptr; }

int32_t DbgRef_Count() { return g_DbgRefs.count; }

bool DbgRef_Get(const DbgRefNode* node, RValue* out) {
    RValue_Release(out);
    RValue_InitUndefined(out);
    if (!node) return false;
    QuietErrors quiet;
    bool ok = Get(node, out) && !quiet.Failed();
    if (!ok) {
        RValue_Release(out);
        RValue_InitUndefined(out);
    }
    return ok;
}

bool DbgRef_Set(const DbgRefNode* node, const RValue* value) {
    if (!node) return false;
    QuietErrors quiet;
    return Set(node, value) && !quiet.Failed();
}
