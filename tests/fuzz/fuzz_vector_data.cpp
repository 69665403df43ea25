// libFuzzer target for vector sprite payloads: the first byte chooses the type-1 reader, the
// type-3 reader (with a frame-list version, choice / 3 modulo 8) or the embedded-bitmap decoder; the rest is the
// payload. Every input loads or fails cleanly, never reading past its length. The normal test
// run replays the corpus, which the writer made.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    // An exact copy of the payload, so that a read past it is caught.
    size_t n = size - 1;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (n) std::memcpy(bytes, data + 1, n);
    uint8_t choice = data[0];
    ErrorSuppressed = true;
    CSprite sprite;
    switch (choice % 3) {
    case 0:
        if (sprite.LoadVectorData(bytes, uint32_t(n), choice >> 6, 0, 0) && sprite.frameCount < 0) std::abort();
        break;
    case 1:
        if (sprite.LoadFrameListData(bytes, uint32_t(n), choice >> 6, 0, 0, (choice / 3) % 8) &&
            sprite.frameCount < 0)
            std::abort();
        break;
    default: {
        // kind, width, height, then the first two block lengths (bytes); block 3 is the rest.
        if (n < 5) break;
        int32_t l1 = std::min<int32_t>(bytes[3], int32_t(n - 5)), l2 = std::min<int32_t>(bytes[4], int32_t(n - 5) - l1);
        int32_t l3 = int32_t(n - 5) - l1 - l2;
        const uint8_t* b1 = bytes + 5;
        VectorBitmap bitmap{-1, nullptr, -1, 0, 0};
        CSprite::DecodeVectorBitmap(&bitmap, bytes[0] % 11, bytes[1], bytes[2], l1, l2, l3, l1 ? b1 : nullptr,
                                    l2 ? b1 + l1 : nullptr, l3 ? b1 + l1 + l2 : nullptr, nullptr, 0);
        break;
    }
    }
    ErrorSuppressed = false;
    std::free(bytes);
    return 0;
}
