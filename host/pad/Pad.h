#pragma once
// Gamepads over SDL2's joystick and game-controller subsystems, answering in the shapes of the
// two pad interfaces the runner's gamepad code is written against:
// - the XInput shape: user indices 0..3 for pads of the Xbox family, read through SDL's
//   game-controller view into XInput's button word, triggers 0..255 and signed 16-bit sticks
//   with y positive up; rumble through SDL;
// - the DirectInput shape: every pad as a raw joystick (SDL axis i at axis slot i, button i at
//   button byte i, hat i as POV i) in the 272-byte extended joystick state, so that the
//   runner's own mapping database does the mapping.
// Result codes are the Windows values the runner tests. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace host::pad {

// Starts SDL's game-controller subsystem once, with background reading allowed and SDL's own
// mapping hints emptied (the runner reads the environment's mapping line itself). Later calls
// answer whether it runs.
bool Start();
bool Started();
// Closes every device and the subsystem (tests; the next Start begins afresh).
void Stop();
// Reads new device state and follows arrivals and removals.
void Update();

// Which pads are of the XInput family: called with the pad's vendor and product and SDL's
// answer (31 Xbox 360, 32 Xbox One, 0 other). Without a test, SDL's answer decides.
using FamilyTest = bool (*)(uint16_t vendor, uint16_t product, int32_t sdlType);
void SetFamilyTest(FamilyTest test);

// ---- SDL's controller database --------------------------------------------------------------
struct DatabaseLine {
    bool hasIds = false;  // the GUID carries a USB vendor and product
    uint16_t vendor = 0, product = 0;
    std::string line;     // as SDL gives it: GUID, name, then the fields
};
// Every line of SDL's database for this platform, in SDL's order (starts the subsystem).
std::vector<DatabaseLine> ControllerDatabase();

// ---- XInput shape ---------------------------------------------------------------------------
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kDeviceNotConnected = 1167;
constexpr int kXInputUsers = 4;

struct XInputState {
    uint32_t packetNumber = 0;
    uint16_t buttons = 0;  // bit 0 d-pad up ... bit 15 Y; bits 10 and 11 unused
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;  // y positive up
};
struct XInputCapabilities {
    uint8_t type = 1;     // gamepad
    uint8_t subType = 1;  // standard gamepad
};
uint32_t XInputGetState(uint32_t user, XInputState* state);
uint32_t XInputGetCapabilities(uint32_t user, uint32_t flags, XInputCapabilities* capabilities);
uint32_t XInputSetState(uint32_t user, uint16_t leftMotor, uint16_t rightMotor);

// ---- DirectInput shape ----------------------------------------------------------------------
constexpr int32_t kOk = 0;
constexpr int32_t kErrNotAcquired = int32_t(0x8007000Cu);
constexpr int32_t kErrInputLost = int32_t(0x8007001Eu);
constexpr int32_t kErrAccessDenied = int32_t(0x80070005u);
constexpr int32_t kErrUnplugged = int32_t(0x80040209u);
constexpr int32_t kErrNotFound = int32_t(0x80070002u);

constexpr uint32_t kDeviceTypeHid = 0x10000;

struct Guid {
    uint8_t bytes[16] = {};
};

struct DeviceInstance {
    Guid instanceGuid;  // one per connection
    Guid productGuid;   // PIDVID form: vendor in bytes 0..1, product in 2..3, "PIDVID" in 10..15
    uint32_t deviceType = kDeviceTypeHid;
    int32_t familyType = 0;  // SDL's answer: 31 Xbox 360, 32 Xbox One, 0 other
    std::string instanceName, productName;
};

// The attached game controllers outside the XInput user indices, oldest first. False when
// the subsystem does not run.
bool EnumerateDevices(std::vector<DeviceInstance>* out);

// Object type bits as DirectInput reports them.
constexpr uint32_t kObjectAxis = 0x03;    // absolute axis
constexpr uint32_t kObjectButton = 0x0C;  // push button
constexpr uint32_t kObjectPov = 0x10;
enum class AxisType : int32_t { None = -1, X, Y, Z, RX, RY, RZ, Slider };

struct DeviceObject {
    uint32_t type = 0;
    AxisType axisType = AxisType::None;
    uint32_t id = 0;
};

// The extended joystick state, 272 bytes.
struct JoyState2 {
    int32_t x, y, z, rx, ry, rz;
    int32_t slider[2];
    uint32_t pov[4];        // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    uint8_t buttons[128];   // 0x80 pressed
    int32_t extended[24];   // velocities, accelerations and forces: always 0
};
static_assert(sizeof(JoyState2) == 272);

struct DeviceCapabilities {
    uint32_t axes = 0, buttons = 0, povs = 0;
};

// A DirectInput-style device over one SDL joystick; it outlives the joystick's removal (its
// calls then answer "unplugged" or "input lost") until Release.
class Device {
public:
    // Null when no attached device has that instance GUID.
    static Device* Create(const Guid& instanceGuid);
    void Release();

    int32_t SetDataFormat();
    // Exclusive and foreground: while `isForeground` answers false the device cannot be
    // acquired (access denied) and loses its acquisition.
    int32_t SetCooperativeLevel(bool (*isForeground)());
    int32_t GetCapabilities(DeviceCapabilities* out);
    // Calls back for each axis, button and POV hat in the mask; stops when it answers false.
    int32_t EnumObjects(bool (*callback)(const DeviceObject& object, void* context), void* context,
                        uint32_t typeMask);
    // Axis range and dead zone by object id (the state scales axes to the range).
    int32_t SetRange(uint32_t objectId, int32_t minimum, int32_t maximum);
    int32_t SetDeadZone(uint32_t objectId, uint32_t deadZone);
    // The vendor in the low 16 bits, the product in the high 16 bits.
    int32_t GetVendorProduct(uint32_t* out);
    // The device path (a system path, not a file of the game).
    int32_t GetPath(std::string* out);
    int32_t Poll();
    int32_t Acquire();
    int32_t Unacquire();
    int32_t GetState(JoyState2* out);

private:
    Device() = default;
    bool Attached() const;
    bool Background() const;

    int32_t instanceId_ = -1;
    void* joystick_ = nullptr;  // SDL_Joystick, opened for this device
    bool (*isForeground_)() = nullptr;
    bool acquired_ = false;
    int32_t rangeMin_[8] = {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
    int32_t rangeMax_[8] = {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767};
};

}  // namespace host::pad
