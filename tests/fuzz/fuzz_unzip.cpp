// libFuzzer target for zip extraction from memory: any bytes are refused or extracted into a
// scratch folder, never past the extraction limits and never outside the folder (checked after
// each input: nothing may appear beside it). The normal test run replays the corpus.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/Runner/Runner_Zip.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path base = [] {
        MarkMainThread();
        MemoryManager_Startup();
        fs::path p = fs::temp_directory_path() / ("kw_fuzz_unzip_" + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    const fs::path folder = base / "out";
    Zip_UnzipMemory(data, size, "fuzz.zip", folder.c_str());
    for (const fs::directory_entry& e : fs::directory_iterator(base))
        if (e.path() != folder) std::abort(); // something was written beside the folder
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
