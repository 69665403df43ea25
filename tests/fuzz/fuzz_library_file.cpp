// libFuzzer target for the inspection of a library file that did not load: any bytes written
// to a file give one of the inspection texts, without reading past the file. The normal test
// run replays the corpus through this function.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Files/Extension/Extension_Native.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/kw-fuzz-library-" + std::to_string(getpid()) + ".so";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::string text = DescribeLibraryFileProblem(path.c_str());
    std::remove(path.c_str());
    // Only a 64-bit ELF file of this machine has nothing wrong with it.
    if (text.empty() && (size < 65 || data[0] != 0x7F || data[4] != 2)) __builtin_trap();
    return 0;
}
