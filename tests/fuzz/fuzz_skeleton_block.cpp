// libFuzzer target for the skeleton block of the sprite chunk: the input stands as the whole
// data image with the block at its start (versions, lengths and page counts checked against
// it), read as the sprite chunk reader does. Every input loads, is reported or fails cleanly.
// The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size > UINT32_MAX) return 0;
    uint8_t* image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(image, data, size);
    ErrorSuppressed = true;
    GameData_SetImage(image, uint32_t(size));
    {
        CSprite sprite;
        if (sprite.LoadSkeletonBlock(image, 0, 0, "fuzz") && sprite.skeleton && !sprite.skeleton->IsValid())
            std::abort();
    }
    GameData_SetImage(nullptr, 0);
    std::free(image);
    return 0;
}
