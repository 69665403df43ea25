#include "Files/Base/Instance_Class.h"

#include "Files/Code/Code_RValue.h"

CInstance::CInstance(int32_t id) : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), m_id(id) {
    m_className = "[[Instance]]";
    Register(OBJECT_KIND_INSTANCE);
}

void CInstance::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void CInstance::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}
