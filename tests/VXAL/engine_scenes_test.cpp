// Whole scenes through VXAL_Init on the null device, rendered into memory period by period on
// the virtual clock, with the stream decoder stepped by the sub-tick: exact golden PCM where
// no Ogg Vorbis decoding is involved, the codec's tolerance where it is, and the
// end-of-playback events in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Golden.h"
#include "MixScene.h"
#include "StreamTestSupport.h"
#include "TestMedia.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Main.h"
#include "VXAL/src/Audio_Queues.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/StreamDecoder.h"
#include "VXAL/src/VXAL_Error.h"
#include "host/audio/Audio.h"

// Events compare and print as values (found by argument lookup, so outside the test's namespace).
static bool operator==(const EndOfPlaybackEvent& a, const EndOfPlaybackEvent& b) {
    return a.soundId == b.soundId && a.assetId == b.assetId && a.wasStopped == b.wasStopped;
}
static std::ostream& operator<<(std::ostream& out, const EndOfPlaybackEvent& e) {
    return out << "{" << e.soundId << ", " << e.assetId << ", " << int{e.wasStopped} << "}";
}

namespace {

using vxal_test::As;
constexpr auto Image = vxal_test::GroupImage;
using vxal_test::MatchesGolden;
using vxal_test::MediaPath;

constexpr uint32_t kPeriod = 256;
constexpr int kPeriodsPerFrame = 2;
constexpr int kDecodeOnTheCallingThread = 0;

// The source against the output, started anywhere in the first four periods (streamed data
// arrives with the next frame's sub-tick).
double BestSnr(const std::vector<float>& rendered, const std::vector<int16_t>& source, size_t frames) {
    double best = -1;
    for (size_t first = 0; first < 4 * kPeriod; ++first) {
        best = std::max(best, vxal_test::RenderedSnr(rendered, first, source, 0, frames));
    }
    return best;
}

class EngineScenes : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        vxal_test::VirtualClock::Install(vxal_test::kStart);
        host::audio::SetBackend(host::audio::Backend::None);
        AudioVoice_ResetSoundIds();
        int32_t group = -1;
        ASSERT_EQ(VXAL_GroupCreate("audiogroup_default", "", &group), VXAL_OK);
    }
    void TearDown() override {
        VXAL_Quit();
        VXAL_EngineSetFalloffModel(0);
        MixClock_SetLastMixTime(0);
        vxal_test::InstallDefaults();
    }

    int32_t AddSound(const char* name, int32_t kind, const std::vector<uint8_t>* image, const char* file = nullptr) {
        SoundAssetDesc desc;
        desc.name = name;
        desc.kind = kind;
        desc.fileName = file;
        desc.indexInGroup = nextInGroup++;
        int32_t index = -1;
        EXPECT_EQ(VXAL_SoundAdd(&desc, &index), VXAL_OK);
        if (image) {
            EXPECT_EQ(VXAL_AssetSetImage(0, desc.indexInGroup, image->data()), VXAL_OK);
        }
        return index;
    }

    // The engine as the runner starts it, then its device swapped for one the test renders,
    // and its decoder for one that the sub-tick steps.
    void Start() {
        ASSERT_EQ(VXAL_Init(), VXAL_OK);
        ALdeviceContext* context = GetCurrentALContext();
        ALCdevice_Close(context->GetDevice());
        device = new ALCdevice_null;
        device->format = AL_FORMAT_STEREO_FLOAT32;
        device->frequency = 48000;
        device->updateSize = kPeriod;
        ALCdevice_InitSpeakerLayout(device);
        context->SetDevice(device);
        // What the started device's thread did to the clocks is forgotten.
        vxal_test::VirtualClock::now = vxal_test::kStart;
        MixClock_SetLastMixTime(0);
        *(*GetAudioEngineState())->GetDecoderHost() = std::make_unique<StreamDecoder>(&kDecodeOnTheCallingThread);
    }

    // One runner frame: the tick, the sub-tick and the events, then the frame's periods.
    void Frame() {
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        ASSERT_EQ(VXAL_SubTick(), VXAL_OK);
        EndOfPlaybackEvent event{};
        while (VXAL_PopEndOfPlaybackEvent(&event) == VXAL_OK) events.push_back(event);
    }
    void Render(int periods) {
        for (int p = 0; p < periods; ++p) {
            vxal_test::VirtualClock::now += int64_t{kPeriod} * 1000000000 / 48000;
            std::vector<uint8_t> period(size_t{kPeriod} * 2 * sizeof(float), 0xAB);
            device->RenderPeriod(period.data());
            out.insert(out.end(), period.begin(), period.end());
        }
    }
    int32_t Play(int32_t sound, float priority = 0, bool loop = false, int32_t emitter = -1) {
        SoundPlayParams params;
        params.sound = sound;
        params.priority = priority;
        params.loop = loop;
        params.mode = emitter >= 0 ? 2 : 0;
        params.emitter = emitter;
        int32_t id = -1;
        EXPECT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
        return id;
    }
    // The largest magnitude of the rendered frames [from, to).
    float Peak(size_t from, size_t to) const {
        const std::vector<float> samples = As<float>(out);
        float peak = 0;
        for (size_t i = from * 2; i < to * 2 && i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }

    ALCdevice_null* device = nullptr;
    int32_t nextInGroup = 0;
    std::vector<uint8_t> out;
    std::vector<EndOfPlaybackEvent> events;
};

