// Ogg Vorbis streams over the generated media: decoded audio against its source, loops and
// their markers, loop-point clipping, seeks, damaged data, the info queries and whole images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "StreamTestSupport.h"
#include "VXAL/src/VorbisStream.h"

namespace {

using vxal_test::MediaPath;
using vxal_test::ReadFile;
using vxal_test::TakeLog;

// A stream buffer with its own block.
struct OwnedBuffer {
    explicit OwnedBuffer(int64_t bytes = BufferQueue::kBufferBytes)
        : block(static_cast<size_t>(bytes)), buffer(block.data(), bytes, -1) {}
    std::vector<uint8_t> block;
    StreamBuffer buffer;
};

// Decodes until the stream leaves state 2 (or `limit` buffers), gathering the samples and
// each buffer's markers as (sample index in the whole output, stream frame).
struct Decoded {
    std::vector<int16_t> samples;
    std::vector<std::pair<int64_t, int64_t>> markers;
};
Decoded DecodeAll(CompressedAudioStream& stream, int limit = 1000) {
    Decoded out;
    for (int i = 0; i < limit && stream.GetState() == CompressedAudioStream::kDecoding; ++i) {
        OwnedBuffer owned;
        stream.Decode(owned.buffer);
        const int64_t frameBase = static_cast<int64_t>(out.samples.size()) / stream.GetInfo().channels;
        for (const StreamMarker& marker : owned.buffer.GetMarkers()) {
            out.markers.emplace_back(frameBase + marker.bufferFrame, marker.streamFrame);
        }
        const auto* samples = reinterpret_cast<const int16_t*>(owned.block.data());
        out.samples.insert(out.samples.end(), samples, samples + owned.buffer.GetSize() / 2);
    }
    return out;
}

using vxal_test::SourceSamples;

class VorbisTest : public vxal_test::EngineFixture {
protected:
    std::unique_ptr<VorbisMemoryStream> OpenMemory(const std::string& name) {
        image = ReadFile(MediaPath(name + ".ogg"));
        auto stream = std::make_unique<VorbisMemoryStream>(image.data(), static_cast<int64_t>(image.size()));
        stream->Open();
        return stream;
    }
    std::vector<uint8_t> image;
};

TEST_F(VorbisTest, DecodedAudioMatchesItsSource) {
    for (const vxal_test::MediaFile& media : vxal_test::kMediaFiles) {
        SCOPED_TRACE(media.name);
        auto stream = OpenMemory(media.name);
        ASSERT_EQ(stream->GetState(), CompressedAudioStream::kDecoding) << stream->GetError();
        EXPECT_EQ(stream->GetInfo().rate, media.rate);
        EXPECT_EQ(stream->GetInfo().channels, media.channels);
        EXPECT_EQ(stream->GetTotal(), media.frames);
        EXPECT_EQ(stream->GetLoopEnd(), media.frames);
        EXPECT_DOUBLE_EQ(stream->GetInfo().duration, double(media.frames) / media.rate);
        const Decoded decoded = DecodeAll(*stream);
        EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
        ASSERT_EQ(decoded.samples.size(), size_t(media.frames) * media.channels);
        if (media.wave == vxal_test::Wave::Sine440) {
            const std::vector<int16_t> source = SourceSamples(media.name);
            EXPECT_GT(vxal_test::SnrDb(decoded.samples.data(), source.data(), source.size()), 30.0);
        }
        stream->Close();
        EXPECT_EQ(stream->GetState(), CompressedAudioStream::kClosed);
    }
}

TEST_F(VorbisTest, LoopOverTheWholeStreamNeverEndsAndMarksEachJump) {
    auto stream = OpenMemory("sweep_mono");
    const int64_t n = stream->GetTotal();
    stream->SetLoop(true);
    const Decoded decoded = DecodeAll(*stream, 8); // 8 x 8192 frames: almost three passes
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kDecoding);
    std::vector<int64_t> jumps;
    for (const auto& [at, frame] : decoded.markers) {
        if (frame == 0 && at > 0) jumps.push_back(at);
    }
    EXPECT_EQ(jumps, (std::vector<int64_t>{n, 2 * n}));
    // After a jump the audio starts over.
    EXPECT_EQ(0, memcmp(&decoded.samples[size_t(n)], &decoded.samples[0], 1000 * 2));
    stream->Close();
}

