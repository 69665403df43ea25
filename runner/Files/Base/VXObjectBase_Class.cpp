#include "Files/Base/VXObjectBase_Class.h"

#include "Files/Base/GC_Main.h"
#include "Files/Base/GCObjects_Class.h"

VXObjectBase* GlobalObject = nullptr;

VXObjectBase::VXObjectBase(int32_t objectKind)
    : m_objectKind(objectKind), m_generation(GC_CurrentAllocGeneration()), m_slot(-1) {
    m_slot = GCObjectTable::Add(this);
}

VXObjectBase::~VXObjectBase() {
    if (m_slot >= 0) GCObjectTable::Remove(this);
}

// Accessor objects are made through member maps, which the object model brings; until then no
// object is one.
bool PropertyObject_GetParts(VXObjectBase*, PropertyParts*) { return false; }
