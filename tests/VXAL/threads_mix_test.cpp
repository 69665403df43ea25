// The render threads mix while the main thread plays, stops, sets parameters and makes and
// drops buses (for the ThreadSanitizer tree).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VxalTestSupport.h"
#include "host/audio/Audio.h"

namespace {

void Exercise(bool sdl) {
    vxal_test::InstallDefaults();
    if (!sdl) vxal_test::VirtualClock::Install(1000000000); // the null thread then mixes flat out
    host::audio::SetBackend(sdl ? host::audio::Backend::Sdl : host::audio::Backend::None);
    MixClock_SetLastMixTime(0);
    ALdeviceContext* context = ALdeviceContext::Create(nullptr);
    VXOpenAL_MakeContextCurrent(context);
    auto mixer = std::make_unique<AudioMixer>();
    Audio_SetMixer(mixer.get());
    context->SetDevice(VXOpenAL_OpenOutputDevice(nullptr));
    ASSERT_EQ(dynamic_cast<ALCdevice_render*>(context->GetDevice()) != nullptr, sdl);

    std::vector<int16_t> samples(4800);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 37);
    int32_t buffer = 0, ids[8] = {};
    VXOpenAL_GenBuffers(1, &buffer);
    VXOpenAL_BufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<int64_t>(samples.size() * 2), 24000);
    VXOpenAL_GenSources(8, ids);
    Audio_GetSourceIds() = {ids, 8};
    AudioVoice voices[8];
    for (int i = 0; i < 8; ++i) voices[i].sourceIndex = i;

    const double params[] = {0, 0.7, 0.1, 0.35};
    const uint32_t reverb = mixer->CreateEffect(AudioEffect_Reverb1, params);
    const auto start = std::chrono::steady_clock::now();
    int64_t mixes = 0, lastMix = 0;
    for (int round = 0; round < 200; ++round) {
        AudioEmitter emitter;
        emitter.voices = {&voices[round % 8]};
        AudioBus* bus = mixer->FindBus(mixer->CreateBus());
        bus->SetEffect(0, mixer->FindEffect(reverb));
        mixer->AttachEmitter(&emitter, bus);
        const int32_t id = ids[round % 8];
        VXOpenAL_SourceSetInt(id, AL_BUFFER, 0);
        VXOpenAL_SourceStop(id);
        VXOpenAL_SourceSetInt(id, AL_BUFFER, buffer);
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STATIC);
        VXOpenAL_SourceSetParam(id, AL_PITCH, 1.0f + (round % 5) * 0.1f);
        VXOpenAL_SourcePlay(id);
        mixer->FindEffect(reverb)->SetParam(round % 4, (round % 10) / 10.0);
        bus->SetGain(0.5 + (round % 3) * 0.25);
        bus->SetBypass(round % 2);
        if (round % 3 == 0) {
            bool stopped = false;
            VXOpenAL_SourceStopv(1, &ids[(round + 4) % 8], &stopped);
        }
        mixer->DestroyBus(bus); // the emitter's voice moves to the main bus
        mixer->AttachEmitter(&emitter, nullptr);
        // The first rounds each wait for a mix to run between their changes, so that changes and
        // mixes interleave however busy the machine is; the bound only ends a hung run.
        for (;;) {
            const int64_t mixed = MixClock_GetLastMixTime();
            if (mixed != lastMix) {
                ++mixes, lastMix = mixed;
                break;
            }
            if (mixes >= 20) break;
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(300)) << "no mix ran";
            std::this_thread::yield();
        }
    }
    EXPECT_GE(mixes, 20);
    ALCdevice_Close(context->GetDevice());
    context->SetDevice(nullptr);
    Audio_SetMixer(nullptr);
    mixer.reset();
    ALdeviceContext::Destroy(context);
    Audio_GetSourceIds() = {};
    host::audio::SetBackend(host::audio::Backend::Sdl);
    VXALClock_SetSource(nullptr, nullptr);
}

TEST(RenderThreadsTest, NullThreadMixesWhileTheMainThreadChangesEverything) { Exercise(false); }

TEST(RenderThreadsTest, SdlCallbackMixesWhileTheMainThreadChangesEverything) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || strcmp(driver, "dummy") != 0) GTEST_SKIP() << "runs under SDL_AUDIODRIVER=dummy";
    Exercise(true);
}

} // namespace
