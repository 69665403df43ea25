// The "3D.." group's registration and the argument-count check its units share.
#include "Files/Function/Function_Graphics3D.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics3D_Internal.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Runner/Runner_ChunkReaders.h"

namespace gfx3dfn {

bool HasArgs(int argc, int32_t n, const char* name) {
    if (argc >= n) return true;
    RaiseRuntimeError("%s() - wrong number of arguments", name);
    return false;
}

namespace {

void Register(RowList list) {
    for (int32_t i = 0; i < list.count; ++i) Function_Add(list.rows[i].name, list.rows[i].function, list.rows[i].count, false);
}

}  // namespace
}  // namespace gfx3dfn

void Graphics3D_RegisterBuiltins() {
    using namespace gfx3dfn;
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("matrix_get", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Register(MatrixRows());
    Register(FlushRows());
    g_DrawColour = 0xFFFFFFFFu;
    Register(MatrixStackRows());
    Register(RenderStateSetterRows());
    Register(SamplerSetterRows());
    Register(RenderStateGetterRows());
    Register(SamplerGetterRows());
    Register(StateStackRows());
    Register(SnapshotRows());
    Register(ScissorRows());
    Register(LightRows());
    Matrix_Identity(MatrixStack.entries[0]);
}

void InitFunctions_3D() { Graphics3D_RegisterBuiltins(); }
