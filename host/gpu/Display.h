#pragma once
// The display side of the device: factory, adapter, outputs (monitors) and the swap
// chain that presents a B8G8R8A8 back buffer into an SDL2 window, or nowhere when there
// is no window (headless). The display refreshes at 60 Hz on a clock the caller hands in:
// vertical-blank waits return at its ticks, and frame statistics report when each present
// shows, in its microseconds.
#include <cstdint>

#include "host/gpu/Object.h"
#include "host/gpu/Result.h"
#include "host/gpu/Types.h"

struct SDL_Window;

namespace host::gpu {

class Device;
class Texture2D;
class Output;

struct AdapterDesc {
    char description[128] = {};
    uint32_t vendorId = 0, deviceId = 0, subsystemId = 0, revision = 0;
    uint64_t dedicatedVideoMemory = 0, dedicatedSystemMemory = 0, sharedSystemMemory = 0;
};

struct OutputDesc {
    char name[32] = {};
    Rect desktop; // in virtual-desktop pixels
    bool attachedToDesktop = true;
    int32_t monitor = 0;     // the display index; stands for the monitor handle
    int32_t refreshRate = 0; // Hz of the current display mode
};

// Every display refreshes at this rate, ticking at k x 1,000,000 / 60 microseconds of the
// display clock.
constexpr int32_t kDisplayRefreshRate = 60;

// The clock vertical blanks tick on: `now` in microseconds; `sleep` waits on it (a test's
// virtual clock advances). Frame statistics are in its microseconds: frequency 1,000,000,
// base 0.
struct DisplayClock {
    int64_t (*now)(void* context);
    void (*sleep)(void* context, int64_t microseconds);
    void* context;
};
// Null: the machine's monotonic clock.
void setDisplayClock(const DisplayClock* clock);

// Called with the back buffer of every present that reaches a swap chain (test presents and
// planned failures excluded), window or not, before it is shown: B8G8R8A8 rows `pitch` bytes
// apart. For replays and harnesses that check what a run drew. Null removes it.
using PresentObserver = void (*)(void* context, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch);
void setPresentObserver(PresentObserver observer, void* context);

class Output : public Object {
public:
    virtual Result getDesc(OutputDesc* out) = 0;
    // Returns at the next tick of the display clock (a wait on a tick waits a whole period).
    virtual Result waitForVerticalBlank() = 0;
};

class Adapter : public Object {
public:
    virtual Result getDesc(AdapterDesc* out) = 0;
    // kErrNotFound past the last output.
    virtual Result enumOutputs(uint32_t index, Ref<Output>* out) = 0;
};

enum class SwapEffect : uint32_t { Discard = 0, Sequential = 1, FlipSequential = 3, FlipDiscard = 4 };
enum SwapChainFlags : uint32_t { kSwapAllowModeSwitch = 0x2, kSwapAllowTearing = 0x800 };
enum PresentFlags : uint32_t {
    kPresentTest = 0x1,
    kPresentRestart = 0x4,
    kPresentDoNotWait = 0x8,
    kPresentAllowTearing = 0x200
};
enum WindowAssociation : uint32_t { kAssocNoWindowChanges = 0x1, kAssocNoAltEnter = 0x2, kAssocNoPrintScreen = 0x4 };

// The window-based description (the path for windowed mode).
struct SwapChainDesc {
    uint32_t width = 0, height = 0;
    Format format = Format::Bgra8Unorm;
    bool stereo = false;
    uint32_t samples = 1, quality = 0;
    uint32_t bufferUsage = 0;
    uint32_t bufferCount = 2;
    uint32_t scaling = 0;
    SwapEffect swapEffect = SwapEffect::FlipSequential;
    uint32_t alphaMode = 0;
    uint32_t flags = 0;
};

// The older description, window and windowed flag included.
struct SwapChainDescLegacy {
    uint32_t width = 0, height = 0;
    uint32_t refreshNumerator = 0, refreshDenominator = 1;
    Format format = Format::Bgra8Unorm;
    uint32_t samples = 1, quality = 0;
    uint32_t bufferUsage = 0;
    uint32_t bufferCount = 1;
    SDL_Window* window = nullptr;
    bool windowed = true;
    SwapEffect swapEffect = SwapEffect::Discard;
    uint32_t flags = 0;
};

class SwapChain : public Object {
public:
    // Copies buffer 0 to the window (nothing without one) at once: it never waits for a
    // vertical blank and never reports "still drawing". The frame counts as shown at the n-th
    // next tick for sync interval n (and at least n ticks after the frame before), at the next
    // for 0.
    virtual Result present(uint32_t syncInterval, uint32_t flags) = 0;
    virtual Result getBuffer(uint32_t index, Ref<Texture2D>* out) = 0;
    // Fails with kErrInvalidCall while a buffer obtained from getBuffer is still referenced
    // elsewhere. Zero width or height takes the window's size; Unknown keeps the format.
    virtual Result resizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) = 0;
    virtual Result setFullscreenState(bool fullscreen, Output* target) = 0;
    virtual Result getFullscreenState(bool* fullscreen, Ref<Output>* target) = 0;
    // The output of the display the window is on (output 0 without a window); a test hook,
    // TestHooks.h, can make it answer otherwise.
    virtual Result getContainingOutput(Ref<Output>* out) = 0;
    // Presents so far and the display-clock time at which the last one shows;
    // kErrFrameStatisticsDisjoint before the first.
    virtual Result getFrameStatistics(uint32_t* presentCount, int64_t* syncTime) = 0;
    virtual Result getDesc(SwapChainDesc* out) = 0;
    virtual bool hasNewerInterface() const = 0; // always true
};

class Factory : public Object {
public:
    virtual Result enumAdapters(uint32_t index, Ref<Adapter>* out) = 0; // one adapter
    virtual bool hasWindowSwapChains() const = 0;                       // the newer factory: true
    virtual bool hasTearingQuery() const = 0;                           // true
    virtual Result checkTearingSupport(int32_t* supported) = 0;         // kOk, 0
    virtual Result createSwapChainForWindow(Device* device, SDL_Window* window, const SwapChainDesc& desc,
                                            Output* restrictTo, Ref<SwapChain>* out) = 0;
    virtual Result createSwapChain(Device* device, const SwapChainDescLegacy& desc, Ref<SwapChain>* out) = 0;
    virtual Result makeWindowAssociation(SDL_Window* window, uint32_t flags) = 0;
};

Result createFactory(Ref<Factory>* out);

// Outputs seen while SDL video is not initialised (headless): one display of this size.
void setHeadlessDisplaySize(int width, int height);

} // namespace host::gpu
