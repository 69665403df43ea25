// libFuzzer target for length-prefixed zlib blocks: any bytes inflate or give null, never
// reading past the source. The normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    auto* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    ByteStream source(bytes, static_cast<int64_t>(size));
    while (source.Remaining() > 0) {
        int64_t before = source.Position();
        delete ZDecompressStream(&source);
        if (source.Position() == before) break;
    }
    std::free(bytes);
    return 0;
}
