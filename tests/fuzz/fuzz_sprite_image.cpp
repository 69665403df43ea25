// libFuzzer target for sprites made from image bytes: the first byte chooses the path, the rest
// is a JPEG, GIF, PNG, pre-compressed block or DDS image for CSprite::LoadFromImageData (byte
// even), or the text of a "data:" URL for sprite_add (byte odd). Every input loads or fails
// cleanly. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sprite/Sprite_Main.h"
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
    // A broken JPEG raises libjpeg's error as a script error; suppressed, the load just fails.
    ErrorSuppressed = true;
    if (data[0] % 2 == 0) {
        uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size - 1 ? size - 1 : 1));
        if (size > 1) std::memcpy(bytes, data + 1, size - 1);
        CSprite sprite;
        if (sprite.LoadFromImageData(bytes, uint32_t(size - 1), data[0] / 2 % 5, data[0] & 4, data[0] & 8, data[0] & 16,
                                     0, 0, !(data[0] & 8))) {
            if (sprite.frameCount < 1 || sprite.width < 0) std::abort();
        }
        std::free(bytes);
    } else {
        std::string url(reinterpret_cast<const char*>(data + 1), size - 1);
        url = "data:" + std::string(url.c_str());
        int32_t before = g_SpriteCount;
        int32_t index = Sprite_Add(url.c_str(), 1, false, false, false, 0, 0);
        if (index >= 0 ? index != before : g_SpriteCount != before) std::abort();
        Sprite_FreeTable();
    }
    ErrorSuppressed = false;
    return 0;
}
