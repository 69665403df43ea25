// libFuzzer target for controller-mapping texts (files the game can write, the environment,
// scripts): any bytes load without reading past their length, and every line loaded turns
// into text that parses back to the same text. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/IO/Gamepad_Mapping.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size > 1 << 20) return 0;
    // An exact-size copy, so that the sanitizers catch a read past the end.
    char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    GamepadMapping_LoadText(bytes, int32_t(size));
    std::free(bytes);
    for (const GamepadMapping* m = Gamepad_MappingDatabase; m; m = m->next) {
        char* once = m->ToString();
        GamepadMapping* again = GamepadMapping_Parse(once);
        if (!again) std::abort();
        char* twice = again->ToString();
        if (std::strcmp(once, twice) != 0) std::abort();
        delete[] once;
        delete[] twice;
        delete again;
    }
    GamepadMapping_ClearDatabase();
    return 0;
}
