#include "VXAL/src/Audio_Inputs.h"

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Capture.h"

AudioInput::~AudioInput() { delete captureDevice; }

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