TEST_F(EngineScenes, AnEmitterWithFalloffHeardByAMovingListener) {
    const std::vector<uint8_t> image =
        Image(vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sweep, 4800, 1, 48000, 16)));
    const int32_t sound = AddSound("sweep", 101, &image);
    Start();
    ASSERT_EQ(VXAL_EngineSetFalloffModel(4), VXAL_OK); // linear distance, clamped
    int32_t emitter = -1;
    ASSERT_EQ(VXAL_EmitterCreate(&emitter), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterSetFalloff(emitter, 10, 200, 1), VXAL_OK);
    ASSERT_EQ(VXAL_ListenerSetPosition(0, -20, 0, 0), VXAL_OK);
    Frame();
    ASSERT_EQ(Play(sound, 0, true, emitter), 400001);
    for (int frame = 0; frame < 13; ++frame) {
        Render(kPeriodsPerFrame);
        // The listener walks away past the emitter's maximum distance.
        ASSERT_EQ(VXAL_ListenerSetPosition(0, 20.0 * frame, 0, 0), VXAL_OK);
        Frame();
    }
    const size_t frameFrames = kPeriod * kPeriodsPerFrame;
    EXPECT_GT(Peak(0, frameFrames), 0.05f);
    EXPECT_LT(Peak(6 * frameFrames, 7 * frameFrames), Peak(0, frameFrames)); // 100 away
    EXPECT_EQ(Peak(12 * frameFrames, 13 * frameFrames), 0.0f);               // 200 away and more
    EXPECT_TRUE(MatchesGolden("engine_emitter_listener", out));
}

TEST_F(EngineScenes, AGroupFadeAStealAndAFadingStopWithTheirEventsInOrder) {
    const std::vector<uint8_t> low =
        Image(vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sweep, 4800, 1, 48000, 16)));
    const std::vector<uint8_t> high =
        Image(vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sine440, 4800, 2, 48000, 16)));
    const std::vector<uint8_t> blip =
        Image(vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Noise, 1200, 1, 24000, 16)));
    const int32_t lowSound = AddSound("low", 101, &low);
    const int32_t highSound = AddSound("high", 101, &high);
    const int32_t blipSound = AddSound("blip", 101, &blip);
    Start();
    ASSERT_EQ(VXAL_EngineSetNumVoices(2), VXAL_OK);
    Frame();
    ASSERT_EQ(Play(lowSound, 1, true), 400001);
    ASSERT_EQ(Play(highSound, 2, true), 400002);
    ASSERT_EQ(VXAL_GroupSetGain(0, 0.25, 40), VXAL_OK);
    for (int frame = 1; frame <= 12; ++frame) {
        Render(kPeriodsPerFrame);
        Frame();
        // Both voices are taken: the blip steals the lower priority's at once.
        if (frame == 2) {
            ASSERT_EQ(Play(blipSound, 3), 400003);
        }
        if (frame == 4) {
            ASSERT_EQ(VXAL_SoundStop(400002), VXAL_OK);
        }
    }
    float gain = 0;
    ASSERT_EQ(VXAL_GroupGetGain(0, &gain), VXAL_OK);
    EXPECT_EQ(gain, 0.25f);
    const std::vector<EndOfPlaybackEvent> expected = {
        {400001, static_cast<uint32_t>(lowSound), 1},
        {400002, static_cast<uint32_t>(highSound), 1},
        {400003, static_cast<uint32_t>(blipSound), 0},
    };
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(MatchesGolden("engine_fade_steal", out));
}

