// libFuzzer target for CSV texts: any bytes become a grid (or none) without reading past their
// end, and the grid stays within the cell limit. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_CSV.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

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
    text[size] = '\0';
    int32_t index = CSV_TextToGrid(text, size, "fuzz.csv");
    std::free(text);
    if (CDS_Grid* grid = g_DsGrids.Get(index)) {
        if (int64_t(grid->m_width) * grid->m_height > kCsvMaxCells) std::abort();
        g_DsGrids.items[index] = nullptr;
        grid->Free();
        delete grid;
    }
    return 0;
}
