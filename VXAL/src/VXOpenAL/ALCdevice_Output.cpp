#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXAL_TestHooks.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "host/audio/Audio.h"

namespace {

// What the notification side keeps: the changed device's name.
std::mutex g_ChangedLock;
std::string g_ChangedName;

void OnDeviceChanged(const char* name) {
    {
        std::lock_guard<std::mutex> guard(g_ChangedLock);
        g_ChangedName = name ? name : "";
    }
    DeviceChange_Signal();
}

uint32_t FrameBytes(const ALCdevice_struct* device) {
    return static_cast<uint32_t>(VXOpenAL_FormatChannels(device->format) * VXOpenAL_FormatBytes(device->format));
}

} // namespace

// ---- base: every operation does nothing ----

void ALCdevice_struct::OpenOutput(const char*) {}
void ALCdevice_struct::CloseOutput() {}
void ALCdevice_struct::PrepareOutput() {}
void ALCdevice_struct::StartOutput() {}
void ALCdevice_struct::StopOutput() {}
void ALCdevice_struct::OpenInput(uint32_t, uint32_t) {}
void ALCdevice_struct::CloseInput() {}
void ALCdevice_struct::StartInput() {}
void ALCdevice_struct::StopInput() {}
uint32_t ALCdevice_struct::ReadInput(void*, uint32_t) { return 0; }
uint32_t ALCdevice_struct::InputAvailable() { return 0; }

// ---- null device ----

ALCdevice_null::~ALCdevice_null() {
    StopOutput();
    VXAL_Free(mixBuffer_);
}

void ALCdevice_null::StartOutput() {
    if (!VXAL_ManualMixing()) VXALThread_Create(thread_, RenderThread, this);
}

void ALCdevice_null::StopOutput() { VXALThread_Join(thread_); }

void ALCdevice_null::RenderPeriod(void* output) {
    ALCdevice_Mix(this, output, updateSize, true);
    AdvanceSources(updateSize);
}

void ALCdevice_null::MixFrames(uint32_t frames) {
    const uint32_t bytes = frames * FrameBytes(this);
    if (bytes > mixBufferBytes_) {
        VXAL_Free(mixBuffer_);
        mixBuffer_ = VXAL_Alloc(bytes);
        mixBufferBytes_ = mixBuffer_ ? bytes : 0;
        if (!mixBuffer_) return;
    }
    ALCdevice_Mix(this, mixBuffer_, frames, true);
    AdvanceSources(frames);
}

void ALCdevice_null::RenderThread(void* self) {
    auto* device = static_cast<ALCdevice_null*>(self);
    int64_t t0 = VXALClock_Nanoseconds();
    while (!VXALThread_StopRequested(device->thread_)) {
        const double rate = device->frequency;
        int64_t elapsed = static_cast<int64_t>(std::trunc(static_cast<double>(VXALClock_Nanoseconds() - t0) / 1e9 * rate));
        if (elapsed < device->updateSize) {
            VXALThread_Sleep(1);
            continue;
        }
        do {
            const uint32_t frames = device->updateSize; // read afresh each period
            const uint32_t bytes = frames * FrameBytes(device);
            if (bytes > device->mixBufferBytes_) {
                VXAL_Free(device->mixBuffer_);
                device->mixBuffer_ = VXAL_Alloc(bytes);
                device->mixBufferBytes_ = device->mixBuffer_ ? bytes : 0;
                if (!device->mixBuffer_) return;
            }
            device->RenderPeriod(device->mixBuffer_);
            t0 += static_cast<int64_t>(std::trunc(frames / rate * 1e6)) * 1000;
            elapsed -= frames;
        } while (elapsed >= device->updateSize && !VXALThread_StopRequested(device->thread_));
    }
}

// ---- render device ----

ALCdevice_render::~ALCdevice_render() { StopOutput(); }

void ALCdevice_render::OpenOutput(const char*) {
    host::audio::Format mix;
    std::string error;
    output_ = host::audio::OpenDefaultOutput(Render, this, &mix, &error);
    const int32_t deviceFormat = output_ ? VXOpenAL_DeviceFormatOf(mix.isFloat, mix.bitsPerSample, mix.channels) : 0;
    if (!output_ || deviceFormat == 0) {
        host::audio::Close(output_);
        output_ = nullptr;
        VXOpenAL_SetError(AL_INVALID_VALUE);
        return;
    }
    format = deviceFormat;
    frequency = static_cast<uint32_t>(mix.rate);
    NumChan = mix.channels;
}

