#pragma once
// Audio output for the device layer: the system's default output device over SDL2, or no
// device at all (the null form: every open is refused, so the engine falls back to its own
// silent device). Device arrivals and removals are reported to one watcher.
#include <string>

namespace host::audio {

enum class Backend { Sdl, None };
// Chosen before the first open; SDL by default.
void SetBackend(Backend backend);

// What the opened device takes: always float or 16-bit samples (8-bit output is never
// taken), 1, 2, 4, 6, 7 or 8 channels.
struct Format {
    int rate = 0;
    int channels = 0;
    bool isFloat = true;
    int bitsPerSample = 32;
};

// Fills `frames` whole frames of the device's format; runs on the device's own thread.
using RenderFunction = void (*)(void* user, void* samples, int frames);

class Output;

// Opens the default output device at 48000 Hz float stereo, letting the system change the
// rate and the channel count (a count the mix has no layout for is reopened as stereo). The
// device stays silent until Start. Null with `error` set when no device opens.
Output* OpenDefaultOutput(RenderFunction render, void* user, Format* format, std::string* error);
bool Start(Output* output, std::string* error);
// Closes the device; returns once the render function has run for the last time.
void Close(Output* output);

// Sees every period given to the device, after the render function filled it, with the
// steady-clock time in nanoseconds at which the device asked for it; for measuring the
// output's latency. Null stops observing.
using ObserveFunction = void (*)(const void* samples, int frames, long long requestedAtNs);
void ObserveOutput(ObserveFunction observe);

// `changed` runs (on a system thread) when an output device arrives or leaves, with its
// name; null stops watching.
using ChangeFunction = void (*)(const char* deviceName);
void WatchDeviceChanges(ChangeFunction changed);
// Raises the same report as a device change would, for tests.
void RaiseDeviceChangeForTest(const char* deviceName);

} // namespace host::audio
