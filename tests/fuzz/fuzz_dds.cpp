// libFuzzer target for DDS files: the header check and the payload copy read only inside the
// given length and never make a block of negative size. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Graphics_API/JPEG_Main.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    int32_t w = 0, h = 0, mips = 0, format = 0;
    uint32_t extra1 = 0, extra2 = 0;
    if (DDS_ReadHeader(bytes, uint32_t(size), &w, &h, &mips, &format, 0, &extra1, &extra2)) {
        uint32_t payloadSize = 0;
        uint8_t* payload = DDS_ExtractPayload(bytes, uint32_t(size), &payloadSize);
        if ((payload == nullptr) != (payloadSize == 0) || payloadSize >= size) std::abort();
        if (payload) {
            volatile uint8_t last = payload[payloadSize - 1];
            (void)last;
        }
        FreeDDSPayload(payload);
    }
    std::free(bytes);
    return 0;
}
