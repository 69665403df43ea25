// Output devices: the fallback to the null device, the null device's own thread, the SDL
// render device under SDL's dummy and disk drivers, and re-opening after a device change.
// Threaded: runs in the ThreadSanitizer tree too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/Effects/Reverb1Effect.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VxalTestSupport.h"
#include "host/audio/Audio.h"

namespace {

bool DriverIs(const char* name) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver && strcmp(driver, name) == 0;
}

// Waits for a condition that another thread brings about; fails after `seconds`.
template <typename Condition>
bool WaitFor(Condition condition, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A current context on whatever device the test opens, the mixer, and sources to play.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        MixClock_SetLastMixTime(0);
        context = ALdeviceContext::Create(nullptr);
        VXOpenAL_MakeContextCurrent(context);
        Audio_SetMixer(&mixer);
    }
    void TearDown() override {
        if (ALCdevice_struct* device = context->GetDevice()) ALCdevice_Close(device);
        context->SetDevice(nullptr);
        Audio_SetMixer(nullptr);
        ALdeviceContext::Destroy(context);
        host::audio::SetBackend(host::audio::Backend::Sdl);
        VXALClock_SetSource(nullptr, nullptr);
    }
    void Open() { context->SetDevice(VXOpenAL_OpenOutputDevice(nullptr)); }

    // A playing source of `seconds` of a 440 Hz tone at half scale.
    int32_t Tone(double seconds) {
        tone.resize(static_cast<size_t>(48000 * seconds));
        for (size_t n = 0; n < tone.size(); ++n) tone[n] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * n / 48000));
        int32_t buffer = 0, id = 0;
        VXOpenAL_GenBuffers(1, &buffer);
        VXOpenAL_BufferData(buffer, AL_FORMAT_MONO_FLOAT32, tone.data(), static_cast<int64_t>(tone.size() * 4), 48000);
        VXOpenAL_GenSources(1, &id);
        VXOpenAL_SourceSetInt(id, AL_BUFFER, buffer);
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STATIC);
        VXOpenAL_SourceSetInt(id, AL_DIRECT, 1);
        VXAL_SetTickTime(VXALClock_Nanoseconds());
        VXOpenAL_SourcePlay(id);
        return id;
    }
    int32_t State(int32_t id) { return vxal_test::SourceInt(id, AL_SOURCE_STATE); }

    ALdeviceContext* context = nullptr;
    AudioMixer mixer;
    std::vector<float> tone;
};

TEST_F(DeviceTest, WithoutAnOutputTheNullDeviceKeepsTimeOnTheVirtualClock) {
    host::audio::SetBackend(host::audio::Backend::None);
    vxal_test::VirtualClock::Install(1000000000);
    Open();
    const auto log = vxal_test::TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, 3);
    EXPECT_EQ(log[0].text, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    EXPECT_EQ(log[1].text, "Note: No audio will be heard.\n");
    ALCdevice_struct* device = context->GetDevice();
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    EXPECT_EQ(device->frequency, 48000u);
    EXPECT_EQ(device->NumChan, 2);

    const int32_t id = Tone(0.25);
    const int64_t start = VXAL_GetTickTime();
    ASSERT_TRUE(WaitFor([&] { return State(id) == AL_STOPPED; }));
    // It ends at the end of its data: a quarter second of (virtual) time, less at most the
    // one period the device was already counting when the source started (a period is
    // mixed whole once its time has passed, so the source's first frames can land in it).
    const int64_t period = int64_t{device->updateSize} * 1000000000 / device->frequency;
    EXPECT_GE(vxal_test::VirtualClock::now.load() - start, 250000000 - period);
}

TEST_F(DeviceTest, MixFormatsMapToDeviceFormats) {
    EXPECT_EQ(VXOpenAL_DeviceFormatOf(true, 32, 2), AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(VXOpenAL_DeviceFormatOf(true, 32, 6), AL_FORMAT_51CHN32);
    EXPECT_EQ(VXOpenAL_DeviceFormatOf(false, 16, 8), AL_FORMAT_71CHN16);
    EXPECT_EQ(VXOpenAL_DeviceFormatOf(false, 8, 1), AL_FORMAT_MONO8);
    EXPECT_EQ(VXOpenAL_DeviceFormatOf(false, 24, 2), 0);
    EXPECT_EQ(VXOpenAL_DeviceFormatOf(true, 32, 5), 0);
}

// What the host's output observer saw: the period's frames and the loudest sample.
std::atomic<int> g_ObservedFrames{0};
std::atomic<float> g_ObservedPeak{0.0f};
void ObservePeriod(const void* samples, int frames, long long) {
    g_ObservedFrames.store(frames);
    float peak = g_ObservedPeak.load();
    for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::fabs(static_cast<const float*>(samples)[i]));
    g_ObservedPeak.store(peak);
}

