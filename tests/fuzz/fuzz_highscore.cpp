// libFuzzer target for "hiscore.dat": any bytes load (or are refused) without reading past their
// end, and every entry stays a name of at most 256 bytes. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Support/Support_HighScore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HighScore_Init();
    // An exact-size copy, so that the sanitizers catch a read past the end.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    HighScore_LoadFromMemory(copy, uint32_t(size));
    std::free(copy);
    for (int32_t i = 1; i <= kHighScoreEntries; ++i)
        if (std::strlen(HighScore_GetName(i)) > 256) std::abort();
    if (HighScore_Changed()) std::abort();
    return 0;
}
