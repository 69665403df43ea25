// libFuzzer target for raw input playback files (-playback): a file of any length plays whole
// frames only, and every played keyboard string ends inside its slots. The normal test run
// replays the corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        MemoryManager_Startup();
        return std::string("/tmp/fuzz_input_playback_") + std::to_string(getpid()) + ".raw";
    }();
    if (size > 1 << 20) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    static char name[4096];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    g_InputFileName = name;
    g_InputRecord = false;
    g_InputPlayback = true;
    IO_Init();
    if (!InputRaw_Playing()) std::abort();
    size_t frames = size / kRawInputFrameBytes;
    for (size_t i = 0; i < frames + 2; ++i) {
        IO_StartStep();
        int32_t length = g_FrameInput.keyboardStringLength;
        if (length < 0 || length > kKeyboardStringMax || g_FrameInput.keyboardString[length] != 0) std::abort();
        std::strlen(IO_KeyboardString());
    }
    InputRaw_Close();
    g_InputFileName = nullptr;
    g_InputPlayback = false;
    std::remove(path.c_str());
    return 0;
}
