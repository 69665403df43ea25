// The device mix of 64 positioned sources (mono and stereo 16-bit at 22050, 32000 and
// 44100 Hz, pitches other than 1) into the main bus with one effect, at 48000 Hz stereo.
// One iteration renders one second of audio: its time is the CPU cost per second played.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/Effects/FilterEffects.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

void BM_Mix64Sources(benchmark::State& state) {
    const auto effectType = static_cast<int32_t>(state.range(0));
    ALdeviceContext* context = ALdeviceContext::Create(nullptr);
    VXOpenAL_MakeContextCurrent(context);
    auto* device = new ALCdevice_null;
    device->format = AL_FORMAT_STEREO_FLOAT32;
    ALCdevice_InitSpeakerLayout(device);
    context->SetDevice(device);
    auto mixer = std::make_unique<AudioMixer>();
    Audio_SetMixer(mixer.get());

    std::vector<double> parameters;
    std::vector<std::shared_ptr<AudioEffect>> bands;
    switch (effectType) {
    case AudioEffect_Reverb1: parameters = {0, 0.7, 0.1, 0.35}; break;
    case AudioEffect_Compressor: parameters = {0, 1, 0.125, 4, 0.05, 0.25, 1}; break;
    default: parameters = {0}; break;
    }
    auto effect = mixer->FindEffect(mixer->CreateEffect(effectType, parameters.data()));
    if (effectType == AudioEffect_EQ) {
        const struct {
            int32_t type;
            double frequency;
        } layout[8] = {{AudioEffect_HPF2, 40},     {AudioEffect_LoShelf, 200}, {AudioEffect_PeakEQ, 500},
                       {AudioEffect_PeakEQ, 1000}, {AudioEffect_PeakEQ, 2500}, {AudioEffect_PeakEQ, 6000},
                       {AudioEffect_HiShelf, 8000}, {AudioEffect_LPF2, 16000}};
        for (int band = 0; band < 8; ++band) {
            const double values[4] = {0, layout[band].frequency, 1, 1.5};
            bands.push_back(mixer->FindEffect(mixer->CreateEffect(layout[band].type, values)));
            std::static_pointer_cast<EQEffect>(effect)->SetBand(band, bands.back());
        }
    }
    mixer->GetMainBus()->SetEffect(0, effect);

    // Two seconds of noise-like material per source, looping.
    std::vector<std::vector<int16_t>> data(64);
    const int32_t rates[3] = {22050, 32000, 44100};
    std::vector<int32_t> ids(64);
    VXOpenAL_GenSources(64, ids.data());
    for (int i = 0; i < 64; ++i) {
        const int channels = i % 2 + 1;
        const int32_t rate = rates[i % 3];
        data[i].resize(static_cast<size_t>(rate) * 2 * channels);
        uint32_t seed = 12345u + i;
        for (int16_t& x : data[i]) x = static_cast<int16_t>((seed = seed * 1664525u + 1013904223u) >> 18);
        int32_t buffer = 0;
        VXOpenAL_GenBuffers(1, &buffer);
        VXOpenAL_BufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data[i].data(),
                            static_cast<int64_t>(data[i].size() * 2), rate);
        VXOpenAL_SourceSetInt(ids[i], AL_BUFFER, buffer);
        VXOpenAL_SourceSetInt(ids[i], AL_SOURCE_TYPE, AL_STATIC);
        VXOpenAL_SourceSetInt(ids[i], AL_LOOPING, 1);
        VXOpenAL_SourceSetParam(ids[i], AL_PITCH, 0.75f + 0.01f * i);
        VXOpenAL_SourceSet3f(ids[i], AL_POSITION, std::cos(i * 0.4f) * 10, 0, std::sin(i * 0.4f) * 10);
        VXOpenAL_SourcePlay(ids[i]);
    }
    std::vector<float> output(2 * device->updateSize);
    const int periods = static_cast<int>(device->frequency / device->updateSize); // 30 x 1600 = 1 s
    for (auto _ : state) {
        for (int p = 0; p < periods; ++p) device->RenderPeriod(output.data());
        benchmark::DoNotOptimize(output.data());
    }
    state.SetLabel("per second of 48 kHz stereo audio");

    mixer->GetMainBus()->SetEffect(0, nullptr);
    context->SetDevice(nullptr);
    ALCdevice_Close(device);
    Audio_SetMixer(nullptr);
    mixer.reset();
    ALdeviceContext::Destroy(context);
}

} // namespace

BENCHMARK(BM_Mix64Sources)
    ->Arg(AudioEffect_Reverb1)
    ->Arg(AudioEffect_Compressor)
    ->Arg(AudioEffect_EQ)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_MAIN();