TEST_F(VorbisTest, ShortLoopStopsReadsAtItsEnd) {
    auto stream = OpenMemory("sine_mono");
    stream->SetLoop(true);
    stream->SetLoopEnd(0.1);   // frame 4410
    stream->SetLoopStart(0.05); // frame 2205
    const Decoded decoded = DecodeAll(*stream, 1);
    ASSERT_GE(decoded.markers.size(), 3u);
    EXPECT_EQ(decoded.markers[0], (std::pair<int64_t, int64_t>{0, 0}));
    EXPECT_EQ(decoded.markers[1], (std::pair<int64_t, int64_t>{4410, 2205}));
    EXPECT_EQ(decoded.markers[2], (std::pair<int64_t, int64_t>{4410 + 2205, 2205}));
    stream->Close();
}

TEST_F(VorbisTest, LoopPointsAreClippedToTheStream) {
    auto stream = OpenMemory("sine_mono"); // 44100 frames at 44100
    stream->SetLoopEnd(0);
    EXPECT_EQ(stream->GetLoopEnd(), 44100);
    stream->SetLoopEnd(5.0);
    EXPECT_EQ(stream->GetLoopEnd(), 44100);
    stream->SetLoopStart(2.0);
    EXPECT_EQ(stream->GetLoopStart(), 44099);
    stream->SetLoopStart(-1.0);
    EXPECT_EQ(stream->GetLoopStart(), 0);
    stream->SetLoopEnd(0.5);
    stream->SetLoopStart(0.5); // at the loop end: one frame before it
    EXPECT_EQ(stream->GetLoopStart(), 22049);
    stream->SetLoopEnd(0.25); // not after the start: one frame after it
    EXPECT_EQ(stream->GetLoopEnd(), 22050);
    stream->SetLoopEnd(-1.0);
    EXPECT_EQ(stream->GetLoopEnd(), 1);
    stream->Close();
}

TEST_F(VorbisTest, SeeksMoveRearmAndRefuseThePastEnd) {
    auto stream = OpenMemory("sine_mono");
    stream->Seek(0.0); // the current position: nothing happens
    EXPECT_EQ(stream->GetPosition(), 0);
    DecodeAll(*stream);
    ASSERT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    stream->Seek(0.0);
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kDecoding);
    stream->Seek(0.5);
    EXPECT_EQ(stream->GetPosition(), 22050);
    const Decoded rest = DecodeAll(*stream);
    EXPECT_EQ(rest.samples.size(), 22050u);
    EXPECT_EQ(rest.markers.front(), (std::pair<int64_t, int64_t>{0, 22050}));
    stream->Seek(10.0);
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kError);
    EXPECT_EQ(stream->GetError(), "Invalid argument value.\n");
}

TEST_F(VorbisTest, MemoryCallbacksStayInsideTheImage) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    VorbisMemoryStream stream(bytes, 10);
    uint8_t out[16] = {};
    EXPECT_EQ(VorbisMemoryStream::SeekCallback(&stream, 7, SEEK_SET), 0);
    EXPECT_EQ(VorbisMemoryStream::ReadCallback(out, 1, 16, &stream), 3u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(VorbisMemoryStream::TellCallback(&stream), 10);
    EXPECT_EQ(VorbisMemoryStream::SeekCallback(&stream, 5, SEEK_END), -1);
    EXPECT_EQ(VorbisMemoryStream::TellCallback(&stream), 10);
    EXPECT_EQ(VorbisMemoryStream::SeekCallback(&stream, -20, SEEK_CUR), -1);
    EXPECT_EQ(VorbisMemoryStream::TellCallback(&stream), 0);
    EXPECT_EQ(VorbisMemoryStream::SeekCallback(&stream, INT64_MAX, SEEK_END), -1);
    EXPECT_EQ(VorbisMemoryStream::TellCallback(&stream), 10);
    EXPECT_EQ(VorbisMemoryStream::SeekCallback(&stream, 1, 7), -1); // unknown origin
    EXPECT_EQ(VorbisMemoryStream::TellCallback(&stream), 10);
    EXPECT_EQ(VorbisMemoryStream::ReadCallback(out, 1, 4, &stream), 0u);
    EXPECT_EQ(VorbisMemoryStream::CloseCallback(&stream), 0);
}

