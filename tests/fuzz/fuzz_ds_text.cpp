// libFuzzer target for the data-structure texts that save files carry: every reader (current
// and legacy value forms, and the map's older form) takes any text without reading past it or
// crashing, and once a text has been written by the runner, reading and writing it again gives
// the same text (but for the order of maps with array keys, which hash by address). The normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

std::string Take(char* text) {
    std::string s = text ? text : "";
    MemoryManager_Free(text);
    return s;
}

// Array keys hash by address, so a map holding them has no fixed order from one read to the next.
template <typename T>
bool HasPointerKeys(const T&) {
    return false;
}
template <>
bool HasPointerKeys(const CDS_Map& map) {
    bool found = false;
    map.ForEach([&](MapEntry* e) {
        found = RValue_Kind(&e->key) == VALUE_ARRAY;
        return !found;
    });
    return found;
}

// Reads `text` into a fresh structure (legacy: with the legacy value form); when it is
// accepted, checks that from the second write on the text no longer changes. What the runner
// wrote is read back in the current form.
template <typename T, typename Read>
void RoundTrip(const char* text, bool legacy, Read read) {
    std::string second, third;
    {
        T first;
        if (!read(first, text, legacy)) return;
        std::string once = Take(first.WriteToString());
        T again;
        if (!read(again, once.c_str(), false)) std::abort();
        second = Take(again.WriteToString());
    }
    T last;
    if (!read(last, second.c_str(), false)) std::abort();
    third = Take(last.WriteToString());
    if (second != third && !HasPointerKeys(last)) std::abort();
}

struct Grid : CDS_Grid {
    Grid() : CDS_Grid(0, 0) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    // An exact-size copy with its terminator, so that the sanitizers catch a read past the end.
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (size) std::memcpy(text, data, size);
    text[size] = 0;
    auto read = [](auto& s, const char* t, bool legacy) { return s.ReadFromString(t, legacy); };
    for (bool legacy : {false, true}) {
        RoundTrip<CDS_List>(text, legacy, read);
        RoundTrip<CDS_Stack>(text, legacy, read);
        RoundTrip<CDS_Queue>(text, legacy, read);
        RoundTrip<CDS_Priority>(text, legacy, read);
        RoundTrip<Grid>(text, legacy, read);
    }
    RoundTrip<CDS_Map>(text, false, [](CDS_Map& m, const char* t, bool) { return m.ReadFromString(t); });
    std::free(text);
    // Arrays read from the text belong to the collector; nothing holds them any more.
    GCObjectTable::FreeAll();
    return 0;
}
