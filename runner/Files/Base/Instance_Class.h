#pragma once
// An instance of an object. What the value layer needs of it: it is a collected object of
// object kind 1 with an id, which conversions to numbers give.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

class CInstance : public VXObjectBase {
public:
    explicit CInstance(int32_t id) : VXObjectBase(OBJECT_KIND_INSTANCE), m_id(id) {}
    int32_t m_id;
};
