#include "VXAL/src/VorbisStream.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/StreamService.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

int64_t g_ImageLimit = kVorbisImageDefaultLimit;

// The file callbacks as the decoder calls them: its data source is the open file record.
size_t FileRead(void* destination, size_t size, size_t count, void* file) {
    return VXALFile_Read(destination, size, count, static_cast<AudioFileHandle*>(file));
}
int FileSeek(void* file, ogg_int64_t offset, int whence) {
    return VXALFile_Seek(static_cast<AudioFileHandle*>(file), offset, whence);
}
int FileClose(void* file) { return VXALFile_Close(static_cast<AudioFileHandle*>(file)); }
long FileTell(void* file) { return static_cast<long>(VXALFile_Tell(static_cast<AudioFileHandle*>(file))); }

const ov_callbacks kFileCallbacks{FileRead, FileSeek, FileClose, FileTell};
const ov_callbacks kMemoryCallbacks{VorbisMemoryStream::ReadCallback, VorbisMemoryStream::SeekCallback,
                                    VorbisMemoryStream::CloseCallback, VorbisMemoryStream::TellCallback};

void ReportStreamError(const std::string& text, const char* subject = nullptr) {
    VXALLog_Printf(2, "%s", StreamMessageAbout(text, subject).c_str());
}

} // namespace

const char* VorbisErrorText(int code) {
    switch (code) {
    case OV_FALSE: return "The call returned a 'false' status.\n";
    case OV_EOF: return "Reached end of file.\n";
    case OV_HOLE:
        return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
               "recapture, or a corrupt page)\n";
    case OV_EREAD: return "A read from media returned an error.\n";
    case OV_EFAULT: return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
    case OV_EIMPL: return "The bitstream makes use of a feature not implemented in this library version.\n";
    case OV_EINVAL: return "Invalid argument value.\n";
    case OV_ENOTVORBIS: return "Bitstream/page/packet is not Vorbis data.\n";
    case OV_EBADHEADER: return "Invalid Vorbis bitstream header.\n";
    case OV_EVERSION: return "Vorbis version mismatch.\n";
    case OV_ENOTAUDIO: return "Packet data submitted to vorbis_synthesis is not audio data.\n";
    case OV_EBADPACKET: return "Invalid packet submitted to vorbis_synthesis.\n";
    case OV_EBADLINK:
        return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n";
    case OV_ENOSEEK: return "Bitstream is not seekable.\n";
    default: return "Unknown error code.\n";
    }
}

// ---- VorbisStream ----

VorbisStream::VorbisStream() : decoder_(std::make_unique<OggVorbis_File>()) {}

// Owners close a stream before deleting it; one deleted while active (a worker stopped with
// tasks in flight) still gives back the decoder's memory and its file.
VorbisStream::~VorbisStream() {
    if (IsActive()) ov_clear(decoder_.get());
}

void VorbisStream::Close() {
    if (IsActive()) ov_clear(decoder_.get());
    state_ = kClosed;
}

void VorbisStream::SetError(const std::string& text) {
    if (IsActive()) ov_clear(decoder_.get());
    state_ = kError;
    if (&text != &error_) error_ = text;
}

bool VorbisStream::ReadInfo(OggVorbis_File* decoder, StreamInfo& info, VorbisStream* stream) {
    auto fail = [stream](const char* text) {
        if (stream) {
            stream->SetError(text);
        } else {
            ReportStreamError(text);
        }
        return false;
    };
    const vorbis_info* vorbis = ov_info(decoder, -1);
    if (!vorbis) return fail("Failed to retrieve vorbis info\n");
    // A rate the device layer cannot play would give a voice that never ends.
    if (vorbis->rate < kVXOpenAL_MinBufferFrequency || vorbis->rate > kVXOpenAL_MaxBufferFrequency) {
        return fail("Sample rate was invalid\n");
    }
    info.rate = static_cast<int32_t>(vorbis->rate);
    info.channels = vorbis->channels;
    if (info.channels <= 0) return fail("Number of channels was invalid\n");
    const ogg_int64_t raw = ov_raw_total(decoder, -1);
    if (raw == OV_EINVAL) return fail("Failed to read the length of the encoded stream\n");
    if (raw <= 0) return fail("Encoded stream contained no data\n");
    const ogg_int64_t pcm = ov_pcm_total(decoder, -1);
    if (pcm == OV_EINVAL) return fail("Failed to read the length of the decoded stream\n");
    if (pcm <= 0) return fail("Decoded stream contained no data\n");
    info.duration = static_cast<double>(pcm) / info.rate;
    if (stream) {
        stream->size_ = raw;
        stream->total_ = pcm;
        stream->loopEnd_ = pcm;
    }
    return true;
}

