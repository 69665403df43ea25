#include "host/audio/Audio.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace host::audio {

class Output {
public:
    SDL_AudioDeviceID device = 0;
    RenderFunction render = nullptr;
    void* user = nullptr;
    int frameBytes = 0;
};

namespace {

std::atomic<Backend> g_Backend{Backend::Sdl};
std::atomic<ChangeFunction> g_Changed{nullptr};
std::atomic<ObserveFunction> g_Observe{nullptr};
std::mutex g_InitLock;
bool g_AudioReady = false;
bool g_Watching = false;

// The audio subsystem starts once and stays: starting it again would report every present
// device as newly arrived, which the watcher would take for a device change.
bool InitAudioOnce(std::string* error) {
    std::lock_guard<std::mutex> guard(g_InitLock);
    if (!g_AudioReady && SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    g_AudioReady = true;
    return true;
}

void Callback(void* user, Uint8* stream, int length) {
    auto* output = static_cast<Output*>(user);
    const ObserveFunction observe = g_Observe.load();
    const long long requestedAt =
        observe ? std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count()
                : 0;
    output->render(output->user, stream, length / output->frameBytes);
    if (observe) observe(stream, length / output->frameBytes, requestedAt);
}

bool IsMixable(int channels) {
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 7 || channels == 8;
}

int EventWatch(void*, SDL_Event* event) {
    if (event->type != SDL_AUDIODEVICEADDED && event->type != SDL_AUDIODEVICEREMOVED) return 1;
    if (event->adevice.iscapture) return 1;
    const char* name = event->type == SDL_AUDIODEVICEADDED ? SDL_GetAudioDeviceName(event->adevice.which, 0) : nullptr;
    if (ChangeFunction changed = g_Changed.load()) changed(name ? name : "");
    return 1;
}

} // namespace

void SetBackend(Backend backend) { g_Backend.store(backend); }

Output* OpenDefaultOutput(RenderFunction render, void* user, Format* format, std::string* error) {
    if (g_Backend.load() == Backend::None) {
        if (error) *error = "no audio output in this configuration";
        return nullptr;
    }
    if (!InitAudioOnce(error)) return nullptr;
    auto* output = new Output;
    output->render = render;
    output->user = user;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS; // SDL converts to the device's own sample format
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = output;
    SDL_AudioSpec have{};
    output->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                         SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (output->device != 0 && !IsMixable(have.channels)) {
        SDL_CloseAudioDevice(output->device);
        output->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (output->device == 0) {
        if (error) *error = SDL_GetError();
        delete output;
        return nullptr;
    }
    output->frameBytes = have.channels * static_cast<int>(sizeof(float));
    *format = Format{have.freq, have.channels, true, 32};
    return output;
}

bool Start(Output* output, std::string* error) {
    if (!output) {
        if (error) *error = "no device";
        return false;
    }
    SDL_PauseAudioDevice(output->device, 0);
    return true;
}

void Close(Output* output) {
    if (!output) return;
    SDL_CloseAudioDevice(output->device); // waits for a callback in progress
    delete output;
}

void ObserveOutput(ObserveFunction observe) { g_Observe.store(observe); }

void WatchDeviceChanges(ChangeFunction changed) {
    g_Changed.store(changed);
    if (!changed || g_Backend.load() == Backend::None || !InitAudioOnce(nullptr)) return;
    // Events carry the device reports; the watch sees each report as it is raised, with no
    // event loop needed. Devices present at start-up were reported before the watch existed.
    std::lock_guard<std::mutex> guard(g_InitLock);
    if (g_Watching) return;
    SDL_AddEventWatch(EventWatch, nullptr);
    g_Watching = true;
}

void RaiseDeviceChangeForTest(const char* deviceName) {
    if (ChangeFunction changed = g_Changed.load()) changed(deviceName ? deviceName : "");
}

} // namespace host::audio
