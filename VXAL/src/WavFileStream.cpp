#include "VXAL/src/WavFileStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr uint32_t FourCC(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

bool ReadExactly(void* destination, size_t bytes, AudioFileHandle* file) {
    return VXALFile_Read(destination, 1, bytes, file) == bytes;
}

// The checks of a "fmt " chunk in their order; null when it is accepted.
const char* CheckFormat(const WavInfo& info) {
    if (info.audioFormat != 1) return "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n";
    if (info.channels != 1 && info.channels != 2) return "Invalid 'fmt' subchunk: Number of channels is not supported\n";
    switch (info.sampleRate) {
    case 5512:
    case 11025:
    case 22050:
    case 32000:
    case 44100:
    case 48000: break;
    default: return "Invalid 'fmt' subchunk: Sample rate is not supported\n";
    }
    if (info.bitsPerSample != 8 && info.bitsPerSample != 16) return "Invalid 'fmt' subchunk: Bit depth is not supported\n";
    const uint32_t sampleBytes = info.bitsPerSample / 8u;
    if (info.byteRate != info.sampleRate * info.channels * sampleBytes) return "Invalid 'fmt' subchunk: Byte rate is invalid\n";
    if (info.blockAlign != info.channels * sampleBytes) return "Invalid 'fmt' subchunk: Block align is invalid\n";
    return nullptr;
}

} // namespace

// ---- WavInfo ----

void WavInfo::Clear() { *this = WavInfo{}; }

double WavInfo::Duration() const { return static_cast<double>(dataSize) / (static_cast<double>(blockAlign) * sampleRate); }

void WavInfo::ParseHeader(WavInfo& info, AudioFileHandle* file) {
    info.file = file;
    auto fail = [&info](const char* text) {
        info.error = text;
        info.file = nullptr;
    };
    uint8_t header[12];
    if (!ReadExactly(header, sizeof header, file)) return fail("Failed to read RIFF header\n");
    info.riffId = Get32(header);
    info.riffSize = Get32(header + 4);
    info.formType = Get32(header + 8);
    if (info.riffId != FourCC("RIFF")) return fail("File is not of RIFF format\n");
    if (info.riffSize < 4) return fail("RIFF chunk size is invalid\n");
    if (info.formType != FourCC("WAVE")) return fail("File is not of WAV format\n");

    bool haveFormat = false;
    bool haveData = false;
    while (!haveFormat || !haveData) {
        uint8_t chunk[8];
        if (!ReadExactly(chunk, 4, file) || !ReadExactly(chunk + 4, 4, file)) break;
        const uint32_t id = Get32(chunk);
        const int64_t size = Get32(chunk + 4);
        const int64_t padded = size + (size & 1);
        if (id == FourCC("fmt ")) {
            uint8_t body[16];
            // A chunk shorter than its 16 fields would have them read from the next chunk.
            if (size < 16 || !ReadExactly(body, sizeof body, file)) return fail("Failed to read 'fmt' subchunk\n");
            info.audioFormat = Get16(body);
            info.channels = Get16(body + 2);
            info.sampleRate = Get32(body + 4);
            info.byteRate = Get32(body + 8);
            info.blockAlign = Get16(body + 12);
            info.bitsPerSample = Get16(body + 14);
            if (const char* text = CheckFormat(info)) return fail(text);
            haveFormat = true;
            if (padded > 16) VXALFile_Seek(file, padded - 16, SEEK_CUR);
        } else if (id == FourCC("data")) {
            info.dataSize = static_cast<uint32_t>(size);
            info.dataOffset = static_cast<uint32_t>(VXALFile_Tell(file));
            haveData = true;
            // A data chunk before the "fmt " chunk: walk on past its samples to find it.
            if (!haveFormat) VXALFile_Seek(file, padded, SEEK_CUR);
        } else {
            VXALFile_Seek(file, padded, SEEK_CUR);
        }
    }
    if (!haveFormat) return fail("Failed to find 'fmt' subchunk\n");
    if (!haveData) return fail("Failed to find 'data' subchunk\n");
    VXALFile_Seek(file, info.dataOffset, SEEK_SET);
}

// ---- WavFileStream ----

WavFileStream::WavFileStream(std::string path) : path_(std::move(path)) {}

// An owner that deletes the stream still open (a worker stopped with tasks in flight) must
// not leak its file.
WavFileStream::~WavFileStream() { Release(); }

void WavFileStream::Release() {
    if (wav_.file) VXALFile_Close(wav_.file);
    wav_.Clear();
}

void WavFileStream::Open() {
    state_ = kOpening;
    VXALFile_OpenAsync(path_.c_str(), this, OnOpened, OnOpenFailed);
}

void WavFileStream::Close() {
    Release();
    state_ = kClosed;
}

void WavFileStream::SetError(const std::string& text) {
    const std::string copy = text; // the text may be the record's own, which Release empties
    Release();
    state_ = kError;
    error_ = copy;
}

