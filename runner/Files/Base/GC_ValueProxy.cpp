#include "Files/Base/GC_ValueProxy.h"

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"

GCValueProxy::GCValueProxy(RValue* a, RValue* b, RValue* c) : VXObjectBase(0, VALUE_UNSET), m_values{a, b, c} {
    Register(OBJECT_KIND_CONTAINER);
    GC_AddToKeepAlive(this);
}

GCValueProxy::~GCValueProxy() {
    for (RValue*& v : m_values) v = nullptr;
}

bool GCValueProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (RValue* v : m_values)
        if (v) RValue_MarkRef(v, this);
    return true;
}

void GCValueProxy::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void GCValueProxy::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void GCValueProxy::DetachOwner() {
    for (RValue*& v : m_values) v = nullptr;
    GC_RemoveFromKeepAlive(this);
}
