#pragma once
// Ogg Vorbis streams over the integer decoder: from an image in memory or from a file read
// through the stream service, plus the stream-info queries and the whole-image decode that
// the engine core uses when it prepares a sound.
#include <cstdint>
#include <memory>
#include <string>

#include "VXAL/src/CompressedAudioStream.h"

struct AudioFileHandle;
struct OggVorbis_File;

class VorbisStream : public CompressedAudioStream {
public:
    VorbisStream();
    ~VorbisStream() override;

    void Close() override;
    void SetError(const std::string& text) override;
    void Decode(StreamBuffer& buffer) override;
    void Seek(double seconds) override;

    // Reads rate, channels and lengths into `info`; with a stream attached a failure goes to
    // its SetError and the lengths to its fields, without one the failure is logged.
    static bool ReadInfo(OggVorbis_File* decoder, StreamInfo& info, VorbisStream* stream);

protected:
    std::unique_ptr<OggVorbis_File> decoder_;
};

class VorbisMemoryStream : public VorbisStream {
public:
    // The image stays the caller's and must outlive the stream.
    VorbisMemoryStream(const uint8_t* image, int64_t bytes);
    void Open() override;

    static size_t ReadCallback(void* destination, size_t size, size_t count, void* stream);
    static int SeekCallback(void* stream, int64_t offset, int whence);
    static int CloseCallback(void* stream);
    static long TellCallback(void* stream);

private:
    // The callbacks' bound. The size field cannot be it: once open it holds the decoder's raw
    // total, which leaves out the header pages, and a read bounded by it would run past the
    // image or stop short of its end.
    int64_t imageBytes_;
};

class VorbisFileStream : public VorbisStream {
public:
    explicit VorbisFileStream(std::string path);
    void Open() override;

private:
    static void OnOpened(AudioFileHandle* file, void* stream);
    static void OnOpenFailed(void* stream);
    std::string path_;
};

const char* VorbisErrorText(int code);
void VorbisMemory_GetStreamInfo(const uint8_t* image, uint32_t bytes, StreamInfo* info);
void VorbisFile_GetStreamInfo(const char* path, StreamInfo* info);

// The whole image decoded into one buffer whose block comes from the library's allocator, or
// null (logged, with `subject`, the sound it belongs to, after the message when given).
// Refuses a decoded size above the limit: the device takes a 32-bit size.
std::unique_ptr<StreamBuffer> DecodeVorbisImage(const uint8_t* image, uint32_t bytes, const char* subject = nullptr);
// The message with ": subject" added at the end of its line (before its line break).
std::string StreamMessageAbout(const std::string& text, const char* subject);
constexpr int64_t kVorbisImageDefaultLimit = 0x7FFFFFFF;
// Lowered by the fuzzer, so that damaged lengths do not allocate gigabytes.
void DecodeVorbisImage_SetLimit(int64_t bytes);
