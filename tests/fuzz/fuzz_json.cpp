// libFuzzer target for JSON texts: arbitrary bytes through json_parse's reader (strict and
// lenient) and the ds_map reader, then back to text. Nothing crashes, reads past the text or
// leaks; the text written parses again and, from the second pass on, gives itself back.
// The normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Json.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct Held {
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    ~Held() { RValue_Release(&v); }
};

// The JSON text of what the text parses to, or "" when it does not parse.
std::string Reparsed(const char* text) {
    Held value, json;
    if (!JsonParseText(&value.v, text)) return "";
    json_stringify(&json.v, &value.v, false);
    return RValue_StringOrEmpty(&json.v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool strict : {true, false}) {
        StrictJsonParsing = strict;
        // Our own text always parses; after one pass (small int64 values come back as reals,
        // dead handles as index -1) the text stays the same.
        std::string once = Reparsed(text.c_str());
        if (once.empty()) continue;
        std::string twice = Reparsed(once.c_str());
        if (twice.empty() || Reparsed(twice.c_str()) != twice) std::abort();
    }
    StrictJsonParsing = true;

    int32_t map = DsMapFromJsonText(text.c_str(), -1);
    if (map >= 0) {
        char* written = nullptr;
        DsMapToJsonText(map, &written);
        if (!written || DsMapFromJsonText(written, map) != -1) std::abort();
        MemoryManager_Free(written);
        DsMap_DestroyIndex(map);
    }
    // Nothing collects between runs: the structs and arrays of this one go now, or a long run
    // grows without bound.
    GCObjectTable::FreeAll();
    return 0;
}
