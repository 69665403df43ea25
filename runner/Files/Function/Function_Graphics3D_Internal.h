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
// False, after raising "<name>() - shouldn't take any arguments", when any was given.
bool NoArgs(int argc, const char* name);

// Render states of the render-state manager; float states hold the bits of a float.
uint32_t State(int32_t index);
void SetState(int32_t index, uint32_t value);
uint32_t FloatBits(float f);
float BitsFloat(uint32_t bits);

// Matrices and the matrix stack (Function_Graphics3D_Matrix).
RowList MatrixRows();
RowList MatrixStackRows();
// Render states, scissor, state stack and flushes (Function_Graphics3D_State).
RowList FlushRows();
RowList RenderStateSetterRows();
RowList RenderStateGetterRows();
RowList StateStackRows();
RowList ScissorRows();
// Sampler states and the state snapshots (Function_Graphics3D_Sampler).
RowList SamplerSetterRows();
RowList SamplerGetterRows();
RowList SnapshotRows();
// Lights and the lighting switch (Function_Graphics3D_Lights).
RowList LightRows();

}  // namespace gfx3dfn
