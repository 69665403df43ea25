#include "Files/Particle/Particle_RunnerImages.h"

#include <cstring>

#include "Files/Graphics_API/DirectX11/TexturesM.h"

alignas(4) const uint8_t g_RunnerImageTable[] = {
#include "Particle_RunnerImageTable.inc"
};

namespace {

const uint8_t* g_Table = nullptr;
uint64_t g_TableBytes = 0;

int32_t ReadI32(const uint8_t* at) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

} // namespace

void RunnerImages_Init(const uint8_t* table) {
    g_Table = table;
    g_TableBytes = 0;
    if (!table) return;
    const int32_t count = ReadI32(table);
    for (int32_t i = 0; i < count; ++i) g_TableBytes += static_cast<uint32_t>(ReadI32(table + 4 + 8 * i));
}

int32_t RunnerImages_Count() { return g_Table ? ReadI32(g_Table) : 0; }

D3DTexture* RunnerImages_Decode(int32_t n) {
    TextureImageInfo info{};
    if (n < 0 || n >= RunnerImages_Count()) return D3DTexture_CreateFromImage(nullptr, 0, &info, false);
    const int32_t size = ReadI32(g_Table + 4 + 8 * n), offset = ReadI32(g_Table + 8 + 8 * n);
    return D3DTexture_CreateFromImage(g_Table + offset, size, &info, false);
}

bool RunnerImages_Contains(const void* pointer) {
    if (!g_Table) return false;
    const auto* p = static_cast<const uint8_t*>(pointer);
    return p >= g_Table && p < g_Table + g_TableBytes;
}