void VorbisStream::Decode(StreamBuffer& buffer) {
    const int64_t frameBytes = int64_t{info_.channels} * 2;
    buffer.SetFormat(info_.rate, info_.channels, 2);
    buffer.AddMarker(buffer.GetSize() / frameBytes, position_);
    for (;;) {
        int64_t space = buffer.GetSpace();
        // Less than a frame is a full buffer: the decoder would answer 0, which means the end.
        if (space < frameBytes) return;
        if (loop_ && InLoopRange()) space = std::min(space / frameBytes, loopEnd_ - position_) * frameBytes;
        const long n = ov_read(decoder_.get(), reinterpret_cast<char*>(buffer.GetWritePointer()),
                               static_cast<int>(space), nullptr);
        if (n == 0) {
            state_ = kEnded;
            return;
        }
        if (n < 0) {
            SetError(VorbisErrorText(static_cast<int>(n)));
            return;
        }
        const int64_t previous = position_;
        buffer.Advance(n);
        position_ = ov_pcm_tell(decoder_.get());
        if (loop_ && previous < loopEnd_ && position_ >= loopEnd_) {
            const int result = ov_pcm_seek(decoder_.get(), loopStart_);
            if (result != 0) {
                SetError(VorbisErrorText(result));
                return;
            }
            position_ = ov_pcm_tell(decoder_.get());
            buffer.AddMarker(buffer.GetSize() / frameBytes, position_);
        }
    }
}

void VorbisStream::Seek(double seconds) {
    const int64_t target = SecondsToFrames(seconds);
    if (target == position_) return;
    const int result = ov_pcm_seek(decoder_.get(), target);
    if (result != 0) {
        SetError(VorbisErrorText(result));
        return;
    }
    position_ = ov_pcm_tell(decoder_.get());
    Rearm();
}

// ---- VorbisMemoryStream ----

VorbisMemoryStream::VorbisMemoryStream(const uint8_t* image, int64_t bytes) : imageBytes_(std::max<int64_t>(bytes, 0)) {
    source_ = const_cast<uint8_t*>(image); // only ever read
    size_ = bytes;
}

void VorbisMemoryStream::Open() {
    state_ = kOpening;
    const int result = ov_open_callbacks(this, decoder_.get(), nullptr, 0, kMemoryCallbacks);
    if (result != 0) {
        SetError(VorbisErrorText(result));
        return;
    }
    state_ = kDecoding;
    ReadInfo(decoder_.get(), info_, this);
}

size_t VorbisMemoryStream::ReadCallback(void* destination, size_t size, size_t count, void* data) {
    auto* stream = static_cast<VorbisMemoryStream*>(data);
    const uint64_t left = static_cast<uint64_t>(stream->imageBytes_ - stream->cursor_);
    uint64_t wanted = 0;
    if (__builtin_mul_overflow(uint64_t{size}, uint64_t{count}, &wanted)) wanted = UINT64_MAX;
    const uint64_t n = std::min(left, wanted);
    if (n > 0) memcpy(destination, static_cast<const uint8_t*>(stream->source_) + stream->cursor_, n);
    stream->cursor_ += static_cast<int64_t>(n);
    errno = 0; // the decoder takes 0 bytes with errno set for a read error
    return static_cast<size_t>(n);
}

int VorbisMemoryStream::SeekCallback(void* data, int64_t offset, int whence) {
    auto* stream = static_cast<VorbisMemoryStream*>(data);
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = stream->cursor_; break;
    case SEEK_END: base = stream->imageBytes_; break;
    default: return -1;
    }
    int64_t cursor = 0;
    if (__builtin_add_overflow(base, offset, &cursor)) cursor = offset < 0 ? -1 : stream->imageBytes_ + 1;
    if (cursor > stream->imageBytes_) {
        stream->cursor_ = stream->imageBytes_;
        return -1;
    }
    if (cursor < 0) {
        stream->cursor_ = 0;
        return -1;
    }
    stream->cursor_ = cursor;
    return 0;
}

int VorbisMemoryStream::CloseCallback(void*) { return 0; } // the image belongs to the sound

long VorbisMemoryStream::TellCallback(void* data) {
    return static_cast<int32_t>(static_cast<VorbisMemoryStream*>(data)->cursor_);
}

