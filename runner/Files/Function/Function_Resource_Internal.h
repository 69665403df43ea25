#pragma once
// What the units of the "Resource.." group share: each family's rows, in the row shape of the
// graphics group. The group registers the families in a fixed order; families not built yet add
// none.
#include "Files/Function/Function_Graphics_Internal.h"

namespace resourcefn {

using graphicsfn::Row;
using graphicsfn::RowList;

// Fonts (Function_Resource_Font).
RowList FontRows();

} // namespace resourcefn
