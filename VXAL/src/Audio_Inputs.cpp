#include "VXAL/src/Audio_Inputs.h"

#include <algorithm>
#include <cstring>

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Capture.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr uint32_t kCaptureRate = 16000;
constexpr uint32_t kCaptureSamples = 32000;

std::vector<std::string>& DeviceNames() {
    static std::vector<std::string> names;
    return names;
}

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

uint32_t NoActiveInput() {
    return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Handle did not map to an active audio input\n");
}

// The record of an active input, or null.
AudioInput* FindActive(int32_t handle) {
    auto& inputs = Audio_Inputs().inputs;
    auto it = inputs.find(handle);
    return it != inputs.end() && it->second->active ? it->second.get() : nullptr;
}

} // namespace

AudioInput::AudioInput(const std::string& name) : deviceName(name) {
    captureDevice = OpenCaptureDevice(deviceName.c_str(), kCaptureRate, AL_FORMAT_MONO16, kCaptureSamples);
    if (!captureDevice) VXALLog_Printf(2, "Error: Unable to open audio input device '%s'\n", deviceName.c_str());
}

AudioInput::~AudioInput() { delete captureDevice; }

bool AudioInput::Start() {
    if (active) {
        VXALLog_Printf(2, "Error: Audio input device '%s' is already capturing\n", deviceName.c_str());
        return false;
    }
    if (!captureDevice) {
        VXALLog_Printf(2, "Error: Unable to capture from audio input device '%s'\n", deviceName.c_str());
        return false;
    }
    CaptureDevice_Start(captureDevice);
    active = true;
    return true;
}

bool AudioInput::Stop() {
    if (!active) {
        VXALLog_Printf(2, "Error: Audio input device '%s' is not currently capturing\n", deviceName.c_str());
        return false;
    }
    AudioCapture_StopAndClose(captureDevice);
    active = false;
    return true;
}

int32_t AudioInputTable::AcquireHandle() {
    if (released.empty()) return handlesGiven++;
    const int32_t handle = released.front();
    released.pop_front();
    return handle;
}

void AudioInputTable::ReleaseHandle(int32_t handle) { released.push_back(handle); }

void AudioInputTable::Shutdown() {
    for (auto& [handle, input] : inputs) {
        if (input->active) input->Stop();
    }
    inputs.clear();
    released.clear();
    handlesGiven = 0;
}

AudioInputTable& Audio_Inputs() {
    static AudioInputTable table;
    return table;
}

const std::vector<std::string>& Audio_InputDevices() { return DeviceNames(); }

int32_t Audio_RefreshInputDevices() {
    std::vector<std::string>& stored = DeviceNames();
    const char* list = vxalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (!list || !*list) {
        stored.clear();
        return 0;
    }
    std::vector<std::string> names;
    for (const char* name = list; *name; name += std::strlen(name) + 1) names.emplace_back(name);
    if (names != stored) stored = std::move(names);
    return static_cast<int32_t>(stored.size());
}

uint32_t VXAL_InputGetCount(int32_t* count) {
    if (!count) return NullParameter();
    *count = Audio_RefreshInputDevices();
    return VXAL_OK;
}

uint32_t VXAL_InputGetInfo(int32_t index, const char** name) {
    if (!name) return NullParameter();
    const int32_t count = Audio_RefreshInputDevices();
    if (index < 0 || index >= count) {
        return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio input device\n");
    }
    *name = DeviceNames()[static_cast<size_t>(index)].c_str();
    return VXAL_OK;
}

uint32_t VXAL_InputStart(int32_t index, int32_t* handle) {
    if (!handle) return NullParameter();
    const int32_t count = Audio_RefreshInputDevices();
    if (index < 0 || index >= count) {
        return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index does not map to an existing audio input device\n");
    }
    const std::string& name = DeviceNames()[static_cast<size_t>(index)];
    AudioInputTable& table = Audio_Inputs();
    int32_t found = -1;
    for (const auto& [h, input] : table.inputs) {
        if (input->deviceName == name) {
            found = h;
            break;
        }
    }
    if (found < 0) {
        found = table.AcquireHandle();
        auto input = std::make_unique<AudioInput>(name);
        if (!input->captureDevice) {
            table.ReleaseHandle(found);
            return VXAL_SetError(VXAL_ERR_FAILED, "Failed to open audio input device\n");
        }
        table.inputs.emplace(found, std::move(input));
    }
    AudioInput& input = *table.inputs.at(found);
    if (input.active) return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Audio input device is already active\n");
    if (!input.Start()) return VXAL_SetError(VXAL_ERR_FAILED, "Failed to start audio input device\n");
    *handle = found;
    return VXAL_OK;
}

uint32_t VXAL_InputStop(int32_t handle) {
    AudioInput* input = FindActive(handle);
    if (!input) return NoActiveInput();
    if (!input->Stop()) return VXAL_SetError(VXAL_ERR_FAILED, "Failed to close audio input device\n");
    AudioInputTable& table = Audio_Inputs();
    table.inputs.erase(handle);
    table.ReleaseHandle(handle);
    return VXAL_OK;
}

uint32_t VXAL_InputGetActiveCount(int32_t* count) {
    if (!count) return NullParameter();
    int32_t n = 0;
    for (const auto& [handle, input] : Audio_Inputs().inputs) n += input->active ? 1 : 0;
    *count = n;
    return VXAL_OK;
}

uint32_t VXAL_InputGetActiveHandles(int32_t capacity, int32_t* handles, int32_t* count) {
    if (!handles || !count) return NullParameter();
    std::vector<int32_t> active;
    for (const auto& [handle, input] : Audio_Inputs().inputs)
        if (input->active) active.push_back(handle);
    std::sort(active.begin(), active.end());
    const int32_t n = std::min(capacity, static_cast<int32_t>(active.size()));
    for (int32_t i = 0; i < n; ++i) handles[i] = active[static_cast<size_t>(i)];
    *count = std::max(n, 0);
    return VXAL_OK;
}

uint32_t VXAL_InputGetAvailable(int32_t handle, int32_t* bytes) {
    if (!bytes) return NullParameter();
    AudioInput* input = FindActive(handle);
    if (!input) return NoActiveInput();
    int32_t samples = 0;
    vxalcGetIntegerv(input->captureDevice, ALC_CAPTURE_SAMPLES, 1, &samples);
    *bytes = samples * 2;
    return VXAL_OK;
}

uint32_t VXAL_InputRead(int32_t handle, void* destination, int32_t bytes) {
    if (!destination) return NullParameter();
    if (bytes < 0) {
        return VXAL_SetError(VXAL_ERR_BAD_VALUE, "Requested audio input data size cannot be less than 0\n");
    }
    if (bytes % 2 != 0) {
        return VXAL_SetError(VXAL_ERR_BAD_VALUE, "Requested audio input data size must be a multiple of 2\n");
    }
    AudioInput* input = FindActive(handle);
    if (!input) return NoActiveInput();
    CaptureDevice_ReadSamples(input->captureDevice, destination, static_cast<uint32_t>(bytes / 2));
    return VXAL_OK;
}
