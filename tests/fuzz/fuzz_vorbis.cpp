// libFuzzer target for Ogg Vorbis images: a memory stream opens any bytes or fails, decodes to
// its end through loop changes and seeks, and the whole-image decode keeps to its limit. The
// normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VorbisStream.h"

namespace {
int Quiet(int, const char*) { return 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        static const VXALLoggingCallbacks logging{Quiet};
        VXAL_SetLoggingCallback(&logging);
        DecodeVorbisImage_SetLimit(1 << 22); // damaged lengths must not cost gigabytes here
        return true;
    }();
    (void)started;
    if (size > (1u << 20)) return 0;
    // An exact-size copy, so that the sanitizers catch a read past the end.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    // The last bytes choose the loop points and the seek (they are part of the image as well).
    const uint8_t knob = size ? bytes[size - 1] : 0;

    {
        VorbisMemoryStream stream(bytes, static_cast<int64_t>(size));
        stream.Open();
        std::vector<uint8_t> block(BufferQueue::kBufferBytes);
        for (int i = 0; i < 64 && stream.GetState() == CompressedAudioStream::kDecoding; ++i) {
            StreamBuffer buffer(block.data(), static_cast<int64_t>(block.size()), -1);
            stream.Decode(buffer);
            if (buffer.GetSize() > buffer.GetSize() + buffer.GetSpace()) std::abort();
            if (i == 1) {
                stream.SetLoop(knob & 1);
                stream.SetLoopStart((knob >> 1 & 7) * 0.01);
                stream.SetLoopEnd((knob >> 4) * 0.02);
            }
            if (i == 3) stream.Seek((knob & 15) * 0.03 - 0.05);
        }
        stream.Close();
    }
    if (std::unique_ptr<StreamBuffer> image = DecodeVorbisImage(bytes, static_cast<uint32_t>(size))) {
        VXAL_Free(image->GetData());
    }
    std::free(bytes);
    return 0;
}