TEST_F(DeviceTest, SdlDummyOutputAdvancesSourcesInRealTime) {
    if (!DriverIs("dummy")) GTEST_SKIP() << "runs under SDL_AUDIODRIVER=dummy";
    Open();
    ALCdevice_struct* device = context->GetDevice();
    ASSERT_NE(dynamic_cast<ALCdevice_render*>(device), nullptr);
    EXPECT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    host::audio::ObserveOutput(ObservePeriod);
    const auto started = std::chrono::steady_clock::now();
    const int32_t id = Tone(0.3);
    ASSERT_TRUE(WaitFor([&] { return State(id) == AL_STOPPED; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    host::audio::ObserveOutput(nullptr);
    // The periods given to the device carried the tone.
    EXPECT_GT(g_ObservedFrames.load(), 0);
    EXPECT_NEAR(g_ObservedPeak.load(), 0.5f, 1e-3f);
}

TEST_F(DeviceTest, SdlDiskOutputHoldsThePlayedTone) {
    if (!DriverIs("disk")) GTEST_SKIP() << "runs under SDL_AUDIODRIVER=disk";
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_NE(path, nullptr);
    Open();
    const int32_t id = Tone(0.25);
    ASSERT_TRUE(WaitFor([&] { return State(id) == AL_STOPPED; }));
    ALCdevice_Close(context->GetDevice());
    context->SetDevice(nullptr);

    std::ifstream file(path, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples(raw.size() / sizeof(float));
    memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    // Left channel: the tone at half scale, crossing zero 880 times a second.
    size_t first = 0;
    while (first < samples.size() / 2 && samples[2 * first] == 0.0f) ++first;
    ASSERT_LT(first + 12000, samples.size() / 2) << "no tone in " << path;
    float peak = 0.0f;
    int crossings = 0;
    for (size_t f = first; f + 1 < first + 12000; ++f) {
        peak = std::max(peak, std::fabs(samples[2 * f]));
        crossings += (samples[2 * f] < 0.0f) != (samples[2 * f + 2] < 0.0f);
        ASSERT_EQ(samples[2 * f], samples[2 * f + 1]) << f;
    }
    EXPECT_NEAR(peak, 0.5f, 1e-3f);
    EXPECT_NEAR(crossings, 220, 2); // 12000 frames at 48000 Hz: a quarter second
}

// Last in this program: after the first device change every new device catches up.
TEST_F(DeviceTest, ReopenAfterANotificationSkipsTheGap) {
    if (!DriverIs("dummy")) GTEST_SKIP() << "runs under SDL_AUDIODRIVER=dummy";
    vxal_test::VirtualClock::Install(1000000000);
    // The old device: a null device at 44100 Hz whose periods the test renders.
    auto* old = new ALCdevice_null;
    old->frequency = 44100;
    ALCdevice_InitSpeakerLayout(old);
    context->SetDevice(old);
    const double reverb[] = {0, 0.7, 0.1, 0.35};
    const auto effect = std::static_pointer_cast<Reverb1Effect>(
        mixer.FindEffect(mixer.CreateEffect(AudioEffect_Reverb1, reverb)));
    EXPECT_EQ(effect->Comb(0, 0).size, 1116);

    const int32_t id = Tone(5.0);
    std::vector<int16_t> period(2 * 1600);
    old->RenderPeriod(period.data());
    ALsource* source = context->FindSource(id);
    const uint32_t before = source->offset;

    host::audio::RaiseDeviceChangeForTest("test device");
    ASSERT_TRUE(DeviceChange_TakePending());
    EXPECT_FALSE(DeviceChange_TakePending()); // once per notification
    char name[32] = {};
    VXOpenAL_GetChangedDeviceName(name, sizeof name);
    EXPECT_STREQ(name, "test device");

    vxal_test::VirtualClock::now += 500000000; // half a second without any device
    ASSERT_TRUE(VXOpenAL_ReopenOutputDevice());
    EXPECT_EQ(effect->Comb(0, 0).size, 1215); // told the new device's rate
    ASSERT_TRUE(WaitFor([&] {
        VXALLockScope lock(context->sourceLock);
        return source->offset != before;
    }));
    VXALLockScope lock(context->sourceLock);
    // The first period skipped the half second (24000 frames) on top of what it played.
    EXPECT_GE(source->offset, before + 24000u - 1024u);
    EXPECT_LT(source->offset, before + 24000u + 8192u);
}

} // namespace
