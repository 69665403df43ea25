#pragma once
// RIFF/WAVE sounds: a stream that copies PCM bytes from a file's data chunk, the stream-info
// query for such files, and the reader that turns a WAV image in memory into a device buffer.
#include <cstdint>
#include <string>

#include "VXAL/src/CompressedAudioStream.h"

struct AudioFileHandle;

// The header of an open WAV file, as the stream reads and checks it.
struct WavInfo {
    uint32_t riffId = 0;
    uint32_t riffSize = 0;
    uint32_t formType = 0;
    uint16_t audioFormat = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    AudioFileHandle* file = nullptr;
    std::string error; // empty when all is well

    // Leaves the file at the first data byte, or stores a message and forgets the file (the
    // caller closes it).
    static void ParseHeader(WavInfo& info, AudioFileHandle* file);
    // Header fields to zero, no file, no error.
    void Clear();
    double Duration() const; // seconds of whole and partial frames in the data chunk
};

class WavFileStream : public CompressedAudioStream {
public:
    explicit WavFileStream(std::string path);
    ~WavFileStream() override;

    void Open() override;
    void Close() override;
    void SetError(const std::string& text) override;
    void Decode(StreamBuffer& buffer) override;
    void Seek(double seconds) override;

    const WavInfo& GetWavInfo() const { return wav_; }

private:
    static void OnOpened(AudioFileHandle* file, void* stream);
    static void OnOpenFailed(void* stream);
    void Release();
    // Whole frames from the data chunk's start to the file position.
    int64_t FramePosition();

    std::string path_;
    WavInfo wav_;
};

void WavFile_GetStreamInfo(const char* path, StreamInfo* info);
// A device buffer over the samples inside the image (no copy), or 0 when refused.
int32_t WavImage_Parse(const uint8_t* image, int32_t bytes);
