// WAV file streams and images: every header check with its message, the layouts that open,
// decoding with loops and seeks, sizes past the file's end, the info query and the images.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "StreamTestSupport.h"
#include "VXAL/src/StreamService.h"
#include "VXAL/src/WavFileStream.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

using vxal_test::BuildWav;
using vxal_test::Chunk;
using vxal_test::TakeLog;
using vxal_test::Wave;
using vxal_test::WaveLayout;
using vxal_test::WavLayout;

class WavTest : public vxal_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        char pattern[] = "/tmp/vxal_wav_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        for (const std::string& path : written) unlink(path.c_str());
        rmdir(folder.c_str());
        EngineFixture::TearDown();
    }
    std::string Write(const std::vector<uint8_t>& bytes) {
        written.push_back(folder + "/" + std::to_string(written.size()) + ".wav");
        vxal_test::WriteFile(written.back(), bytes);
        return written.back();
    }
    // Opens a stream on the bytes (the default callbacks complete inside the open).
    std::unique_ptr<WavFileStream> Open(const std::vector<uint8_t>& bytes) {
        auto stream = std::make_unique<WavFileStream>(Write(bytes));
        stream->Open();
        return stream;
    }
    // Decodes until the stream leaves state 2, or `limit` buffers.
    std::vector<uint8_t> DecodeAll(WavFileStream& stream, std::vector<StreamMarker>* markers = nullptr,
                                   int limit = 100) {
        std::vector<uint8_t> out;
        for (int i = 0; i < limit && stream.GetState() == CompressedAudioStream::kDecoding; ++i) {
            std::vector<uint8_t> block(BufferQueue::kBufferBytes);
            StreamBuffer buffer(block.data(), static_cast<int64_t>(block.size()), -1);
            stream.Decode(buffer);
            const int64_t base = static_cast<int64_t>(out.size()) / stream.GetWavInfo().blockAlign;
            if (markers) {
                for (StreamMarker m : buffer.GetMarkers()) markers->push_back({base + m.bufferFrame, m.streamFrame});
            }
            out.insert(out.end(), block.begin(), block.begin() + buffer.GetSize());
        }
        return out;
    }

    std::string folder;
    std::vector<std::string> written;
};

