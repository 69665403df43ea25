#pragma once
// Gamepad slots 4..11 through DirectInput (the host's DirectInput shape): the pads that XInput
// does not serve, filtered, given the GUID the mapping database knows them by, read once per
// step into pooled devices and followed across device changes. Unused with -nodirectinput.
// Main thread only.
#include <cstdint>

#include "host/pad/Pad.h"

class GamepadDevice;

constexpr int32_t kDInputPoolSize = 8;
constexpr int32_t kDInputMaxObjects = 256;

struct DInputObject {
    uint32_t offset;
    uint32_t kind;  // 0 button, 1 axis, 2 hat
    uint8_t index;
};

struct DInputDevice {
    DInputDevice* next = nullptr;
    host::pad::Guid instanceGuid;
    host::pad::Guid mappingGuid;
    host::pad::Device* device = nullptr;
    host::pad::DeviceCapabilities capabilities;
    host::pad::JoyState2 state{};
    char* instanceName = nullptr;
    char* productName = nullptr;
    GamepadDevice* pad = nullptr;
    int32_t buttonCount = 0, hatCount = 0, axisCount = 0;
    DInputObject objects[kDInputMaxObjects];
    int32_t objectCount = 0;
    int32_t slidersSeen = 0;  // while enumerating objects
};

struct KnownController {
    uint32_t vendorProduct;  // (vendor << 16) | product
    int32_t type;
    const char* name;
};
extern const KnownController KnownControllerTable[];
extern const int32_t KnownControllerCount;
// The table's type for a vendor and product, or -1 when it has no row.
int32_t KnownController_Type(uint16_t vendor, uint16_t product);

// The pool of eight devices (window creation); pool device i becomes slot 4 + i.
void Gamepad_CreateDInputSlots();
GamepadDevice* DInput_PoolDevice(int32_t i);
// Destroys the pool's devices (shutdown: they are the slot table's 4..11).
void DInput_DestroyPool();

int32_t DInput_Init();
void DInput_EnumDeviceCallback(const host::pad::DeviceInstance& instance, DInputDevice** list);
bool DInput_OpenDevice(DInputDevice* record);
bool DInput_EnumObjectCallback(const host::pad::DeviceObject& object, void* record);
void DInput_AssignSlots();
void DInput_ReadDevices();
void DInput_PollDevices();
void DInput_Release();
// The device list, newest first (tests and the debug overlay).
DInputDevice* DInput_Devices();
