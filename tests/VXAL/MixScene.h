#pragma once
// A mix scene for tests: a current context on a null device that is never started, rendered
// period by period on the virtual clock.
#include <cstdint>
#include <cstring>
#include <vector>

#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VxalTestSupport.h"

namespace vxal_test {

constexpr int64_t kStart = 1000000000; // the virtual clock's start, 1 s

// Rendered float output as samples.
inline std::vector<float> Floats(const std::vector<uint8_t>& bytes) {
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// A context on a null device that is never started: the test renders its periods.
class Scene {
public:
    Scene(int32_t format, uint32_t period) {
        InstallDefaults();
        VirtualClock::Install(kStart);
        MixClock_SetLastMixTime(0);
        VXAL_SetTickTime(kStart);
        device = new ALCdevice_null;
        device->format = format;
        device->frequency = 48000;
        device->updateSize = period;
        ALCdevice_InitSpeakerLayout(device);
        scope.context->SetDevice(device);
        Audio_SetMixer(&mixer);
    }
    ~Scene() {
        Audio_SetMixer(nullptr);
        scope.context->SetDevice(nullptr);
        ALCdevice_Close(device);
        MixClock_SetLastMixTime(0);
        VXALClock_SetSource(nullptr, nullptr);
    }

    int32_t Buffer(int32_t format, const void* data, size_t bytes, int32_t rate) {
        int32_t id = 0;
        VXOpenAL_GenBuffers(1, &id);
        VXOpenAL_BufferData(id, format, data, static_cast<int64_t>(bytes), rate);
        return id;
    }
    int32_t Source(int32_t buffer) {
        int32_t id = 0;
        VXOpenAL_GenSources(1, &id);
        if (buffer) {
            VXOpenAL_SourceSetInt(id, AL_BUFFER, buffer);
            VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STATIC);
        }
        return id;
    }
    ALsource* Find(int32_t id) { return scope.context->FindSource(id); }
    // The tick that starts sounds `after` nanoseconds past the last mix.
    void Tick(int64_t after) { VXAL_SetTickTime(MixClock_GetLastMixTime() + after); }

    // Renders periods, the clock moving on by one period before each.
    std::vector<uint8_t> Render(int periods) {
        const size_t bytes = static_cast<size_t>(device->updateSize) * VXOpenAL_FormatChannels(device->format) *
                             VXOpenAL_FormatBytes(device->format);
        std::vector<uint8_t> out;
        for (int p = 0; p < periods; ++p) {
            VirtualClock::now += static_cast<int64_t>(device->updateSize) * 1000000000 / device->frequency;
            std::vector<uint8_t> period(bytes, 0xAB);
            device->RenderPeriod(period.data());
            out.insert(out.end(), period.begin(), period.end());
        }
        return out;
    }

    ContextScope scope;
    AudioMixer mixer;
    ALCdevice_null* device;
};

template <typename T>
std::vector<T> As(const std::vector<uint8_t>& bytes) {
    std::vector<T> values(bytes.size() / sizeof(T));
    memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

} // namespace vxal_test