// ---- VorbisFileStream ----

VorbisFileStream::VorbisFileStream(std::string path) : path_(std::move(path)) {}

void VorbisFileStream::Open() {
    state_ = kOpening;
    VXALFile_OpenAsync(path_.c_str(), this, OnOpened, OnOpenFailed);
}

void VorbisFileStream::OnOpened(AudioFileHandle* file, void* data) {
    auto* stream = static_cast<VorbisFileStream*>(data);
    const int result = ov_open_callbacks(file, stream->decoder_.get(), nullptr, 0, kFileCallbacks);
    if (result != 0) {
        VXALFile_Close(file);
        stream->SetError(VorbisErrorText(result));
        return;
    }
    stream->source_ = file;
    stream->state_ = kDecoding;
    ReadInfo(stream->decoder_.get(), stream->info_, stream);
}

void VorbisFileStream::OnOpenFailed(void* data) {
    static_cast<VorbisFileStream*>(data)->SetError("Failed to open file stream\n");
}

// ---- queries and whole images ----

void VorbisMemory_GetStreamInfo(const uint8_t* image, uint32_t bytes, StreamInfo* info) {
    VorbisMemoryStream stream(image, bytes);
    stream.Open();
    if (stream.GetState() == CompressedAudioStream::kDecoding) {
        *info = stream.GetInfo();
        stream.Close();
    } else {
        ReportStreamError(stream.GetError());
    }
}

namespace {

void VorbisFileInfo_OnOpened(AudioFileHandle* file, void* destination) {
    OggVorbis_File decoder;
    const int result = ov_open_callbacks(file, &decoder, nullptr, 0, kFileCallbacks);
    if (result != 0) {
        VXALFile_Close(file);
        VXALLog_Printf(2, "Error: Failed to open file stream: %s\n", VorbisErrorText(result));
        return;
    }
    VorbisStream::ReadInfo(&decoder, *static_cast<StreamInfo*>(destination), nullptr);
    ov_clear(&decoder);
}

void VorbisFileInfo_OnFailed(void*) { VXALLog_Printf(2, "Error: Failed to open file stream\n"); }

} // namespace

void VorbisFile_GetStreamInfo(const char* path, StreamInfo* info) {
    VXALFile_OpenAsync(path, info, VorbisFileInfo_OnOpened, VorbisFileInfo_OnFailed);
}

void DecodeVorbisImage_SetLimit(int64_t bytes) { g_ImageLimit = bytes; }

std::string StreamMessageAbout(const std::string& text, const char* subject) {
    if (!subject || !*subject) return text;
    const bool ended = !text.empty() && text.back() == '\n';
    return (ended ? text.substr(0, text.size() - 1) : text) + ": " + subject + "\n";
}

std::unique_ptr<StreamBuffer> DecodeVorbisImage(const uint8_t* image, uint32_t bytes, const char* subject) {
    VorbisMemoryStream stream(image, bytes);
    stream.Open();
    if (stream.GetState() != CompressedAudioStream::kDecoding) {
        ReportStreamError(stream.GetError(), subject);
        return nullptr;
    }
    // The length comes from the file: a damaged one must not size the allocation unchecked.
    const int64_t frameBytes = int64_t{stream.GetInfo().channels} * 2;
    if (stream.GetTotal() > g_ImageLimit / frameBytes) {
        VXALLog_Printf(2, "Error: Decoded stream is too large (%lld frames of %d channels)\n",
                       static_cast<long long>(stream.GetTotal()), stream.GetInfo().channels);
        stream.Close();
        return nullptr;
    }
    const int64_t size = stream.GetTotal() * frameBytes;
    auto* block = static_cast<uint8_t*>(VXAL_Alloc(static_cast<size_t>(size)));
    if (!block) {
        VXALLog_Printf(2, "Error: Out of memory decoding a stream of %lld bytes\n", static_cast<long long>(size));
        stream.Close();
        return nullptr;
    }
    auto buffer = std::make_unique<StreamBuffer>(block, size, -1);
    stream.Decode(*buffer);
    if (stream.GetState() == CompressedAudioStream::kError) {
        ReportStreamError(stream.GetError(), subject);
        VXAL_Free(block);
        return nullptr;
    }
    if (buffer->GetSpace() > 0 || stream.GetPosition() != stream.GetTotal()) {
        VXALLog_Printf(3, "Warning: Memory stream did not finish where expected\n");
    }
    stream.Close();
    return buffer;
}
