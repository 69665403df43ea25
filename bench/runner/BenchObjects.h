#pragma once
// Helpers shared by the collector benchmarks.
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"

// A new struct, referenced by nothing yet.
inline VXObjectBase* NewStruct() {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    RValue_NewStruct(&v);
    return v.obj;
}
