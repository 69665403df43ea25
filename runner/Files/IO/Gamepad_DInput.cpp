#include "Files/IO/Gamepad_DInput.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

namespace hp = host::pad;

const KnownController KnownControllerTable[] = {
    {0x045E028Eu, 31, "Xbox 360 Controller"},
    {0x045E02D1u, 32, "Xbox One Controller"},
    {0x0E6F0113u, 31, "PDP Xbox 360 Afterglow"},
    {0x28DE1101u, 2, nullptr},
};
const int32_t KnownControllerCount = int32_t(sizeof KnownControllerTable / sizeof KnownControllerTable[0]);

int32_t KnownController_Type(uint16_t vendor, uint16_t product) {
    uint32_t key = uint32_t(vendor) << 16 | product;
    for (const KnownController& row : KnownControllerTable)
        if (row.vendorProduct == key) return row.type;
    return -1;
}

namespace {

constexpr uint32_t kKindButton = 0, kKindAxis = 1, kKindHat = 2;
constexpr int32_t kRangeMin = -1000, kRangeMax = 1000;

bool g_DInputCreated = false;
DInputDevice* g_Devices = nullptr;
// Plain arrays: the devices live until shutdown, also past the end of static storage.
GamepadDevice* g_Pool[kDInputPoolSize] = {};
int32_t g_PoolCount = 0;
GamepadDevice* g_FreePool[kDInputPoolSize] = {};  // a stack: the top is taken first
int32_t g_FreeCount = 0;

// Every pooled device free, pool device 0 on top.
void FreeWholePool() {
    g_FreeCount = g_PoolCount;
    for (int32_t i = 0; i < g_PoolCount; ++i) g_FreePool[i] = g_Pool[g_PoolCount - 1 - i];
}

bool IsXInputFamilyType(int32_t type) { return type == 31 || type == 32; }

// One family test for both sides: the table's row when it has one, else SDL's answer. A pad is
// then either an XInput pad or a DirectInput one, never both.
bool FamilyTest(uint16_t vendor, uint16_t product, int32_t sdlType) {
    int32_t type = KnownController_Type(vendor, product);
    return IsXInputFamilyType(type >= 0 ? type : sdlType);
}

bool MainWindowInFront() { return g_MainWindow && g_MainWindow->HasFocus(); }

char* Duplicate(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void FreeRecord(DInputDevice* record) {
    if (record->device) {
        record->device->Unacquire();
        record->device->Release();
    }
    delete[] record->instanceName;
    delete[] record->productName;
    delete record;
}

GamepadDevice* TakePooled() { return g_FreeCount > 0 ? g_FreePool[--g_FreeCount] : nullptr; }

void GivePad(DInputDevice* record, GamepadDevice* pad) {
    record->pad = pad;
    pad->FindMapping(record->mappingGuid.bytes);
    pad->SetDescription(pad->mapping ? pad->mapping->name : record->productName);
}

// The fresh list of attached game controllers, or false when enumeration fails.
bool Enumerate(DInputDevice** list) {
    std::vector<hp::DeviceInstance> instances;
    if (!hp::EnumerateDevices(&instances)) return false;
    for (const hp::DeviceInstance& instance : instances) DInput_EnumDeviceCallback(instance, list);
    return true;
}

int32_t HatBits(uint32_t pov) {
    static constexpr int32_t kHatTable[9] = {1, 3, 2, 6, 4, 12, 8, 9, 0};
    if ((pov & 0xFFFF) == 0xFFFF) return 0;
    uint32_t sector = ((pov + 2250) % 36000) / 4500;
    return kHatTable[std::min(sector, 8u)];
}

}  // namespace

void Gamepad_CreateDInputSlots() {
    hp::SetFamilyTest(FamilyTest);
    if (g_PoolCount > 0) return;
    for (g_PoolCount = 0; g_PoolCount < kDInputPoolSize; ++g_PoolCount) g_Pool[g_PoolCount] = new GamepadDevice(128, 40);
    FreeWholePool();
}

GamepadDevice* DInput_PoolDevice(int32_t i) { return i >= 0 && i < g_PoolCount ? g_Pool[i] : nullptr; }

void DInput_DestroyPool() {
    for (DInputDevice* d = g_Devices; d; d = d->next) d->pad = nullptr;
    for (int32_t i = 0; i < g_PoolCount; ++i) delete g_Pool[i];
    g_PoolCount = g_FreeCount = 0;
}

DInputDevice* DInput_Devices() { return g_Devices; }

int32_t DInput_Init() {
    if (g_NoDirectInput) {
        Gamepad_CreateSlots(0);
        return -1;
    }
    // A second start (the runner started again in one process) begins with every pooled device free.
    DInput_Release();
    for (int32_t i = 0; i < g_PoolCount; ++i) g_Pool[i]->SetConnected(false);
    FreeWholePool();
    int32_t result = -1;
    if (hp::Started()) {
        g_DInputCreated = true;
        DInputDevice* list = nullptr;
        if (Enumerate(&list)) {
            result = 0;
            DInputDevice** link = &list;
            while (DInputDevice* d = *link) {
                if (DInput_OpenDevice(d)) {
                    ++result;
                    link = &d->next;
                } else {
                    *link = d->next;
                    FreeRecord(d);
                }
            }
            g_Devices = list;
        } else {
            g_DInputCreated = false;
        }
    }
    Gamepad_CreateSlots(kDInputPoolSize);
    return result;
}

void DInput_EnumDeviceCallback(const hp::DeviceInstance& instance, DInputDevice** list) {
    if (!(instance.deviceType & hp::kDeviceTypeHid)) return;
    hp::Device* device = hp::Device::Create(instance.instanceGuid);
    if (!device) return;
    uint16_t vendor = 0, product = 0;
    std::string path;
    uint32_t ids = 0;
    if (device->GetPath(&path) == hp::kOk && device->GetVendorProduct(&ids) == hp::kOk) {
        for (char& c : path) c = char(std::tolower(static_cast<unsigned char>(c)));
        vendor = uint16_t(ids);
        product = uint16_t(ids >> 16);
        int32_t type = KnownController_Type(vendor, product);
        if (type < 0) type = instance.familyType;
        if (vendor == 0x0531 || path.find("IG_") != std::string::npos || IsXInputFamilyType(type)) {
            device->Release();
            return;
        }
    }
    hp::Guid guid = instance.productGuid;
    if (std::memcmp(guid.bytes + 10, "PIDVID", 6) == 0) {
        const uint8_t* p = instance.productGuid.bytes;
        GamepadMapping_UsbGuid(uint16_t(p[0] | p[1] << 8), uint16_t(p[2] | p[3] << 8), guid.bytes);
        guid.bytes[6] = p[6];
        guid.bytes[7] = p[7];
    }
    if (vendor == 0 || product == 0) guid.bytes[0] = 5;
    static constexpr uint8_t kRefused[16] = {3, 0, 0, 0, 0x7E, 0x05, 0, 0, 0x0E, 0x20, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(guid.bytes, kRefused, 16) == 0) {
        device->Release();
        return;
    }
    auto* record = new DInputDevice;
    record->instanceGuid = instance.instanceGuid;
    record->mappingGuid = guid;
    record->device = device;
    record->instanceName = Duplicate(instance.instanceName);
    record->productName = Duplicate(instance.productName);
    record->next = *list;
    *list = record;
}

bool DInput_OpenDevice(DInputDevice* record) {
    hp::Device* d = record->device;
    if (d->SetDataFormat() != hp::kOk || d->SetCooperativeLevel(MainWindowInFront) != hp::kOk ||
        d->GetCapabilities(&record->capabilities) != hp::kOk || d->SetDataFormat() != hp::kOk)
        return false;
    record->objectCount = record->buttonCount = record->axisCount = record->hatCount = record->slidersSeen = 0;
    if (d->EnumObjects(DInput_EnumObjectCallback, record, 0x1F) != hp::kOk) return false;
    static constexpr uint8_t kSwitchPro[10] = {3, 0, 0, 0, 0x7E, 0x05, 0, 0, 0x09, 0x20};
    if (std::memcmp(record->mappingGuid.bytes, kSwitchPro, 10) == 0 && record->buttonCount > 21) return false;
    // Whatever order the device listed them in, objects number by data offset: axes X, Y, Z,
    // Rx, Ry, Rz, slider 0, slider 1.
    std::stable_sort(record->objects, record->objects + record->objectCount,
                     [](const DInputObject& a, const DInputObject& b) { return a.offset < b.offset; });
    uint8_t next[3] = {0, 0, 0};
    for (int32_t i = 0; i < record->objectCount; ++i) record->objects[i].index = next[record->objects[i].kind]++;
    return true;
}

bool DInput_EnumObjectCallback(const hp::DeviceObject& object, void* context) {
    auto* r = static_cast<DInputDevice*>(context);
    if (r->objectCount >= kDInputMaxObjects) return false;
    DInputObject& o = r->objects[r->objectCount];
    if (object.type & hp::kObjectButton) {
        o = {48u + uint32_t(r->buttonCount), kKindButton, uint8_t(r->buttonCount)};
        ++r->buttonCount;
    } else if (object.type & hp::kObjectPov) {
        o = {32u + 4u * uint32_t(r->hatCount), kKindHat, uint8_t(r->hatCount)};
        ++r->hatCount;
    } else if (object.type & hp::kObjectAxis) {
        uint32_t offset;
        switch (object.axisType) {
        case hp::AxisType::X: offset = 0; break;
        case hp::AxisType::Y: offset = 4; break;
        case hp::AxisType::Z: offset = 8; break;
        case hp::AxisType::RX: offset = 12; break;
        case hp::AxisType::RY: offset = 16; break;
        case hp::AxisType::RZ: offset = 20; break;
        case hp::AxisType::Slider: offset = 24u + 4u * uint32_t(r->slidersSeen++); break;
        default: return r->objectCount < kDInputMaxObjects;
        }
        if (r->device->SetRange(object.id, kRangeMin, kRangeMax) != hp::kOk ||
            r->device->SetDeadZone(object.id, 0) != hp::kOk)
            return true;
        o = {offset, kKindAxis, uint8_t(r->axisCount)};
        ++r->axisCount;
    } else {
        return true;
    }
    ++r->objectCount;
    return r->objectCount < kDInputMaxObjects;
}

void DInput_AssignSlots() {
    for (DInputDevice* d = g_Devices; d; d = d->next) {
        GamepadDevice* pad = TakePooled();
        if (!pad) break;
        GivePad(d, pad);
    }
}

void DInput_ReadDevices() {
    for (DInputDevice* d = g_Devices; d; d = d->next) {
        int32_t hr = d->device->Poll();
        if (hr < 0) {
            do {
                hr = d->device->Acquire();
            } while (hr == hp::kErrInputLost);
        }
        if (hr == hp::kErrAccessDenied) continue;
        if (hr < 0) {
            std::memset(&d->state, 0, sizeof d->state);
            if (d->pad) d->pad->SetConnected(false);
            g_OutputConsole.Output("Lost device -> %s - %08x\n", d->instanceName, uint32_t(hr));
            continue;
        }
        d->device->GetState(&d->state);
        if (!d->pad) continue;
        std::vector<float> buttons(size_t(d->buttonCount)), axes(size_t(d->axisCount));
        std::vector<int32_t> hats(size_t(d->hatCount));
        const auto* bytes = reinterpret_cast<const uint8_t*>(&d->state);
        for (int32_t i = 0; i < d->objectCount; ++i) {
            const DInputObject& o = d->objects[i];
            if (o.kind == kKindButton && o.index < d->buttonCount) {
                buttons[o.index] = bytes[o.offset] != 0 ? 1.0f : 0.0f;
            } else if (o.kind == kKindAxis && o.index < d->axisCount) {
                int32_t v;
                std::memcpy(&v, bytes + o.offset, 4);
                axes[o.index] = float(double(v) / 1000.0);
            } else if (o.kind == kKindHat && o.index < d->hatCount) {
                uint32_t pov;
                std::memcpy(&pov, bytes + o.offset, 4);
                hats[o.index] = HatBits(pov);
            }
        }
        if (d->pad->mapping) {
            DInput_ApplyMapping(d->pad, buttons.data(), d->buttonCount, axes.data(), d->axisCount, hats.data(),
                                d->hatCount);
        } else {
            d->pad->Resize(d->buttonCount, d->axisCount, d->hatCount);
            d->pad->Update(buttons.data(), axes.data(), hats.data());
        }
        d->pad->SetConnected(true);
    }
}

void DInput_PollDevices() {
    if (!g_DInputCreated) return;
    DInputDevice* fresh = nullptr;
    if (!Enumerate(&fresh)) return;
    DInputDevice* list = nullptr;
    DInputDevice** tail = &list;
    while (DInputDevice* f = fresh) {
        fresh = f->next;
        f->next = nullptr;
        DInputDevice** old = &g_Devices;
        while (*old && std::memcmp((*old)->instanceGuid.bytes, f->instanceGuid.bytes, 16) != 0) old = &(*old)->next;
        if (DInputDevice* kept = *old) {
            *old = kept->next;
            kept->next = nullptr;
            FreeRecord(f);
            f = kept;
        } else if (DInput_OpenDevice(f)) {
            GamepadDevice* pad = TakePooled();
            if (!pad) {
                FreeRecord(f);
                continue;
            }
            GivePad(f, pad);
        } else {
            FreeRecord(f);
            continue;
        }
        *tail = f;
        tail = &f->next;
    }
    // What is left of the old list has gone.
    while (DInputDevice* gone = g_Devices) {
        g_Devices = gone->next;
        if (gone->pad) {
            gone->pad->SetConnected(false);
            gone->pad->SetDescription("");
            g_FreePool[g_FreeCount++] = gone->pad;
        }
        FreeRecord(gone);
    }
    g_Devices = list;
}

void DInput_Release() {
    while (DInputDevice* d = g_Devices) {
        g_Devices = d->next;
        FreeRecord(d);
    }
    g_DInputCreated = false;
}