TEST_F(WavTest, EveryHeaderCheckInItsOrderWithItsMessage) {
    const WavLayout good = WaveLayout(Wave::Sine440, 100, 2, 22050, 16);
    auto edited = [&good](auto edit) {
        WavLayout w = good;
        edit(w);
        return BuildWav(w);
    };
    auto patched = [&good](size_t at, const char* bytes, size_t count) {
        std::vector<uint8_t> wav = BuildWav(good);
        memcpy(&wav[at], bytes, count);
        return wav;
    };
    const std::vector<uint8_t> whole = BuildWav(good);
    std::vector<uint8_t> cutInFmt = whole;
    cutInFmt.resize(12 + 8 + 10);
    std::vector<uint8_t> shortFmt = patched(16, "\x0c\0\0\0", 4); // a 12-byte "fmt " chunk
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {std::vector<uint8_t>(whole.begin(), whole.begin() + 11), "Failed to read RIFF header\n"},
        {patched(0, "RIFX", 4), "File is not of RIFF format\n"},
        {patched(4, "\x03\0\0\0", 4), "RIFF chunk size is invalid\n"},
        {patched(8, "WAVF", 4), "File is not of WAV format\n"},
        {cutInFmt, "Failed to read 'fmt' subchunk\n"},
        {shortFmt, "Failed to read 'fmt' subchunk\n"},
        {edited([](WavLayout& w) { w.format = 3; }), "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n"},
        {edited([](WavLayout& w) { w.channels = 4; }), "Invalid 'fmt' subchunk: Number of channels is not supported\n"},
        {edited([](WavLayout& w) { w.rate = 96000; }), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
        {edited([](WavLayout& w) { w.bits = 24; }), "Invalid 'fmt' subchunk: Bit depth is not supported\n"},
        {edited([](WavLayout& w) { w.byteRateDelta = 1; }), "Invalid 'fmt' subchunk: Byte rate is invalid\n"},
        {patched(32, "\x03\0", 2), "Invalid 'fmt' subchunk: Block align is invalid\n"},
        {edited([](WavLayout& w) { w.withData = false; }), "Failed to find 'data' subchunk\n"},
        {std::vector<uint8_t>(whole.begin(), whole.begin() + 12), "Failed to find 'fmt' subchunk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto stream = Open(c.bytes);
        EXPECT_EQ(stream->GetState(), CompressedAudioStream::kError);
        EXPECT_EQ(stream->GetError(), c.message);
        EXPECT_EQ(stream->GetWavInfo().file, nullptr); // closed, record cleared
        EXPECT_EQ(stream->GetWavInfo().sampleRate, 0u);
    }
    auto missing = std::make_unique<WavFileStream>(folder + "/missing.wav");
    missing->Open();
    EXPECT_EQ(missing->GetError(), "Failed to open file stream\n");
}

TEST_F(WavTest, AcceptedLayoutsPlayExactlyTheirDataChunk) {
    struct Case {
        const char* what;
        WavLayout layout;
    };
    std::vector<Case> cases;
    cases.push_back({"plain 16-bit stereo", WaveLayout(Wave::Sine440, 3000, 2, 44100, 16)});
    cases.push_back({"8-bit mono", WaveLayout(Wave::Noise, 5000, 1, 11025, 8)});
    WavLayout extended = WaveLayout(Wave::Sweep, 777, 1, 48000, 16);
    extended.fmtExtra = 2; // an 18-byte "fmt " chunk with its extension size
    cases.push_back({"18-byte fmt", extended});
    WavLayout oddChunk = WaveLayout(Wave::Sine440, 1000, 1, 5512, 16);
    oddChunk.before = {Chunk("LIST", std::vector<uint8_t>(5, 0x41))};
    oddChunk.middle = {Chunk("junk", std::vector<uint8_t>(3, 0x42))};
    oddChunk.after = {Chunk("cue ", std::vector<uint8_t>(24, 0x7F))}; // never played
    cases.push_back({"odd unknown chunks", oddChunk});
    WavLayout dataFirst = WaveLayout(Wave::Sine440, 1001, 1, 32000, 16);
    dataFirst.dataFirst = true;
    cases.push_back({"data before fmt", dataFirst});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = Open(BuildWav(c.layout));
        ASSERT_EQ(stream->GetState(), CompressedAudioStream::kDecoding) << stream->GetError();
        const int64_t frames = static_cast<int64_t>(c.layout.pcm.size()) / (c.layout.channels * c.layout.bits / 8);
        EXPECT_EQ(stream->GetTotal(), frames);
        EXPECT_EQ(stream->GetInfo().rate, static_cast<int32_t>(c.layout.rate));
        EXPECT_EQ(stream->GetInfo().channels, c.layout.channels);
        EXPECT_DOUBLE_EQ(stream->GetInfo().duration, double(frames) / c.layout.rate);
        EXPECT_EQ(DecodeAll(*stream), c.layout.pcm);
        EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
        stream->Close();
        EXPECT_EQ(stream->GetState(), CompressedAudioStream::kClosed);
    }
}

TEST_F(WavTest, WholeFileLoopNeverEndsAndMarksEachJump) {
    const WavLayout layout = WaveLayout(Wave::Sine440, 3000, 2, 44100, 16); // 12000 bytes
    auto stream = Open(BuildWav(layout));
    stream->SetLoop(true);
    std::vector<StreamMarker> markers;
    const std::vector<uint8_t> out = DecodeAll(*stream, &markers, 3);
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kDecoding);
    ASSERT_EQ(out.size(), 3u * BufferQueue::kBufferBytes);
    std::vector<int64_t> jumps;
    for (const StreamMarker& m : markers) {
        if (m.streamFrame == 0 && m.bufferFrame > 0) jumps.push_back(m.bufferFrame);
    }
    EXPECT_EQ(jumps, (std::vector<int64_t>{3000, 6000, 9000, 12000}));
    EXPECT_EQ(0, memcmp(out.data() + 12000, layout.pcm.data(), 12000));
    stream->Close();
}

