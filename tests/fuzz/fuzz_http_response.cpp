// libFuzzer target for what a server or a script hands the HTTP client: raw response header
// blocks (any bytes; every name in the header map came from a line with ": ") and URLs (any
// text splits without reading past its end, and a split URL names a port in range). The
// normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    // An exact-size copy, so that the sanitizers catch a read past the end.
    char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);

    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    ParseResponseHeaders(record, bytes, size);
    std::string text(bytes, size);
    // Texts end at a zero byte, so lines holding one are not compared.
    bool comparable = std::memchr(bytes, 0, size) == nullptr;
    if (comparable)
        GetDsMap(record->m_HeaderMap)->ForEach([&](MapEntry* e) {
            std::string line =
                std::string(RValue_StringOrEmpty(&e->key)) + ": " + RValue_StringOrEmpty(&e->value);
            if (text.find(line) == std::string::npos) std::abort();
            return true;
        });
    AsyncRequest_Remove(record);

    // The same bytes as a URL (up to the first zero byte, as a C text).
    std::string url(bytes, size);
    url = url.c_str();
    CrackedUrl parts;
    if (CrackUrl(url.c_str(), &parts) && (parts.port < 0 || parts.port > 65535 || parts.host.empty()))
        std::abort();
    std::free(bytes);
    return 0;
}
