// libFuzzer target for INI texts: any bytes parse without reading past their length, and the
// text saved from them parses back to the same text (when no value holds a double quote, which
// the written form cannot carry). The normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"
#include "tests/common/IniText.h"

namespace {

bool AnyValueHoldsAQuote(const IniFile& ini) {
    for (const auto& section : ini.Sections())
        for (const auto& entry : section.second.keys)
            if (entry.second.value.find('"') != std::string::npos) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    // An exact-size copy, so that the sanitizers catch a read past the end.
    char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    IniFile first;
    first.InitEmpty();
    first.CreateFromText(bytes, size);
    std::free(bytes);
    std::string once = IniSavedText(first);
    IniFile second;
    second.InitEmpty();
    second.CreateFromText(once.data(), once.size());
    if (!AnyValueHoldsAQuote(first) && IniSavedText(second) != once) std::abort();
    return 0;
}