TEST_F(VorbisTest, DamagedImagesEndInStateFourWithTheDecodersText) {
    const std::vector<uint8_t> good = ReadFile(MediaPath("sine_mono.ogg"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"not Ogg at all", ReadFile(MediaPath("sine_mono.wav"))});
    cases.push_back({"first page cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    std::vector<uint8_t> notVorbis = good;
    notVorbis[29] ^= 0xFF; // the identification packet's "vorbis" tag (the page check fails too)
    cases.push_back({"identification header damaged", notVorbis});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VorbisMemoryStream stream(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        stream.Open();
        EXPECT_EQ(stream.GetState(), CompressedAudioStream::kError);
        EXPECT_FALSE(stream.GetError().empty());
        EXPECT_NE(stream.GetError(), "Unknown error code.\n");
    }
}

TEST_F(VorbisTest, TruncationsAndBitFlipsNeverCrashAndEndOrFail) {
    const std::vector<uint8_t> good = ReadFile(MediaPath("sine_stereo.ogg"));
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 23 + 1) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        VorbisMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.Open();
        DecodeAll(stream);
        EXPECT_NE(stream.GetState(), CompressedAudioStream::kDecoding) << cut;
        stream.Close();
    }
    for (size_t at = 0; at < good.size(); at += 97) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= uint8_t(1u << (at % 8));
        VorbisMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.Open();
        DecodeAll(stream);
        stream.Seek(0.25);
        DecodeAll(stream);
        stream.Close();
    }
}

TEST_F(VorbisTest, FileStreamDecodesLikeTheMemoryStream) {
    auto memory = OpenMemory("sine_stereo");
    const Decoded expected = DecodeAll(*memory);
    VorbisFileStream file(MediaPath("sine_stereo.ogg"));
    file.Open(); // the default callbacks complete inside the open
    ASSERT_EQ(file.GetState(), CompressedAudioStream::kDecoding) << file.GetError();
    EXPECT_EQ(DecodeAll(file).samples, expected.samples);
    file.Close();

    VorbisFileStream missing(MediaPath("missing.ogg"));
    missing.Open();
    EXPECT_EQ(missing.GetState(), CompressedAudioStream::kError);
    EXPECT_EQ(missing.GetError(), "Failed to open file stream\n");
    VorbisFileStream notOgg(MediaPath("sine_stereo.wav"));
    notOgg.Open();
    EXPECT_EQ(notOgg.GetState(), CompressedAudioStream::kError);
    EXPECT_EQ(notOgg.GetError(), VorbisErrorText(-132));
}

// An open callback that completes only when the test says so: the stream stays opening.
void* g_PendingRequest = nullptr;
VXALFileFailed g_PendingFailure = nullptr;
int CompletesLater(const char*, void* request, VXALFileOpened, VXALFileFailed onFailed) {
    g_PendingRequest = request;
    g_PendingFailure = onFailed;
    return 0;
}

TEST_F(VorbisTest, SetErrorWhileOpeningLeavesTheDecoderAlone) {
    VXALFileSystemCallbacks table = VXAL_FileSystem();
    table.open = CompletesLater;
    VXAL_SetFileSystemCallbacks(&table);
    VorbisFileStream stream(MediaPath("sine_mono.ogg"));
    stream.Open();
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kOpening);
    stream.SetError("given up\n"); // no decoder state to release
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kError);
    EXPECT_EQ(stream.GetError(), "given up\n");
    g_PendingFailure(g_PendingRequest); // the late completion only records its own text
    EXPECT_EQ(stream.GetError(), "Failed to open file stream\n");
    VXAL_SetFileSystemCallbacks(nullptr);
}

