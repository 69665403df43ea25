#pragma once
// The output devices: the system's render device (through the host's audio output) and the
// null device, which keeps the mix running in real time with no sound. Opening tries the
// render device first and falls back to the null device; a device change re-opens.
#include <cstdint>

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"

namespace host::audio {
class Output;
}

// Mixes whole periods of `update size` frames, paced by the mix clock in 1 ms sleeps; the
// output is thrown away.
class ALCdevice_null : public ALCdevice_struct {
public:
    ~ALCdevice_null() override;
    void StartOutput() override;
    void StopOutput() override;

    // The render body for one period into `output` (update size frames of the device's
    // format): the mix, then the advance. Tests call it on their own thread.
    void RenderPeriod(void* output);
    // Mixes and advances `frames` frames into the device's own buffer on the calling thread:
    // the body of its thread, for the manual mixing of test builds (no thread then runs).
    void MixFrames(uint32_t frames);

private:
    static void RenderThread(void* self);

    VXALThread thread_;
    void* mixBuffer_ = nullptr;
    uint32_t mixBufferBytes_ = 0;
};

// The system's default output device; the host's audio thread asks for each period.
class ALCdevice_render : public ALCdevice_struct {
public:
    ~ALCdevice_render() override;
    // The invalid-value error when no device opens or its format has no device format.
    void OpenOutput(const char* name) override;
    void StartOutput() override;
    void StopOutput() override;

private:
    static void Render(void* self, void* samples, int frames);

    host::audio::Output* output_ = nullptr;
    bool failed_ = false; // written and read on the host's audio thread only
};

// The device format of a mix format (float, 16-bit or 8-bit samples; 1, 2, 4, 6, 7 or 8
// channels); 0 for any other.
int32_t VXOpenAL_DeviceFormatOf(bool isFloat, int bitsPerSample, int channels);

// An opened, started output device; never fails (the null device is the last resort).
ALCdevice_struct* VXOpenAL_OpenOutputDevice(const char* name);
// Stops, closes and destroys the device.
bool ALCdevice_Close(ALCdevice_struct* device);
// After a device change: closes the current context's device, opens the default one again
// and tells the mixer's effects the new format. False when the context has no device.
bool VXOpenAL_ReopenOutputDevice();

// Starts watching for device changes (once per process); the first open does it too.
void VXOpenAL_InitialiseOutput();
// The name of the device last reported as changed.
void VXOpenAL_GetChangedDeviceName(char* out, uint32_t size);
