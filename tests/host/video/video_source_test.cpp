// The video source over clips written by the test: frames of known colours at their times as
// BGRX rows, the tone as 16-bit samples, seeking, and damaged or missing files refused or
// ended cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ClipWriter.h"
#include "host/video/Source.h"

namespace fs = std::filesystem;
using host::video::ReadResult;
using host::video::Sample;
using host::video::Source;

namespace {

class VideoSourceTest : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("video_source_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Clip(const char* name, const testvideo::ClipSpec& spec) {
    std::string path = (dir / name).string();
    std::string error;
    EXPECT_TRUE(testvideo::WriteClip(path, spec, &error)) << error;
    return path;
  }
};

uint32_t PixelAt(const Sample& s, uint32_t x, uint32_t y) {
  const uint8_t* p = s.data + y * s.stride + x * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST_F(VideoSourceTest, FramesComeOutAsBgrxAtTheirTimes) {
  testvideo::ClipSpec spec;
  spec.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  auto source = Source::Open(Clip("plain.mkv", spec).c_str(), nullptr);
  ASSERT_TRUE(source);
  const auto& info = source->Info();
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 48u);
  EXPECT_GE(info.videoStream, 0);
  EXPECT_EQ(info.audioStream, -1);
  EXPECT_TRUE(info.seekable);
  EXPECT_NEAR(double(info.duration), 4000000.0, 10000.0);

  Sample s;
  for (size_t i = 0; i < spec.colours.size(); ++i) {
    ASSERT_EQ(source->Read(&s), ReadResult::Sample) << i;
    EXPECT_TRUE(s.video);
    EXPECT_EQ(s.timestamp, int64_t(i) * 1000000);
    EXPECT_EQ(s.duration, 1000000);
    ASSERT_EQ(s.stride, 64u * 4);
    ASSERT_EQ(s.size, size_t(64 * 4 * 48));
    EXPECT_EQ(PixelAt(s, 0, 0), spec.colours[i]);
    EXPECT_EQ(PixelAt(s, 63, 47), spec.colours[i]);
  }
  EXPECT_EQ(source->Read(&s), ReadResult::EndOfStream);
  EXPECT_EQ(source->Read(&s), ReadResult::EndOfStream);

  ASSERT_TRUE(source->Seek(2000000));
  ASSERT_EQ(source->Read(&s), ReadResult::Sample);
  EXPECT_EQ(s.timestamp, 2000000);
  EXPECT_EQ(PixelAt(s, 10, 10), 0x0000FFu);
  ASSERT_TRUE(source->Seek(0));
  ASSERT_EQ(source->Read(&s), ReadResult::Sample);
  EXPECT_EQ(PixelAt(s, 10, 10), 0xFF0000u);
}

TEST_F(VideoSourceTest, TheToneComesOutAsSixteenBitSamples) {
  testvideo::ClipSpec spec;
  spec.colours = {0x000000, 0xFFFFFF};
  spec.sampleRate = 48000;
  spec.channels = 2;
  auto source = Source::Open(Clip("tone.mkv", spec).c_str(), nullptr);
  ASSERT_TRUE(source);
  EXPECT_GE(source->Info().audioStream, 0);
  EXPECT_EQ(source->Info().sampleRate, 48000u);
  EXPECT_EQ(source->Info().channels, 2);
  Sample s;
  size_t frames = 0, audioBytes = 0;
  int16_t peak = 0;
  while (source->Read(&s) == ReadResult::Sample) {
    if (s.video) {
      ++frames;
      continue;
    }
    audioBytes += s.size;
    const auto* pcm = reinterpret_cast<const int16_t*>(s.data);
    for (size_t i = 0; i < s.size / 2; ++i) peak = std::max<int16_t>(peak, pcm[i]);
  }
  EXPECT_EQ(frames, 2u);
  EXPECT_EQ(audioBytes, size_t(2 * 4800 * 2 * 2)) << "two tenths of a second, stereo, 16-bit";
  EXPECT_NEAR(peak, 16384, 2);
}

TEST_F(VideoSourceTest, MissingAndDamagedFilesFailCleanly) {
  std::string error;
  EXPECT_FALSE(Source::Open((dir / "missing.mkv").c_str(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Source::Open("", &error));

  testvideo::ClipSpec spec;
  spec.colours = {0xFF0000, 0x00FF00, 0x0000FF};
  spec.sampleRate = 22050;
  std::string good = Clip("good.mkv", spec);
  std::ifstream in(good, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 200u);

  std::vector<std::vector<char>> damaged;
  for (size_t cut : {size_t(0), size_t(4), size_t(40), bytes.size() / 3, bytes.size() / 2, bytes.size() - 7})
    damaged.emplace_back(bytes.begin(), bytes.begin() + long(cut));
  std::mt19937 random(1234);
  for (int round = 0; round < 12; ++round) {
    std::vector<char> copy = bytes;
    for (int flips = 0; flips < 1 + round * 4; ++flips) copy[random() % copy.size()] = char(random());
    damaged.push_back(copy);
  }
  std::vector<char> noise(5000);
  for (char& c : noise) c = char(random());
  damaged.push_back(noise);

  for (size_t i = 0; i < damaged.size(); ++i) {
    fs::path path = dir / ("damaged" + std::to_string(i) + ".mkv");
    std::ofstream(path, std::ios::binary).write(damaged[i].data(), long(damaged[i].size()));
    auto source = Source::Open(path.c_str(), nullptr);
    if (!source) continue;  // refused at the door
    Sample s;
    int reads = 0;
    ReadResult r;
    while ((r = source->Read(&s)) == ReadResult::Sample && ++reads < 1000) {
      if (s.video) {
        ASSERT_EQ(s.size, size_t(s.stride) * s.height) << i;
      }
    }
    EXPECT_LT(reads, 1000) << i;
    source->Seek(0);
  }
}

}  // namespace
