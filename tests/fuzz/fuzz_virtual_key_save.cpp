// libFuzzer target for the virtual keys' saved-game block: any bytes load or are refused
// without reading past them or writing past the 128 slots, and a loaded table saves and loads
// back unchanged. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size == 0 || size > 1 << 16) return 0;
    IO_CreateVirtualKeys();
    IBuffer in(int32_t(size), eBuffer_Fixed, 1);
    in.WriteBlock(1, data, int32_t(size));
    in.Seek(0, 0);
    if (!IO_LoadFromGameSave(&in)) {
        if (g_VirtualKeyCount != kVirtualKeySlots || IO_VirtualKeyFindFree() != 0) std::abort();
        return 0;
    }
    if (g_VirtualKeyCount < 0 || g_VirtualKeyCount > kVirtualKeySlots) std::abort();
    std::vector<VirtualKey> loaded(g_VirtualKeys, g_VirtualKeys + g_VirtualKeyCount);
    IBuffer out(64, eBuffer_Grow, 1);
    IO_SaveToGameSave(&out);
    IO_CreateVirtualKeys();
    out.Seek(0, 0);
    if (!IO_LoadFromGameSave(&out) || g_VirtualKeyCount != int32_t(loaded.size())) std::abort();
    if (!loaded.empty() && std::memcmp(loaded.data(), g_VirtualKeys, loaded.size() * sizeof(VirtualKey)) != 0) std::abort();
    return 0;
}
