#pragma once
// What the units of the "3D.." group share: the row lists each unit hands to
// Graphics3D_RegisterBuiltins, in the shape of the "Graphic.." group's rows, and the one
// argument-count check of the built-ins whose callers may pass fewer arguments than they read.
#include <cstdint>

#include "Files/Function/Function_Graphics_Internal.h"

namespace gfx3dfn {

using graphicsfn::Row;
using graphicsfn::RowList;
using graphicsfn::Rows;

// False, after raising "<name>() - wrong number of arguments", when fewer than n were given.
bool HasArgs(int argc, int32_t n, const char* name);

// Matrices and the matrix stack (Function_Graphics3D_Matrix).
RowList MatrixRows();
RowList MatrixStackRows();
// Lights and the lighting switch (Function_Graphics3D_Lights).
RowList LightRows();

}  // namespace gfx3dfn
