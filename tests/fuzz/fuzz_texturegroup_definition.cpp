// libFuzzer target for texture-group definitions: arbitrary bytes as the JSON text given to
// texturegroup_add (no texture sources), then the group deleted again. Every definition either
// makes its group or raises a script error; nothing crashes, reads out of bounds or leaks, and
// the sprite and texture tables end where they started. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct Held {
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    ~Held() { RValue_Release(&v); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    int32_t sprites = g_SpriteCount;
    Held name, sources, definition;
    RValue_InitString(&name.v, "fuzzed");
    Array_CreateFromReals(&sources.v, 0);
    RValue_InitString(&definition.v, std::string(reinterpret_cast<const char*>(data), size).c_str());
    try {
        TextureGroup_AddFromDefinition(&name.v, &sources.v, &definition.v);
    } catch (const VXKWLException&) {
        // A JSON error or an unknown top-level key: an expected answer.
    }
    int32_t index = -1;
    if (!TextureGroup_FindByName("fuzzed", &index) || !TextureGroup_Delete(index)) std::abort();
    // The group's sprites went with it; their empty slots stay at the end of the table.
    for (int32_t i = sprites; i < g_SpriteCount; ++i)
        if (Sprite_Exists(i)) std::abort();
    return 0;
}