void WavFileStream::OnOpened(AudioFileHandle* file, void* data) {
    auto* stream = static_cast<WavFileStream*>(data);
    WavInfo& wav = stream->wav_;
    WavInfo::ParseHeader(wav, file);
    if (!wav.error.empty()) {
        VXALFile_Close(file);
        stream->SetError(wav.error);
        return;
    }
    stream->source_ = file;
    stream->state_ = kDecoding;
    stream->info_.rate = static_cast<int32_t>(wav.sampleRate);
    stream->info_.channels = wav.channels;
    stream->info_.duration = wav.Duration();
    stream->size_ = stream->total_ = stream->loopEnd_ = wav.dataSize / wav.blockAlign;
}

void WavFileStream::OnOpenFailed(void* data) { static_cast<WavFileStream*>(data)->SetError("Failed to open file stream\n"); }

int64_t WavFileStream::FramePosition() {
    return (static_cast<uint32_t>(VXALFile_Tell(wav_.file)) - wav_.dataOffset) / wav_.blockAlign;
}

void WavFileStream::Decode(StreamBuffer& buffer) {
    const int64_t a = wav_.blockAlign;
    buffer.SetFormat(info_.rate, info_.channels, wav_.bitsPerSample / 8);
    buffer.AddMarker(buffer.GetSize() / a, position_);
    for (;;) {
        int64_t space = buffer.GetSpace();
        if (space <= 0) return;
        if (loop_ && InLoopRange()) space = a * std::min(space / a, loopEnd_ - position_);
        space = std::min(space, std::max<int64_t>(total_ - position_, 0) * a);
        if (space == 0) {
            state_ = kEnded;
            return;
        }
        const size_t n = VXALFile_Read(buffer.GetWritePointer(), 1, static_cast<size_t>(space), wav_.file);
        if (n == 0) {
            state_ = kEnded;
            return;
        }
        const int64_t previous = position_;
        buffer.Advance(static_cast<int64_t>(n));
        position_ = FramePosition();
        if (loop_ && previous < loopEnd_ && position_ >= loopEnd_) {
            VXALFile_Seek(wav_.file, wav_.dataOffset + a * loopStart_, SEEK_SET);
            position_ = FramePosition();
            buffer.AddMarker(buffer.GetSize() / a, position_);
        }
    }
}

void WavFileStream::Seek(double seconds) {
    // Kept inside the data chunk: before it lie the header bytes, and past its end there is
    // nothing to play either way.
    const int64_t target = std::clamp<int64_t>(SecondsToFrames(seconds), 0, total_);
    if (target == position_) return;
    VXALFile_Seek(wav_.file, wav_.dataOffset + wav_.blockAlign * target, SEEK_SET);
    position_ = FramePosition();
    Rearm();
}

// ---- info query and images ----

namespace {

void WavFileInfo_OnOpened(AudioFileHandle* file, void* destination) {
    WavInfo wav;
    WavInfo::ParseHeader(wav, file);
    if (!wav.error.empty()) {
        VXALFile_Close(file);
        VXALLog_Printf(2, "Error: Failed to open file stream: %s\n", wav.error.c_str());
        return;
    }
    auto* info = static_cast<StreamInfo*>(destination);
    info->rate = static_cast<int32_t>(wav.sampleRate);
    info->channels = wav.channels;
    info->duration = wav.Duration();
    VXALFile_Close(file);
}

void WavFileInfo_OnFailed(void*) { VXALLog_Printf(2, "Error: Failed to open file stream\n"); }

} // namespace

void WavFile_GetStreamInfo(const char* path, StreamInfo* info) {
    VXALFile_OpenAsync(path, info, WavFileInfo_OnOpened, WavFileInfo_OnFailed);
}

int32_t WavImage_Parse(const uint8_t* image, int32_t bytes) {
    if (!image || bytes < 4) return 0;
    const int64_t end = bytes;
    if (end < 12 || Get32(image) != FourCC("RIFF") || Get32(image + 8) != FourCC("WAVE")) return 0;
    bool sawFormat = false;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    int64_t at = 12;
    while (at + 8 <= end) {
        const uint32_t id = Get32(image + at);
        const int64_t size = Get32(image + at + 4);
        const int64_t body = at + 8;
        if (size > end - body) return 0; // the body would reach past the image
        if (id == FourCC("fmt ")) {
            sawFormat = true;
            if (size < 16) return 0;
            const uint16_t format = Get16(image + body);
            channels = Get16(image + body + 2);
            rate = Get32(image + body + 4);
            bits = Get16(image + body + 14);
            if (format != 1) return 0;
        } else if (id == FourCC("data")) {
            // A rate past the int32 range cannot be passed on; the device layer refuses the
            // other rates it cannot play.
            if (!sawFormat || rate > INT32_MAX) return 0;
            return VXOpenAL_CreatePCMBuffer(image + body, size, channels, bits, static_cast<int32_t>(rate));
        }
        at = body + size + (size & 1);
    }
    return 0;
}
