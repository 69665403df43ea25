// libFuzzer target for INI texts: any bytes parse without reading past their length, and the
// text saved from them parses back to the same text (when no value holds a double quote, which
// the written form cannot carry). The normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

namespace {

std::string SaveText(IniFile& ini, bool* quoteInValue) {
    size_t length = 0;
    char* text = ini.Save(&length);
    std::string out(text, length);
    MemoryManager_Free(text);
    // A value is what lies between '="' and the '"' that ends its line.
    *quoteInValue = false;
    for (size_t line = 0; line < out.size();) {
        size_t end = out.find("\r\n", line);
        std::string l = out.substr(line, end - line);
        size_t eq = l.find("=\"");
        if (!l.empty() && l[0] != '[' && eq != std::string::npos && l.find('"', eq + 2) != l.size() - 1)
            *quoteInValue = true;
        line = end + 2;
    }
    return out;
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
    bool quoted = false;
    std::string once = SaveText(first, &quoted);
    IniFile second;
    second.InitEmpty();
    second.CreateFromText(once.data(), once.size());
    bool ignored = false;
    std::string twice = SaveText(second, &ignored);
    if (!quoted && once != twice) std::abort();
    return 0;
}