TEST_F(EngineScenes, AStreamedWavFile) {
    Start();
    int32_t stream = -1;
    ASSERT_EQ(VXAL_StreamCreate(MediaPath("sine_stereo.wav").c_str(), 0, &stream), VXAL_OK);
    Frame();
    ASSERT_EQ(Play(stream), 400001);
    for (int frame = 0; frame < 10; ++frame) {
        Render(kPeriodsPerFrame);
        Frame();
    }
    const std::vector<float> samples = As<float>(out);
    const std::vector<int16_t> source = vxal_test::SourceSamples("sine_stereo");
    EXPECT_GT(BestSnr(samples, source, samples.size() / 2 - 4 * kPeriod), 60.0);
    EXPECT_TRUE(MatchesGolden("engine_stream_wav", out));
    ASSERT_EQ(VXAL_SoundStop(400001), VXAL_OK);
}

// Each way of holding Ogg Vorbis data plays its source within the codec's tolerance, and ends
// with one event that reports no stop.
TEST_F(EngineScenes, OggVorbisDecodedPerVoiceOnLoadAndStreamed) {
    const std::vector<uint8_t> ogg = Image(vxal_test::ReadFile(MediaPath("sine_stereo.ogg")));
    const std::string file = MediaPath("sine_stereo.ogg");
    const int32_t perVoice = AddSound("per voice", 102, &ogg);
    const int32_t onLoad = AddSound("on load", 103, &ogg);
    const int32_t streamed = AddSound("streamed", 100, nullptr, file.c_str());
    const std::vector<int16_t> source = vxal_test::SourceSamples("sine_stereo");
    Start();
    uint32_t instance = 400001;
    for (int32_t sound : {perVoice, onLoad, streamed}) {
        SCOPED_TRACE(sound);
        out.clear();
        events.clear();
        Frame();
        ASSERT_EQ(Play(sound), static_cast<int32_t>(instance));
        // 0.5 s of sound, then a little silence.
        while (events.empty() && out.size() < size_t{30000} * 2 * sizeof(float)) {
            Render(kPeriodsPerFrame);
            Frame();
        }
        EXPECT_GT(BestSnr(As<float>(out), source, 23000), 30.0);
        EXPECT_EQ(events, (std::vector<EndOfPlaybackEvent>{{instance, static_cast<uint32_t>(sound), 0}}));
        ++instance;
    }
}

// A decoding task that fails stops its sound at the next tick, logged, reported as stopped.
// (When the device runs out of the stream's data first, the sound ends as if played out.)
TEST_F(EngineScenes, AStreamWhoseFileIsMissingEndsAsStopped) {
    const std::string missing = MediaPath("missing.ogg");
    const int32_t sound = AddSound("missing", 100, nullptr, missing.c_str());
    Start();
    Frame();
    ASSERT_EQ(Play(sound), 400001);
    vxal_test::TakeLog();
    Frame(); // the sub-tick's decoding round finds the file missing
    // The next tick takes the failed task before the device ran out of the stream's data:
    // it stops the sound itself, which the event then reports.
    Frame();
    Render(kPeriodsPerFrame);
    Frame();
    EXPECT_EQ(events, (std::vector<EndOfPlaybackEvent>{{400001, static_cast<uint32_t>(sound), 1}}));
    bool logged = false;
    for (const auto& line : vxal_test::TakeLog()) logged |= line.level == 2 && line.text.rfind("Error: ", 0) == 0;
    EXPECT_TRUE(logged);
    bool playing = true;
    ASSERT_EQ(VXAL_SoundIsPlaying(400001, &playing), VXAL_OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(Peak(0, out.size() / 8), 0.0f);
}

} // namespace
