#include "host/pad/Pad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host::pad {
namespace {

constexpr int kMaxAxes = 8, kMaxButtons = 128, kMaxPovs = 4;
constexpr uint32_t kButtonIdBase = 0x100, kPovIdBase = 0x200;

// One attached SDL joystick as the host follows it.
struct Pad {
    SDL_JoystickID instanceId = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;  // XInput-family pads only
    int user = -1;                             // XInput user index, -1 outside them
    int32_t family = 0;                        // SdlFamily
    uint64_t connection = 0;                   // numbers the instance GUID
    uint32_t packet = 0;
};

bool g_started = false;
bool g_startFailed = false;
FamilyTest g_familyTest = nullptr;
std::vector<Pad> g_pads;
uint64_t g_connections = 0;

int32_t SdlFamily(int deviceIndex) {
    switch (SDL_GameControllerTypeForIndex(deviceIndex)) {
    case SDL_CONTROLLER_TYPE_XBOX360: return 31;
    case SDL_CONTROLLER_TYPE_XBOXONE: return 32;
    default: return 0;
    }
}

bool IsXInputFamily(int deviceIndex) {
    uint16_t vendor = SDL_JoystickGetDeviceVendor(deviceIndex);
    uint16_t product = SDL_JoystickGetDeviceProduct(deviceIndex);
    int32_t sdlType = SdlFamily(deviceIndex);
    bool family = g_familyTest ? g_familyTest(vendor, product, sdlType) : sdlType != 0;
    return family && SDL_IsGameController(deviceIndex);
}

int FreeUser() {
    for (int u = 0; u < kXInputUsers; ++u) {
        bool taken = std::any_of(g_pads.begin(), g_pads.end(), [u](const Pad& p) { return p.user == u; });
        if (!taken) return u;
    }
    return -1;
}

void Close(Pad& pad) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    else if (pad.joystick) SDL_JoystickClose(pad.joystick);
    pad.controller = nullptr;
    pad.joystick = nullptr;
}

// Follows SDL's device list: new joysticks are opened (Xbox-family ones as controllers on the
// lowest free user index), vanished ones closed.
void Sync() {
    if (!g_started) return;
    for (auto it = g_pads.begin(); it != g_pads.end();) {
        if (!SDL_JoystickGetAttached(it->joystick)) {
            Close(*it);
            it = g_pads.erase(it);
        } else {
            ++it;
        }
    }
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0) continue;
        if (std::any_of(g_pads.begin(), g_pads.end(), [id](const Pad& p) { return p.instanceId == id; })) continue;
        Pad pad;
        pad.instanceId = id;
        pad.family = SdlFamily(i);
        int user = IsXInputFamily(i) ? FreeUser() : -1;
        if (user >= 0) {
            pad.controller = SDL_GameControllerOpen(i);
            if (pad.controller) {
                pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
                pad.user = user;
            }
        }
        if (!pad.joystick) pad.joystick = SDL_JoystickOpen(i);
        if (!pad.joystick) continue;
        pad.connection = ++g_connections;
        g_pads.push_back(pad);
    }
}

Pad* ByUser(uint32_t user) {
    for (Pad& p : g_pads)
        if (p.user >= 0 && uint32_t(p.user) == user) return &p;
    return nullptr;
}

Guid InstanceGuid(const Pad& pad) {
    Guid g;
    std::memcpy(g.bytes, "KWPD", 4);
    std::memcpy(g.bytes + 8, &pad.connection, 8);
    return g;
}

Pad* ByInstanceGuid(const Guid& guid) {
    for (Pad& p : g_pads)
        if (std::memcmp(InstanceGuid(p).bytes, guid.bytes, 16) == 0) return &p;
    return nullptr;
}

Guid ProductGuid(uint16_t vendor, uint16_t product) {
    Guid g;
    g.bytes[0] = uint8_t(vendor);
    g.bytes[1] = uint8_t(vendor >> 8);
    g.bytes[2] = uint8_t(product);
    g.bytes[3] = uint8_t(product >> 8);
    std::memcpy(g.bytes + 10, "PIDVID", 6);
    return g;
}

int16_t Negate(int16_t v) { return v == INT16_MIN ? INT16_MAX : int16_t(-v); }

uint8_t Trigger(int16_t v) { return v <= 0 ? 0 : uint8_t((int32_t(v) * 255 + 16383) / 32767); }

}  // namespace

bool Start() {
    if (g_started) return true;
    if (g_startFailed) return false;
    // The runner reads pads while its window is in the background (it decides itself what to
    // ignore), and reads the environment's mapping line by its own rule, once.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG, "", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG_FILE, "", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "host::pad: the game-controller subsystem did not start: %s\n", SDL_GetError());
        g_startFailed = true;
        return false;
    }
    g_started = true;
    Sync();
    return true;
}

bool Started() { return g_started; }

