#pragma once
// Audio inputs: capture devices opened for recording, named by small handles. Released
// handles are reused oldest first.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

struct ALCdevice_struct;

class AudioInput {
public:
    AudioInput() = default;
    // Destroys the capture device.
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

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
