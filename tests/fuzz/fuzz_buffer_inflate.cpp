// libFuzzer target for buffer files: arbitrary file bytes are loaded into a new buffer and
// inflated; damaged or oversized streams give null, never a crash or an endless loop. The
// normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Paths.h"

namespace {

// A save area of this process's own.
std::filesystem::path SaveArea() {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kw-fuzz-buffer-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Fuzz");
    static std::filesystem::path removed = root;
    std::atexit([] { std::filesystem::remove_all(removed); });
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    Paths_ResetSavePrePend();
    Paths_SetGameHeader("Fuzz", 0);
    return root / "Fuzz";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path area = [] {
        MemoryManager_Startup();
        // A small limit keeps bombs cheap; the limit path is what they must reach.
        g_BufferInflateLimit = 1 << 20;
        return SaveArea();
    }();
    std::ofstream(area / "input.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Buffer_Standard buffer;
    buffer.InitEmpty();
    if (!buffer.Load("input.bin", 0, -1, 0) || buffer.m_Size != static_cast<int32_t>(size)) std::abort();
    int32_t length = -1;
    uint8_t* inflated = buffer.Decompress(&length);
    if (inflated) {
        if (length < 0 || length > g_BufferInflateLimit) std::abort();
        // What inflated compresses again (small outputs only, to keep the fuzzer quick).
        if (length > (64 << 10)) {
            MemoryManager_Free(inflated);
            return 0;
        }
        Buffer_Standard again(length, eBuffer_Fixed, 1);
        if (length > 0) again.WriteBlock(1, inflated, length);
        int32_t packedLength = 0;
        uint8_t* packed = again.Compress(0, -1, &packedLength);
        if (length > 0 && !packed) std::abort();
        MemoryManager_Free(packed);
        MemoryManager_Free(inflated);
    } else if (length != 0) {
        std::abort();
    }
    return 0;
}
