// libFuzzer target for TrueType 'kern' tables: any bytes give some pairs or none, never a read
// past the table. The normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Font/Font_Kern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that the sanitizers catch a read past the end.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    std::vector<KernTablePair> pairs = Font_ReadKernTable(bytes, size);
    // Six bytes per pair at least, in the table.
    if (pairs.size() * 6 > size) std::abort();
    std::free(bytes);
    return 0;
}