TEST_F(WavTest, SeeksMoveByFramesAndPastTheEndEndsTheStream) {
    const WavLayout layout = WaveLayout(Wave::Sweep, 4000, 1, 22050, 16);
    auto stream = Open(BuildWav(layout));
    stream->Seek(1000.0 / 22050);
    EXPECT_EQ(stream->GetPosition(), 1000);
    std::vector<StreamMarker> markers;
    const std::vector<uint8_t> rest = DecodeAll(*stream, &markers);
    EXPECT_EQ(rest, std::vector<uint8_t>(layout.pcm.begin() + 2000, layout.pcm.end()));
    EXPECT_EQ(markers.front().streamFrame, 1000);
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    stream->Seek(0.0); // back to the start: decoding again
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kDecoding);
    stream->Seek(10.0);
    EXPECT_TRUE(DecodeAll(*stream).empty());
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    stream->Seek(-1.0); // never into the header
    EXPECT_EQ(stream->GetPosition(), 0);
    stream->Close();
}

TEST_F(WavTest, ChunkSizesPastTheFileEndEndAtTheFileEnd) {
    WavLayout layout = WaveLayout(Wave::Sine440, 500, 1, 44100, 16);
    std::vector<uint8_t> bytes = BuildWav(layout);
    memcpy(&bytes[40], "\xff\xff\xff\x7f", 4); // data size far past the end
    auto stream = Open(bytes);
    ASSERT_EQ(stream->GetState(), CompressedAudioStream::kDecoding);
    EXPECT_EQ(DecodeAll(*stream), layout.pcm);
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    stream->Close();

    layout.before = {Chunk("LIST", {1, 2})};
    bytes = BuildWav(layout);
    memcpy(&bytes[16], "\xff\xff\xff\xff", 4); // an unknown chunk that swallows the rest
    auto swallowed = Open(bytes);
    EXPECT_EQ(swallowed->GetError(), "Failed to find 'fmt' subchunk\n");
}

TEST_F(WavTest, InfoQueryFillsOrLogsAndLeavesTheInfo) {
    StreamInfo info;
    WavFile_GetStreamInfo(Write(BuildWav(WaveLayout(Wave::Sine440, 11025, 2, 22050, 8))).c_str(), &info);
    EXPECT_EQ(info.rate, 22050);
    EXPECT_EQ(info.channels, 2);
    EXPECT_DOUBLE_EQ(info.duration, 0.5);
    EXPECT_TRUE(TakeLog().empty());
    StreamInfo untouched;
    WavFile_GetStreamInfo((folder + "/missing.wav").c_str(), &untouched);
    WavLayout bad = WaveLayout(Wave::Sine440, 10, 1, 96000, 16);
    WavFile_GetStreamInfo(Write(BuildWav(bad)).c_str(), &untouched);
    EXPECT_EQ(untouched.rate, 0);
    const auto log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Error: Failed to open file stream\n");
    EXPECT_EQ(log[1].text, "Error: Failed to open file stream: Invalid 'fmt' subchunk: Sample rate is not supported\n\n");
}

TEST_F(WavTest, ImagesGiveADeviceBufferOrZero) {
    const std::vector<uint8_t> good = BuildWav(WaveLayout(Wave::Sine440, 200, 2, 44100, 16));
    const int32_t id = WavImage_Parse(good.data(), static_cast<int32_t>(good.size()));
    EXPECT_NE(id, 0);
    EXPECT_TRUE(VXOpenAL_IsBuffer(id));
    WavLayout odd = WaveLayout(Wave::Noise, 99, 1, 11025, 8); // odd data size, odd chunk before
    odd.before = {Chunk("LIST", {1, 2, 3})};
    const std::vector<uint8_t> oddBytes = BuildWav(odd);
    EXPECT_NE(WavImage_Parse(oddBytes.data(), static_cast<int32_t>(oddBytes.size())), 0);

    const std::vector<uint8_t> three = BuildWav(WaveLayout(Wave::Sine440, 20, 3, 44100, 16));
    EXPECT_EQ(WavImage_Parse(three.data(), static_cast<int32_t>(three.size())), 0);
    WavLayout dataFirst = WaveLayout(Wave::Sine440, 20, 1, 44100, 16);
    dataFirst.dataFirst = true;
    const std::vector<uint8_t> dataFirstBytes = BuildWav(dataFirst);
    EXPECT_EQ(WavImage_Parse(dataFirstBytes.data(), static_cast<int32_t>(dataFirstBytes.size())), 0);
    // Every cut of a good image stays inside it and is refused.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_EQ(WavImage_Parse(bytes.data(), static_cast<int32_t>(bytes.size())), 0) << cut;
    }
    EXPECT_EQ(WavImage_Parse(good.data(), -5), 0);
}

} // namespace
