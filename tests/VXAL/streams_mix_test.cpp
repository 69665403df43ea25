// Streams end to end: a decoding task fills a buffer queue that a source plays into the null
// device's memory output, for an Ogg Vorbis file, an Ogg Vorbis image and a WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MixScene.h"
#include "StreamTestSupport.h"
#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/StreamDecoder.h"

namespace {

using vxal_test::MediaPath;

constexpr uint32_t kPeriod = 480;
constexpr int64_t kFrames = 24000; // sine_stereo: 0.5 s at 48000, stereo

// One streamed voice on the scene's device, its task stepped before every period.
class StreamPlayer {
public:
    explicit StreamPlayer(const SoundAsset& asset, const AudioVoice& settings) : scene(AL_FORMAT_STEREO_FLOAT32, kPeriod) {
        CreateAudioEngineState();
        AudioEngineState* state = *GetAudioEngineState();
        *state->GetBufferQueuePool() = std::make_unique<BufferQueuePool>();
        *state->GetStreamService() = std::make_unique<StreamService>();
        source = scene.Source(0);
        VXOpenAL_SourceSetInt(source, AL_SOURCE_TYPE, AL_STREAMING);
        ids[0] = source;
        Audio_GetSourceIds() = {ids, 1};
        AudioVoice voice = settings;
        voice.sourceIndex = 0;
        voice.soundId = kSoundId;
        decoder.Submit(DecodingTask(asset, voice));
        decoder.Step();
        VXOpenAL_SourcePlay(source);
    }
    ~StreamPlayer() {
        VXOpenAL_SourceStop(source);
        decoder.StopWorkers(); // its tasks close their files through the engine state
        Audio_GetSourceIds() = {};
        DestroyAudioEngineState();
    }
    // Renders periods, the decoder stepping before each; the output as floats.
    std::vector<float> Render(int periods) {
        std::vector<float> out;
        for (int i = 0; i < periods; ++i) {
            decoder.Step();
            const std::vector<float> period = vxal_test::As<float>(scene.Render(1));
            out.insert(out.end(), period.begin(), period.end());
        }
        return out;
    }
    int32_t State() { return scene.Find(source)->state; }
    // The stream frame playing now, through the buffers' position maps.
    int64_t PlaybackFrame() {
        float seconds = 0;
        VXOpenAL_SourceGetFloat(source, AL_SEC_OFFSET, &seconds);
        return std::llround(double{seconds} * 48000);
    }

