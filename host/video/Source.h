#pragma once
// A video file opened for playback: its duration, whether it can seek, the frame size and its
// first video and audio streams, read sample by sample in file order. Video samples are whole
// frames as BGRX rows (blue, green, red, an unused byte), audio samples interleaved signed
// 16-bit PCM (mono stays mono, anything else becomes stereo). Decoding is in software on the
// calling thread, and scaling is bit-exact, so the same file gives the same bytes everywhere.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host::video {

// The largest frame a file may declare: a side and a byte count (bounded before allocating).
constexpr uint32_t kMaxFrameSide = 16384;
constexpr uint64_t kMaxFrameBytes = uint64_t(256) << 20;

// Times are in 100-nanosecond units from the start of the file.
struct SourceInfo {
  int64_t duration = 0;  // 0 when the file does not say
  bool seekable = false;
  uint32_t width = 0, height = 0;       // of the video stream; 0 without one
  int videoStream = -1, audioStream = -1;
  uint32_t sampleRate = 0;              // of the audio as delivered
  uint16_t channels = 0;                // 1 or 2
};

struct Sample {
  int stream = -1;
  bool video = false;
  int64_t timestamp = 0;
  int64_t duration = 0;  // 0 when unknown
  const uint8_t* data = nullptr;  // valid until the next Read or Seek
  size_t size = 0;
  uint32_t width = 0, height = 0, stride = 0;  // video: the frame's size and bytes per row
};

enum class ReadResult { Sample, EndOfStream, Failed };

class Source {
 public:
  // Null (with the reason in *error) when the file cannot be opened, holds neither video nor
  // audio, or declares a frame larger than the bounds above.
  static std::unique_ptr<Source> Open(const char* path, std::string* error);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  const SourceInfo& Info() const;
  // The next sample of either stream. A damaged packet is skipped; a file that cannot be read
  // on answers Failed, and the source stays usable for Seek.
  ReadResult Read(Sample* out);
  // Moves to the position: the next sample of each stream is the one that covers it. False when
  // the file cannot seek.
  bool Seek(int64_t position);

  struct State;

 private:
  explicit Source(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace host::video