void Stop() {
    for (Pad& p : g_pads) Close(p);
    g_pads.clear();
    if (g_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_started = false;
    g_startFailed = false;
}

void Update() {
    if (!g_started) return;
    SDL_JoystickUpdate();
    Sync();
}

void SetFamilyTest(FamilyTest test) { g_familyTest = test; }

std::vector<DatabaseLine> ControllerDatabase() {
    std::vector<DatabaseLine> lines;
    if (!Start()) return lines;
    int count = SDL_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        char* text = SDL_GameControllerMappingForIndex(i);
        if (!text) continue;
        DatabaseLine line;
        line.line = text;
        SDL_free(text);
        std::string guidText = line.line.substr(0, line.line.find(','));
        if (guidText.size() == 32) {
            SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(guidText.c_str());
            uint16_t vendor = 0, product = 0;
            SDL_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, nullptr);
            line.hasIds = vendor != 0 || product != 0;
            line.vendor = vendor;
            line.product = product;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---- XInput shape ---------------------------------------------------------------------------

uint32_t XInputGetState(uint32_t user, XInputState* state) {
    Pad* pad = ByUser(user);
    if (!pad || !SDL_GameControllerGetAttached(pad->controller)) return kDeviceNotConnected;
    SDL_GameController* c = pad->controller;
    static constexpr SDL_GameControllerButton kBits[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_START,        SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,   SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID,     SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,            SDL_CONTROLLER_BUTTON_B,            SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y};
    XInputState s;
    for (int b = 0; b < 16; ++b) {
        if (kBits[b] == SDL_CONTROLLER_BUTTON_INVALID) continue;  // bits 10 and 11 carry nothing
        if (SDL_GameControllerGetButton(c, kBits[b])) s.buttons = uint16_t(s.buttons | (1u << b));
    }
    s.leftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    s.rightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    s.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.thumbLY = Negate(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    s.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.thumbRY = Negate(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    s.packetNumber = ++pad->packet;
    *state = s;
    return kSuccess;
}

uint32_t XInputGetCapabilities(uint32_t user, uint32_t, XInputCapabilities* capabilities) {
    Pad* pad = ByUser(user);
    if (!pad || !SDL_GameControllerGetAttached(pad->controller)) return kDeviceNotConnected;
    XInputCapabilities caps;
    switch (SDL_JoystickGetType(pad->joystick)) {
    case SDL_JOYSTICK_TYPE_WHEEL: caps.subType = 2; break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: caps.subType = 3; break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: caps.subType = 4; break;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: caps.subType = 5; break;
    case SDL_JOYSTICK_TYPE_GUITAR: caps.subType = 6; break;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: caps.subType = 8; break;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: caps.subType = 19; break;
    default: caps.subType = 1; break;
    }
    *capabilities = caps;
    return kSuccess;
}

uint32_t XInputSetState(uint32_t user, uint16_t leftMotor, uint16_t rightMotor) {
    Pad* pad = ByUser(user);
    if (!pad || !SDL_GameControllerGetAttached(pad->controller)) return kDeviceNotConnected;
    // Renewed every step by the caller; the duration only outlasts a few slow steps.
    SDL_GameControllerRumble(pad->controller, leftMotor, rightMotor, 1000);
    return kSuccess;
}

// ---- DirectInput shape ----------------------------------------------------------------------

bool EnumerateDevices(std::vector<DeviceInstance>* out) {
    out->clear();
    if (!g_started) return false;
    Sync();
    for (const Pad& pad : g_pads) {
        if (pad.user >= 0) continue;
        DeviceInstance d;
        d.instanceGuid = InstanceGuid(pad);
        d.productGuid = ProductGuid(SDL_JoystickGetVendor(pad.joystick), SDL_JoystickGetProduct(pad.joystick));
        d.familyType = pad.family;
        const char* name = SDL_JoystickName(pad.joystick);
        d.instanceName = d.productName = name ? name : "";
        out->push_back(std::move(d));
    }
    return true;
}

Device* Device::Create(const Guid& instanceGuid) {
    Pad* pad = ByInstanceGuid(instanceGuid);
    if (!pad) return nullptr;
    // A reference of its own to the joystick: after the removal the device answers "unplugged"
    // instead of touching freed state.
    SDL_Joystick* joystick = nullptr;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !joystick; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == pad->instanceId) joystick = SDL_JoystickOpen(i);
    if (!joystick) return nullptr;
    auto* device = new Device;
    device->instanceId_ = pad->instanceId;
    device->joystick_ = joystick;
    return device;
}

void Device::Release() {
    if (joystick_) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
    delete this;
}

bool Device::Attached() const { return g_started && SDL_JoystickGetAttached(static_cast<SDL_Joystick*>(joystick_)); }
bool Device::Background() const { return isForeground_ && !isForeground_(); }

int32_t Device::SetDataFormat() { return kOk; }

int32_t Device::SetCooperativeLevel(bool (*isForeground)()) {
    isForeground_ = isForeground;
    return kOk;
}

int32_t Device::GetCapabilities(DeviceCapabilities* out) {
    if (!Attached()) return kErrUnplugged;
    auto* j = static_cast<SDL_Joystick*>(joystick_);
    out->axes = uint32_t(std::clamp(SDL_JoystickNumAxes(j), 0, kMaxAxes));
    out->buttons = uint32_t(std::clamp(SDL_JoystickNumButtons(j), 0, kMaxButtons));
    out->povs = uint32_t(std::clamp(SDL_JoystickNumHats(j), 0, kMaxPovs));
    return kOk;
}

int32_t Device::EnumObjects(bool (*callback)(const DeviceObject&, void*), void* context, uint32_t typeMask) {
    DeviceCapabilities caps;
    if (int32_t hr = GetCapabilities(&caps); hr != kOk) return hr;
    if (typeMask & kObjectAxis)
        for (uint32_t i = 0; i < caps.axes; ++i) {
            DeviceObject o{kObjectAxis, i < 6 ? AxisType(i) : AxisType::Slider, i};
            if (!callback(o, context)) return kOk;
        }
    if (typeMask & kObjectButton)
        for (uint32_t i = 0; i < caps.buttons; ++i)
            if (!callback(DeviceObject{kObjectButton, AxisType::None, kButtonIdBase + i}, context)) return kOk;
    if (typeMask & kObjectPov)
        for (uint32_t i = 0; i < caps.povs; ++i)
            if (!callback(DeviceObject{kObjectPov, AxisType::None, kPovIdBase + i}, context)) return kOk;
    return kOk;
}

int32_t Device::SetRange(uint32_t objectId, int32_t minimum, int32_t maximum) {
    if (objectId >= uint32_t(kMaxAxes) || minimum >= maximum) return kErrNotFound;
    rangeMin_[objectId] = minimum;
    rangeMax_[objectId] = maximum;
    return kOk;
}

int32_t Device::SetDeadZone(uint32_t objectId, uint32_t deadZone) {
    // Only the runner's dead zone (0) is ever asked for; the host applies none.
    return objectId < uint32_t(kMaxAxes) && deadZone <= 10000 ? kOk : kErrNotFound;
}

int32_t Device::GetVendorProduct(uint32_t* out) {
    if (!Attached()) return kErrUnplugged;
    auto* j = static_cast<SDL_Joystick*>(joystick_);
    uint16_t vendor = SDL_JoystickGetVendor(j), product = SDL_JoystickGetProduct(j);
    if (vendor == 0 && product == 0) return kErrNotFound;
    *out = uint32_t(vendor) | uint32_t(product) << 16;
    return kOk;
}

int32_t Device::GetPath(std::string* out) {
    if (!Attached()) return kErrUnplugged;
    const char* path = SDL_JoystickPath(static_cast<SDL_Joystick*>(joystick_));
    *out = path ? path : "";
    return kOk;
}

int32_t Device::Poll() {
    if (!Attached()) return kErrInputLost;
    if (!acquired_) return kErrNotAcquired;
    if (Background()) {
        acquired_ = false;
        return kErrInputLost;
    }
    return kOk;
}

int32_t Device::Acquire() {
    if (!Attached()) return kErrUnplugged;
    if (Background()) return kErrAccessDenied;
    acquired_ = true;
    return kOk;
}

int32_t Device::Unacquire() {
    acquired_ = false;
    return kOk;
}

int32_t Device::GetState(JoyState2* out) {
    if (!Attached()) return kErrInputLost;
    if (!acquired_) return kErrNotAcquired;
    auto* j = static_cast<SDL_Joystick*>(joystick_);
    std::memset(out, 0, sizeof *out);
    DeviceCapabilities caps;
    GetCapabilities(&caps);
    int32_t* axes[kMaxAxes] = {&out->x, &out->y, &out->z, &out->rx, &out->ry, &out->rz, &out->slider[0], &out->slider[1]};
    for (uint32_t i = 0; i < caps.axes; ++i) {
        // -32768..32767 onto the range, ends onto ends.
        int64_t v = int64_t(SDL_JoystickGetAxis(j, int(i))) + 32768;
        int64_t span = int64_t(rangeMax_[i]) - rangeMin_[i];
        *axes[i] = int32_t(rangeMin_[i] + (v * span + 32767) / 65535);
    }
    for (uint32_t i = 0; i < kMaxPovs; ++i) out->pov[i] = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < caps.povs; ++i) {
        static constexpr uint32_t kAngles[16] = {
            0xFFFFFFFFu, 0, 9000, 4500, 18000, 0xFFFFFFFFu, 13500, 0xFFFFFFFFu,
            27000, 31500, 0xFFFFFFFFu, 0xFFFFFFFFu, 22500, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        out->pov[i] = kAngles[SDL_JoystickGetHat(j, int(i)) & 15];
    }
    for (uint32_t i = 0; i < caps.buttons; ++i) out->buttons[i] = SDL_JoystickGetButton(j, int(i)) ? 0x80 : 0;
    return kOk;
}

}  // namespace host::pad