void ALCdevice_render::StartOutput() {
    if (!output_) return;
    std::string error;
    if (!host::audio::Start(output_, &error)) VXALLog_Printf(2, "Error: Failed to start audio client\n");
}

void ALCdevice_render::StopOutput() {
    host::audio::Close(output_);
    output_ = nullptr;
}

void ALCdevice_render::Render(void* self, void* samples, int frames) {
    auto* device = static_cast<ALCdevice_render*>(self);
    const auto count = static_cast<uint32_t>(frames);
    // Without a context or mixer the mix writes nothing: the device plays silence then.
    memset(samples, 0, static_cast<size_t>(count) * FrameBytes(device));
    if (device->failed_) return; // silent until the next device change re-opens
    int stage = 4;
    try {
        device->CatchUpAfterSwitch(count);
        ALCdevice_Mix(device, samples, count, true);
        stage = 5;
        device->AdvanceSources(count);
    } catch (const std::exception& error) {
        VXALLog_Printf(2, "Error: Caught exception on audio thread (stage %d): %s\n", stage, error.what());
        device->failed_ = true;
    }
}

// ---- opening and closing ----

int32_t VXOpenAL_DeviceFormatOf(bool isFloat, int bitsPerSample, int channels) {
    static const int kChannels[6] = {1, 2, 4, 6, 7, 8};
    static const int32_t kFormats[3][6] = {
        {AL_FORMAT_MONO_FLOAT32, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_QUAD32, AL_FORMAT_51CHN32, AL_FORMAT_61CHN32,
         AL_FORMAT_71CHN32},
        {AL_FORMAT_MONO16, AL_FORMAT_STEREO16, AL_FORMAT_QUAD16, AL_FORMAT_51CHN16, AL_FORMAT_61CHN16, AL_FORMAT_71CHN16},
        {AL_FORMAT_MONO8, AL_FORMAT_STEREO8, AL_FORMAT_QUAD8, AL_FORMAT_51CHN8, AL_FORMAT_61CHN8, AL_FORMAT_71CHN8},
    };
    int row;
    if (isFloat) {
        row = bitsPerSample == 32 ? 0 : -1;
    } else {
        row = bitsPerSample == 16 ? 1 : bitsPerSample == 8 ? 2 : -1;
    }
    if (row < 0) return 0;
    for (int i = 0; i < 6; ++i) {
        if (kChannels[i] == channels) return kFormats[row][i];
    }
    return 0;
}

void VXOpenAL_InitialiseOutput() {
    static std::once_flag once;
    std::call_once(once, [] { host::audio::WatchDeviceChanges(OnDeviceChanged); });
}

void VXOpenAL_GetChangedDeviceName(char* out, uint32_t size) {
    if (!out || size == 0) return;
    std::lock_guard<std::mutex> guard(g_ChangedLock);
    snprintf(out, size, "%s", g_ChangedName.c_str());
}

ALCdevice_struct* VXOpenAL_OpenOutputDevice(const char*) {
    VXOpenAL_InitialiseOutput();
    VXOpenAL_GetError(); // an error left from before is not this open's
    auto* render = new ALCdevice_render;
    bool failed = (render->OpenOutput("null"), VXOpenAL_GetError() != AL_NO_ERROR);
    failed = failed || (ALCdevice_InitSpeakerLayout(render), VXOpenAL_GetError() != AL_NO_ERROR);
    failed = failed || (render->PrepareOutput(), VXOpenAL_GetError() != AL_NO_ERROR);
    failed = failed || (render->StartOutput(), VXOpenAL_GetError() != AL_NO_ERROR);
    if (!failed) return render;

    delete render;
    VXALLog_Printf(3, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    VXALLog_Printf(3, "Note: No audio will be heard.\n");
    auto* null = new ALCdevice_null;
    null->OpenOutput("null");
    ALCdevice_InitSpeakerLayout(null);
    null->PrepareOutput();
    null->StartOutput();
    return null;
}

bool ALCdevice_Close(ALCdevice_struct* device) {
    if (!device) return false;
    device->StopOutput();
    device->CloseOutput();
    delete device;
    return true;
}

bool VXOpenAL_ReopenOutputDevice() {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !context->GetDevice()) return false;
    ALCdevice_Close(context->GetDevice());
    context->SetDevice(nullptr);
    context->SetDevice(VXOpenAL_OpenOutputDevice(nullptr));
    if (AudioMixer* mixer = Audio_GetMixer()) mixer->SetEffectsFormat(Audio_GetOutputFormat());
    return true;
}
