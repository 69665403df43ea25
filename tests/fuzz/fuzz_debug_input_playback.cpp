// libFuzzer target for the debug recorder's recordings (debug_input_playback): the input is the
// content of a recording, loaded once compressed as the recorder saves it and once as it is
// (mostly no compressed block at all), then played frame by frame until playback ends. Every
// played keyboard string ends inside its slots and nothing is read past the play buffer. The
// normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

uint8_t* Copy(const uint8_t* data, size_t size) {
    auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(size > 0 ? size : 1, __FILE__, __LINE__, true));
    if (size > 0) std::memcpy(copy, data, size);
    return copy;
}

void CheckString() {
    int32_t length = g_FrameInput.keyboardStringLength;
    if (length < 0 || length > kKeyboardStringMax || g_PendingInput.keyboardString[length] != 0) std::abort();
}

// Plays until playback ends. A recording whose frames hold nothing never reaches its end: the
// steps are bounded by the bytes there are.
void PlayToTheEnd(size_t size) {
    InputPlayback_Start();
    for (size_t step = 0; step < size / 4 + 8 && InputRecorder_Playing(); ++step) {
        InputRecorder_PlayFrame();
        CheckString();
    }
    InputRecorder_Reset();
    AsyncRequests_Forget();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size > 1 << 20) return 0;
    g_FrameInput.keyboardStringLength = 0;
    g_PendingInput.keyboardString[0] = 0;

    int32_t content = CreateBufferFromMemory(Copy(data, size), int32_t(size), true, eBuffer_Fixed, 1);
    int32_t packedSize = 0;
    uint8_t* packed = content >= 0 ? GetBufferByIndex(content)->Compress(0, int32_t(size), &packedSize) : nullptr;
    if (content >= 0) DestroyBuffer(content);
    if (packed) {
        InputPlayback_LoadBytes(packed, packedSize, "fuzz");
        PlayToTheEnd(size);
    }
    InputPlayback_LoadBytes(Copy(data, size), int32_t(size), "fuzz");
    PlayToTheEnd(size);
    FreeAllBuffers();
    return 0;
}
