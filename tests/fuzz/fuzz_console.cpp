// libFuzzer target for the overlay console's line handling: any bytes tokenise into words that
// lie inside the line, and any word gives a sorted candidate list without reading past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/DebugOverlay/DebugOverlay_Console.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        for (const char* name : {"show_debug_message", "string_length", "@@internal", "a@b", "draw_text"})
            Function_Add(name, Nothing, -1, false);
        return true;
    }();
    (void)started;
    // An exact-size line with its terminator, as the 1024-byte input line holds it.
    const size_t length = size < 1023 ? size : 1023;
    char* line = static_cast<char*>(std::malloc(length + 1));
    if (length) std::memcpy(line, data, length);
    line[length] = '\0';
    const std::string original(line, std::strlen(line));
    int32_t count = 0;
    char** words = nullptr;
    Console_Tokenise(line, int32_t(length + 1), &count, &words);
    for (int32_t i = 0; i < count; ++i) {
        if (words[i] < line || words[i] >= line + length + 1 || !*words[i]) std::abort();
    }
    ConsoleState state;
    Console_BuildCandidates(state, count > 0 ? words[count - 1] : original.c_str());
    for (size_t i = 1; i < state.candidates.size(); ++i) {
        const char* word = count > 0 ? words[count - 1] : original.c_str();
        if (Console_CompareCandidates(word, state.candidates[i], state.candidates[i - 1])) std::abort();
    }
    MemoryManager_Free(words);
    std::free(line);
    return 0;
}
