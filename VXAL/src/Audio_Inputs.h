#pragma once
// Audio inputs: capture devices opened for recording, named by small handles. Released
// handles are reused oldest first.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ALCdevice_struct;

class AudioInput {
public:
    // A record without a device; the caller supplies one.
    AudioInput() = default;
    // Opens the capture device of that name for recording (logged when it does not open);
    // not yet capturing.
    explicit AudioInput(const std::string& name);
    // Destroys the capture device.
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // Starts capturing; false (logged) when already capturing or without a device.
    bool Start();
    // Stops and closes the capture device; false (logged) when it is not capturing.
    bool Stop();

    std::string deviceName;
    ALCdevice_struct* captureDevice = nullptr; // owned; null when it could not be opened
    bool active = false;
};

struct AudioInputTable {
    std::unordered_map<int32_t, std::unique_ptr<AudioInput>> inputs;
    std::deque<int32_t> released; // oldest first
    int32_t handlesGiven = 0;

    int32_t AcquireHandle();
    void ReleaseHandle(int32_t handle);
    // At engine shutdown: every active input stops and closes, then the table starts afresh.
    void Shutdown();
};

AudioInputTable& Audio_Inputs();

// Re-reads the capture device names from the device layer; the stored list's length.
int32_t Audio_RefreshInputDevices();
const std::vector<std::string>& Audio_InputDevices();

uint32_t VXAL_InputGetCount(int32_t* count);
uint32_t VXAL_InputGetInfo(int32_t index, const char** name);
uint32_t VXAL_InputStart(int32_t index, int32_t* handle);
uint32_t VXAL_InputStop(int32_t handle);
uint32_t VXAL_InputGetActiveCount(int32_t* count);
// The handles of the active inputs, lowest first, at most `capacity` of them; their number in
// *count. Handles are reused, so the active ones need not be 0 to n-1.
uint32_t VXAL_InputGetActiveHandles(int32_t capacity, int32_t* handles, int32_t* count);
uint32_t VXAL_InputGetAvailable(int32_t handle, int32_t* bytes);
uint32_t VXAL_InputRead(int32_t handle, void* destination, int32_t bytes);
