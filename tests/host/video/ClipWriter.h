#pragma once
// Writes small test videos with the system's FFmpeg: lossless FFV1 frames of flat colours in a
// Matroska file, with an optional 16-bit PCM tone, so that tests know every pixel and sample.
#include <cstdint>
#include <string>
#include <vector>

namespace testvideo {

struct ClipSpec {
  int width = 64, height = 48;
  int framesPerSecond = 10;
  std::vector<uint32_t> colours;  // one frame each, 0xRRGGBB
  int sampleRate = 0;             // 0: no audio stream
  int channels = 2;
  double toneHz = 440.0;
  double toneAmplitude = 0.5;     // of full scale
};

// False with the reason when the file cannot be written.
bool WriteClip(const std::string& path, const ClipSpec& spec, std::string* error);

}  // namespace testvideo
