// libFuzzer target for secure map texts (ds_map_secure_load and _load_buffer): any bytes give a
// map or -1 without reading past their end. Inputs whose first byte is odd get this machine's
// header in front of the rest, so that the Base64 and JSON stages are reached too. The normal
// test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Data_Structures_Secure.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char* header = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return SecureMap_DeviceHeader();
    }();
    std::vector<char> text;
    if (size > 0 && (data[0] & 1)) {
        text.assign(header, header + 80);
        text.insert(text.end(), data + 1, data + size);
    } else {
        text.assign(data, data + size);
    }
    // An exact-size copy with its zero, so that the sanitizers catch a read past the end.
    char* bytes = static_cast<char*>(std::malloc(text.size() + 1));
    if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    int32_t map = SecureMap_LoadText(bytes, text.size());
    std::free(bytes);
    if (g_DsMaps.Get(map)) DsMap_DestroyIndex(map);
    return 0;
}
