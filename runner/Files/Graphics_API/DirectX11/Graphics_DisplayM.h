#pragma once
// The device and its immediate context, and the generation that every device re-creation
// raises (GPU objects made for an older generation are stale and rebuilt on next use).
// Null while no device exists.
//
// Stand-in until the device-and-swap-chain code lands: nothing here creates the device;
// tests create one with host::gpu::createDevice and hand it over with GR_D3D_SetDevice.
#include <cstdint>

namespace host::gpu {
class Device;
class Context;
}

extern host::gpu::Device* GR_D3D_Device;
extern host::gpu::Context* GR_D3D_Context;
extern int32_t g_DeviceGeneration;
// Samples per pixel asked of colour and depth targets; 0 or 1 mean none.
extern int32_t g_MultisampleCount;

// Adopts a device (or none) as the current one, raising the generation; the caller keeps
// its reference for as long as the device is current.
void GR_D3D_SetDevice(host::gpu::Device* device);
// The current device's feature level as its number (0xB000 for 11_0), 0 without a device.
uint32_t GR_D3D_FeatureLevel();