TEST_F(VorbisTest, InfoQueriesFillOrLogAndLeaveTheInfo) {
    image = ReadFile(MediaPath("sine_stereo.ogg"));
    StreamInfo info;
    VorbisMemory_GetStreamInfo(image.data(), static_cast<uint32_t>(image.size()), &info);
    EXPECT_EQ(info.rate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_DOUBLE_EQ(info.duration, 0.5);
    StreamInfo fromFile;
    VorbisFile_GetStreamInfo(MediaPath("sine_stereo.ogg").c_str(), &fromFile);
    EXPECT_EQ(fromFile.rate, 48000);
    EXPECT_DOUBLE_EQ(fromFile.duration, 0.5);
    EXPECT_TRUE(TakeLog().empty());

    StreamInfo untouched;
    VorbisMemory_GetStreamInfo(image.data(), 100, &untouched);
    VorbisFile_GetStreamInfo(MediaPath("missing.ogg").c_str(), &untouched);
    VorbisFile_GetStreamInfo(MediaPath("sine_stereo.wav").c_str(), &untouched);
    EXPECT_EQ(untouched.rate, 0);
    EXPECT_EQ(untouched.duration, -1.0);
    const auto log = TakeLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].level, 2);
    EXPECT_EQ(log[1].text, "Error: Failed to open file stream\n");
    // The decoder's text keeps its own line end inside the message's.
    EXPECT_EQ(log[2].text, std::string("Error: Failed to open file stream: ") + VorbisErrorText(-132) + "\n");
}

TEST_F(VorbisTest, WholeImageDecodeFillsItsBufferOrRefusesAboveTheLimit) {
    image = ReadFile(MediaPath("sine_stereo.ogg"));
    std::unique_ptr<StreamBuffer> buffer = DecodeVorbisImage(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), 24000 * 2 * 2);
    EXPECT_EQ(buffer->GetSpace(), 0);
    EXPECT_EQ(buffer->GetFrequency(), 48000);
    EXPECT_EQ(buffer->GetFormat(), AL_FORMAT_STEREO16);
    EXPECT_TRUE(TakeLog().empty());
    VXAL_Free(buffer->GetData());

    DecodeVorbisImage_SetLimit(24000 * 4 - 1);
    EXPECT_EQ(DecodeVorbisImage(image.data(), static_cast<uint32_t>(image.size())), nullptr);
    DecodeVorbisImage_SetLimit(kVorbisImageDefaultLimit);
    EXPECT_EQ(DecodeVorbisImage(image.data(), 50), nullptr);
    const auto log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, 2);
}

TEST_F(VorbisTest, ARefusedImageNamesItsSoundOnTheMessagesLine) {
    const std::string notVorbis(64, 'x');
    EXPECT_EQ(DecodeVorbisImage(reinterpret_cast<const uint8_t*>(notVorbis.data()), 64, "sound 7 \"snd_hum\""),
              nullptr);
    const auto log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Bitstream/page/packet is not Vorbis data.: sound 7 \"snd_hum\"\n");
    EXPECT_EQ(StreamMessageAbout("Text.\n", nullptr), "Text.\n");
    EXPECT_EQ(StreamMessageAbout("Text.", "a.ogg"), "Text.: a.ogg\n");
}

TEST(VorbisErrorTextTest, KnownAndUnknownCodes) {
    EXPECT_STREQ(VorbisErrorText(-1), "The call returned a 'false' status.\n");
    EXPECT_STREQ(VorbisErrorText(-133), "Invalid Vorbis bitstream header.\n");
    EXPECT_STREQ(VorbisErrorText(-138), "Bitstream is not seekable.\n");
    EXPECT_STREQ(VorbisErrorText(-4), "Unknown error code.\n");
    EXPECT_STREQ(VorbisErrorText(0), "Unknown error code.\n");
}

} // namespace
