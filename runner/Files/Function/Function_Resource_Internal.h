#pragma once
// What the units of the "Resource.." group share: the registration row and each family's rows.
// The group registers the families in a fixed order; families not built yet add none.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

namespace resourcefn {

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count; // -1: any number of arguments
};

struct RowList {
    const Row* rows;
    int32_t count;
};

// Fonts (Function_Resource_Font).
RowList FontRows();

} // namespace resourcefn
