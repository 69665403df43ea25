// Zip extraction: an archive of 1,000 files of 50 KB each (about 50 MB, stored so that the
// figure is the extraction's own work and the disk's), extracted from a file and from memory
// into a scratch folder that is emptied between runs.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Runner/Runner_Zip.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = fs::temp_directory_path() / ("kw_bench_zip_" + std::to_string(getpid()));
    return folder;
}

// The archive's path, made once.
const std::string& Archive() {
    static const std::string path = [] {
        MarkMainThread();
        MemoryManager_Startup();
        fs::create_directories(Folder());
        std::string file = (Folder() / "files.zip").string();
        int error = 0;
        zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < 1000; ++i) {
            const size_t size = 50 * 1024;
            auto* bytes = static_cast<char*>(std::malloc(size));
            for (size_t b = 0; b < size; ++b) bytes[b] = static_cast<char>((b * 31 + static_cast<size_t>(i)) & 0xFF);
            std::string name = "dir" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".bin";
            zip_int64_t index = zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes, size, 1), ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        zip_close(z);
        return file;
    }();
    return path;
}

void BM_UnzipFile(benchmark::State& state) {
    const std::string& archive = Archive();
    const std::string out = (Folder() / "out").string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Zip_Unzip(archive.c_str(), out.c_str()));
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 50 * 1024);
}
BENCHMARK(BM_UnzipFile)->Unit(benchmark::kMillisecond);

void BM_UnzipMemory(benchmark::State& state) {
    std::ifstream in(Archive(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string out = (Folder() / "out").string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Zip_UnzipMemory(bytes.data(), bytes.size(), "files.zip", out.c_str()));
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 50 * 1024);
}
BENCHMARK(BM_UnzipMemory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
