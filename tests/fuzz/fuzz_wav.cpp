// libFuzzer target for WAV data: the file stream parses any bytes through memory-backed file
// callbacks, decodes them through loop changes and seeks, the info query reads them, and the
// image reader turns them into a device buffer or refuses them with 0. The normal test run
// replays the corpus through this function.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/StreamService.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VXAL/src/WavFileStream.h"

namespace {

// The one input, opened as a file any number of times.
const uint8_t* g_Bytes = nullptr;
int64_t g_Size = 0;

struct MemoryFile {
    int64_t at = 0;
};

int Open(const char*, void* request, VXALFileOpened onOpened, VXALFileFailed) {
    return onOpened(new MemoryFile, request);
}
int Close(void* file) {
    delete static_cast<MemoryFile*>(file);
    return 0;
}
size_t Read(void* destination, size_t size, size_t count, void* file) {
    auto* f = static_cast<MemoryFile*>(file);
    if (size == 0 || f->at >= g_Size) return 0;
    const size_t n = static_cast<size_t>(std::min<int64_t>(int64_t(count), (g_Size - f->at) / int64_t(size)));
    std::memcpy(destination, g_Bytes + f->at, n * size);
    f->at += static_cast<int64_t>(n * size);
    return n;
}
int Seek(void* file, int64_t offset, int origin) {
    auto* f = static_cast<MemoryFile*>(file);
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? f->at : g_Size;
    int64_t at = 0;
    if (__builtin_add_overflow(base, offset, &at) || at < 0) return -1;
    f->at = at; // past the end is allowed, as for files
    return 0;
}
int64_t Tell(void* file) { return static_cast<MemoryFile*>(file)->at; }
int Quiet(int, const char*) { return 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        static const VXALLoggingCallbacks logging{Quiet};
        VXAL_SetLoggingCallback(&logging);
        static const VXALFileSystemCallbacks files{Open, Close, Read, Seek, Tell};
        VXAL_SetFileSystemCallbacks(&files);
        CreateAudioEngineState();
        *(*GetAudioEngineState())->GetStreamService() = std::make_unique<StreamService>();
        VXOpenAL_MakeContextCurrent(ALdeviceContext::Create(nullptr));
        return true;
    }();
    (void)started;
    if (size > (1u << 20)) return 0;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    g_Bytes = bytes;
    g_Size = static_cast<int64_t>(size);
    const uint8_t knob = size ? bytes[size - 1] : 0;

    {
        WavFileStream stream("fuzz.wav");
        stream.Open();
        std::vector<uint8_t> block(BufferQueue::kBufferBytes);
        for (int i = 0; i < 64 && stream.GetState() == CompressedAudioStream::kDecoding; ++i) {
            StreamBuffer buffer(block.data(), static_cast<int64_t>(block.size()), -1);
            stream.Decode(buffer);
            if (i == 1) {
                stream.SetLoop(knob & 1);
                stream.SetLoopStart((knob >> 1 & 7) * 0.001);
                stream.SetLoopEnd((knob >> 4) * 0.002);
            }
            if (i == 3) stream.Seek((knob & 15) * 0.003 - 0.005);
        }
        stream.Close();
    }
    StreamInfo info;
    WavFile_GetStreamInfo("fuzz.wav", &info);
    const int32_t buffer = WavImage_Parse(bytes, static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)));
    if (buffer) VXOpenAL_DeleteBuffers(1, &buffer);
    VXOpenAL_GetError();
    std::free(bytes);
    return 0;
}
