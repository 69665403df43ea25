#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Runner/Runner_ChunkReaders.h"

void InitFunctions_Shaders() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("vertex_format_begin", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    // The shader built-ins come first in this group, then the vertex formats.
    VertexFormat_RegisterBuiltins();
}
