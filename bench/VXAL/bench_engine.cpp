// The engine as the runner drives it.
// - Play latency over SDL's dummy driver: from VXAL_SoundPlay, called at a random moment of a
//   60 Hz frame after that frame's tick, to the first non-silent sample of the output (the
//   time the device asked for the period plus the sample's frame over the rate). Each
//   iteration is one play; the counters give the device period and the distribution in ms.
// - One VXAL_Tick with 128 playing voices on 64 emitters (no device mixing meanwhile).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "VXAL/TestMedia.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Main.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "host/audio/Audio.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::microseconds(16667);

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// A group-file image of one 48 kHz mono 16-bit WAV of constant level.
std::vector<uint8_t> ConstantWavImage(int frames) {
    vxal_test::WavLayout wav;
    wav.rate = 48000;
    for (int i = 0; i < frames; ++i) vxal_test::Put16(wav.pcm, 16384);
    return vxal_test::GroupImage(vxal_test::BuildWav(wav));
}

int32_t AddSound(const std::vector<uint8_t>& image) {
    int32_t group = -1;
    VXAL_GroupCreate("audiogroup_default", "", &group);
    SoundAssetDesc desc;
    desc.name = "level";
    desc.kind = 101;
    int32_t sound = -1;
    VXAL_SoundAdd(&desc, &sound);
    VXAL_AssetSetImage(0, 0, image.data());
    return sound;
}

// What the output observer shares with the playing thread.
struct Probe {
    std::atomic<int64_t> playedAt{0}; // armed while not 0
    std::atomic<int64_t> heardAt{0};
    std::atomic<int> periodFrames{0};
    int channels = 2;
    int rate = 48000;
};
Probe g_Probe;

void Observe(const void* samples, int frames, long long requestedAt) {
    g_Probe.periodFrames.store(frames);
    const int64_t playedAt = g_Probe.playedAt.load();
    if (!playedAt) return;
    const auto* values = static_cast<const float*>(samples);
    const int count = frames * g_Probe.channels;
    for (int i = 0; i < count; ++i) {
        if (values[i] == 0.0f) continue;
        const int64_t frameNs = static_cast<int64_t>(i / g_Probe.channels) * 1000000000 / g_Probe.rate;
        g_Probe.heardAt.store(requestedAt + frameNs);
        g_Probe.playedAt.store(0);
        return;
    }
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

void BM_PlayLatencySdlDummy(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    host::audio::SetBackend(host::audio::Backend::Sdl);
    const std::vector<uint8_t> image = ConstantWavImage(480); // 10 ms
    const int32_t sound = AddSound(image);
    VXAL_Init();
    ALCdevice_struct* device = GetCurrentALContext()->GetDevice();
    if (!dynamic_cast<ALCdevice_render*>(device)) {
        state.SkipWithError("SDL's dummy output did not open");
        VXAL_Quit();
        return;
    }
    g_Probe.channels = device->NumChan;
    g_Probe.rate = static_cast<int>(device->frequency);
    host::audio::ObserveOutput(Observe);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> moment(0, static_cast<int>(kFrame.count()) - 1);
    std::vector<double> latencies;
    auto frameStart = Clock::now();
    auto nextFrame = [&frameStart] {
        frameStart += kFrame;
        std::this_thread::sleep_until(frameStart);
        VXAL_Tick();
        EndOfPlaybackEvent event{};
        while (VXAL_PopEndOfPlaybackEvent(&event) == VXAL_OK) {
        }
    };
    for (auto _ : state) {
        nextFrame();
        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(moment(random)));
        SoundPlayParams params;
        params.sound = sound;
        int32_t id = -1;
        const int64_t playedAt = NowNs();
        g_Probe.heardAt.store(0);
        g_Probe.playedAt.store(playedAt);
        VXAL_SoundPlay(&params, &id);
        // Frames go on while the sound is waited for, as in a game.
        const auto giveUp = Clock::now() + std::chrono::seconds(1);
        while (!g_Probe.heardAt.load() && Clock::now() < giveUp) {
            if (Clock::now() >= frameStart + kFrame) nextFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const int64_t heardAt = g_Probe.heardAt.load();
        if (!heardAt) {
            g_Probe.playedAt.store(0);
            state.SkipWithError("a play was never heard");
            break;
        }
        const double seconds = static_cast<double>(heardAt - playedAt) / 1e9;
        state.SetIterationTime(std::max(seconds, 0.0));
        latencies.push_back(seconds * 1e3);
        // Until the sound is over and its voice free again.
        bool playing = true;
        while (playing) {
            nextFrame();
            VXAL_SoundIsPlaying(id, &playing);
        }
        nextFrame();
    }
    host::audio::ObserveOutput(nullptr);
    const double period = 1e3 * g_Probe.periodFrames.load() / g_Probe.rate;
    VXAL_Quit();
    if (latencies.empty()) return;
    const double within = static_cast<double>(std::count_if(latencies.begin(), latencies.end(),
                                                            [period](double ms) { return ms <= 2 * period; }));
    state.counters["period_ms"] = period;
    state.counters["min_ms"] = Percentile(latencies, 0.0);
    state.counters["p50_ms"] = Percentile(latencies, 0.5);
    state.counters["p90_ms"] = Percentile(latencies, 0.9);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
    state.counters["within_2_periods"] = within / static_cast<double>(latencies.size());
}
BENCHMARK(BM_PlayLatencySdlDummy)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_Tick128Voices64Emitters(benchmark::State& state) {
    host::audio::SetBackend(host::audio::Backend::None);
    const std::vector<uint8_t> image = ConstantWavImage(4800);
    const int32_t sound = AddSound(image);
    VXAL_Init();
    // No device: nothing mixes beside the ticks, and the voices play on.
    ALdeviceContext* context = GetCurrentALContext();
    ALCdevice_Close(context->GetDevice());
    context->SetDevice(nullptr);
    VXAL_Tick();
    std::vector<int32_t> emitters(64);
    for (int i = 0; i < 64; ++i) {
        VXAL_EmitterCreate(&emitters[i]);
        VXAL_EmitterSetPosition(emitters[i], i * 10.0, 0, 0);
        VXAL_EmitterSetFalloff(emitters[i], 10, 300, 1);
    }
    int playing = 0;
    for (int i = 0; i < 128; ++i) {
        SoundPlayParams params;
        params.sound = sound;
        params.loop = true;
        params.mode = 2;
        params.emitter = emitters[i % 64];
        int32_t id = -1;
        playing += VXAL_SoundPlay(&params, &id) == VXAL_OK && id > 0;
    }
    if (playing != 128) state.SkipWithError("not every voice started");
    for (auto _ : state) benchmark::DoNotOptimize(VXAL_Tick());
    state.counters["voices"] = playing;
    VXAL_Quit();
}
BENCHMARK(BM_Tick128Voices64Emitters)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
