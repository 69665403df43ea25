#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"

#include "host/gpu/Device.h"

host::gpu::Device* GR_D3D_Device = nullptr;
host::gpu::Context* GR_D3D_Context = nullptr;
int32_t g_DeviceGeneration = 0;
int32_t g_MultisampleCount = 0;

void GR_D3D_SetDevice(host::gpu::Device* device) {
    GR_D3D_Device = device;
    GR_D3D_Context = device ? device->immediateContext() : nullptr;
    ++g_DeviceGeneration;
}

uint32_t GR_D3D_FeatureLevel() { return GR_D3D_Device ? uint32_t(GR_D3D_Device->featureLevel()) : 0; }
