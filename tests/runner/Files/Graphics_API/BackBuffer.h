#pragma once
// The swap chain's back buffer read back through a staging copy: B8G8R8A8 words (0xAARRGGBB),
// row after row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "host/gpu/Device.h"
#include "host/gpu/Display.h"

inline std::vector<uint32_t> ReadBackBuffer(uint32_t* width = nullptr, uint32_t* height = nullptr) {
    using namespace host::gpu;
    Ref<Texture2D> buffer;
    EXPECT_EQ(g_SwapChain->getBuffer(0, &buffer), kOk);
    TextureDesc d = buffer->desc();
    d.bind = 0;
    d.usage = Usage::Staging;
    d.cpuAccess = kCpuRead;
    Ref<Texture2D> staging;
    EXPECT_EQ(GR_D3D_Device->createTexture2D(d, nullptr, &staging), kOk);
    GR_D3D_Context->copyResource(staging.get(), buffer.get());
    MappedSubresource m;
    EXPECT_EQ(GR_D3D_Context->map(staging.get(), 0, MapKind::Read, 0, &m), kOk);
    std::vector<uint32_t> out(size_t(d.width) * d.height);
    for (uint32_t y = 0; y < d.height; ++y)
        std::memcpy(&out[size_t(y) * d.width], static_cast<uint8_t*>(m.data) + size_t(y) * m.rowPitch, d.width * 4);
    GR_D3D_Context->unmap(staging.get(), 0);
    if (width) *width = d.width;
    if (height) *height = d.height;
    return out;
}
