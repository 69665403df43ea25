#pragma once
// Script classes of the sequence objects: each class has one shared prototype holding a
// "Property" accessor per row. The rows' getters and setters belong to the script-property
// code; until a class has them its rows are named with no accessor functions.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

struct SequenceClassInfo {
    NativeClassHolder* holder;
    const char* className;
    const char* prototypeName;
    const NativePropertyRow* rows;
    int32_t rowCount;
};

inline void Sequence_SetupClass(VXObjectBase* object, const SequenceClassInfo& info) {
    object->SetupNativeClass(info.holder, info.className, info.prototypeName, info.rows, info.rowCount);
}

#define KW_SEQUENCE_ROWS(rows) rows, static_cast<int32_t>(sizeof(rows) / sizeof((rows)[0]))
