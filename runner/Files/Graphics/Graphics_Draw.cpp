#include "Files/Graphics/Graphics_Draw.h"

#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"

namespace {
struct Vertex {
    float x, y, z;
    uint32_t colour;
};
} // namespace

__attribute__((weak)) void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2,
                                                uint32_t c3, uint32_t c4, bool outline) {
    float z = g_GR_Depth;
    c1 |= 0xFF000000u, c2 |= 0xFF000000u, c3 |= 0xFF000000u, c4 |= 0xFF000000u;
    if (outline) {
        auto* v = static_cast<Vertex*>(GR_Batch_Reserve(PrimType_LineStrip, nullptr, 16, 5));
        if (!v) return;
        v[0] = {x1, y1, z, c1}, v[1] = {x2, y1, z, c2}, v[2] = {x2, y2, z, c3}, v[3] = {x1, y2, z, c4};
        v[4] = v[0];
        return;
    }
    auto* v = static_cast<Vertex*>(GR_Batch_Reserve(PrimType_TriangleList, nullptr, 16, 6));
    if (!v) return;
    v[0] = {x1, y1, z, c1}, v[1] = {x2, y1, z, c2}, v[2] = {x2, y2, z, c3};
    v[3] = {x2, y2, z, c3}, v[4] = {x1, y2, z, c4}, v[5] = {x1, y1, z, c1};
}
