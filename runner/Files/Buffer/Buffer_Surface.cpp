#include "Files/Buffer/Buffer_Surface.h"

// Stand-ins until surface pixel access and the vertex buffers exist: no surface's pixels can be
// read or written and no id names a vertex buffer, so the buffer's copies from and to them do
// nothing. The drawing side's own definitions take their place.
__attribute__((weak)) bool BufferSurface_GetLayout(int32_t, bool, int32_t*, int32_t*) {
    return false;
}
__attribute__((weak)) uint8_t* BufferSurface_ReadPixels(int32_t, bool) {
    return nullptr;
}
__attribute__((weak)) bool BufferSurface_WritePixels(int32_t, bool, const uint8_t*) {
    return false;
}
__attribute__((weak)) bool VertexBuffer_GetView(int32_t, VertexBufferView*) {
    return false;
}