    static constexpr uint32_t kSoundId = 77;
    vxal_test::Scene scene;
    static constexpr int kManual = 0;
    StreamDecoder decoder{&kManual};
    int32_t source = 0;
    int32_t ids[1] = {0};
};

struct Storage {
    const char* what;
    bool streamed;
    bool compressed;
    const char* file;
    double floorDb; // the lossy codec's floor, or near-exact for PCM
};
constexpr Storage kStorages[] = {
    {"Ogg Vorbis file", true, true, "sine_stereo.ogg", 30.0},
    {"Ogg Vorbis image", false, true, "sine_stereo.ogg", 30.0},
    {"WAV file", true, false, "sine_stereo.wav", 60.0},
};

SoundAsset AssetFor(const Storage& storage, const std::vector<uint8_t>& image) {
    SoundAsset asset;
    asset.name = storage.what;
    asset.streamed = storage.streamed;
    asset.compressed = storage.compressed;
    asset.fileName = MediaPath(storage.file);
    asset.imageData = image.data();
    asset.imageLength = static_cast<uint32_t>(image.size());
    return asset;
}

TEST(StreamsMixTest, EachStoragePlaysItsSourceAndStopsAtTheEnd) {
    const std::vector<int16_t> source = vxal_test::SourceSamples("sine_stereo");
    for (const Storage& storage : kStorages) {
        SCOPED_TRACE(storage.what);
        const std::vector<uint8_t> image = vxal_test::ReadFile(MediaPath(storage.file));
        StreamPlayer player(AssetFor(storage, image), AudioVoice{});
        const std::vector<float> out = player.Render(kFrames / kPeriod + 4);
        EXPECT_GT(vxal_test::RenderedSnr(out, 0, source, 0, kFrames), storage.floorDb);
        EXPECT_EQ(player.State(), AL_STOPPED);
        for (size_t i = kFrames * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    }
}

TEST(StreamsMixTest, LoopPointsRepeatTheirRangeAndTheOffsetStaysInside) {
    const std::vector<int16_t> source = vxal_test::SourceSamples("sine_stereo");
    for (const Storage& storage : kStorages) {
        SCOPED_TRACE(storage.what);
        const std::vector<uint8_t> image = vxal_test::ReadFile(MediaPath(storage.file));
        AudioVoice voice;
        voice.loop = true;
        voice.loopStart = 0.1; // frame 4800
        voice.loopEnd = 0.2;   // frame 9600
        StreamPlayer player(AssetFor(storage, image), voice);
        const std::vector<float> out = player.Render(60); // 28800 frames: past the file's end
        EXPECT_EQ(player.State(), AL_PLAYING);
        const int64_t offset = player.PlaybackFrame();
        EXPECT_GE(offset, 4800);
        EXPECT_LT(offset, 9600);
        // Each pass after the first plays frames 4800 to 9600 again.
        EXPECT_GT(vxal_test::RenderedSnr(out, 0, source, 0, 9600), storage.floorDb);
        EXPECT_GT(vxal_test::RenderedSnr(out, 9600, source, 4800, 4800), storage.floorDb);
        EXPECT_GT(vxal_test::RenderedSnr(out, 14400, source, 4800, 4800), storage.floorDb);
    }
}

TEST(StreamsMixTest, SeekResumesFromTheNewPosition) {
    const std::vector<int16_t> source = vxal_test::SourceSamples("sine_stereo");
    for (const Storage& storage : kStorages) {
        SCOPED_TRACE(storage.what);
        const std::vector<uint8_t> image = vxal_test::ReadFile(MediaPath(storage.file));
        StreamPlayer player(AssetFor(storage, image), AudioVoice{});
        player.Render(5);
        // As the engine core seeks a playing stream: drop what was decoded, then the command.
        VXOpenAL_SourceResetStream(player.source);
        player.decoder.PostCommand(StreamPlayer::kSoundId, StreamCommand::Seconds(StreamCommand::kSeek, 0.25));
        const std::vector<float> out = player.Render(10);
        // The source waits for the new data, then plays from frame 12000 on.
        double best = -1.0;
        for (size_t first = 0; first < 4 * kPeriod; ++first) best = std::max(best, vxal_test::RenderedSnr(out, first, source, 12000, 2400));
        EXPECT_GT(best, storage.floorDb);
        EXPECT_GE(player.PlaybackFrame(), 12000);
    }
}

} // namespace

namespace {

TEST(StreamsMixTest, DebugModeCapturesEachMixedPeriod) {
    const std::vector<uint8_t> image = vxal_test::ReadFile(MediaPath("sine_stereo.ogg"));
    StreamPlayer player(AssetFor(kStorages[1], image), AudioVoice{});
    AudioEngineState* state = *GetAudioEngineState();
    player.Render(1);
    EXPECT_EQ(state->GetDebugInfo().GetFrames(), 0); // nothing captured while the mode is off
    state->ClearDebugInfo();
    state->SetDebugMode(1);
    const std::vector<float> out = player.Render(2);
    AudioBuffer& captured = state->GetDebugInfo();
    ASSERT_EQ(captured.GetFrames(), static_cast<int32_t>(kPeriod));
    ASSERT_EQ(captured.GetChannels(), 2);
    for (uint32_t f = 0; f < kPeriod; ++f) {
        ASSERT_EQ(captured.GetSample(0, static_cast<int32_t>(f)), out[(kPeriod + f) * 2]) << f; // the last period
    }
    state->ClearDebugInfo();
}

} // namespace
