// Zip extraction: an archive of 1,000 files of 50 KB each (about 50 MB, stored so that the
// figure is the extraction's own work and the disk's), extracted from a file and from memory
// into a scratch folder that is emptied between runs, and asynchronously (loaded, extracted on
// the job manager's workers, written by asynchronous saves) into a save area in that folder.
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

#include <chrono>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Runner/Runner_Zip.h"
#include "Platform/JobManager.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"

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

// The asynchronous form with the runner's own pieces: a job manager of the machine's size and
// the asynchronous step run far more often than frames would. An unzip has ended when no
// request is left and its buffers are gone.
void BM_UnzipAsync(benchmark::State& state) {
    static JobManager jobs;
    // The archive and the folder in the save area, where the asynchronous files may be.
    const fs::path save = Folder() / "data" / "Bench";
    static const bool ready = [&] {
        fs::create_directories(save);
        fs::copy_file(Archive(), save / "files.zip", fs::copy_options::overwrite_existing);
        jobs.Init();
        g_JobManager = &jobs;
        const fs::path game = Folder() / "game" / "data.win";
        fs::create_directories(game.parent_path());
        std::ofstream(game) << "x";
        Runner_SetGameFileName(game.c_str());
        setenv("XDG_DATA_HOME", (Folder() / "data").c_str(), 1);
        Paths_ResetSavePrePend();
        Paths_SetGameHeader("Bench", 0);
        return true;
    }();
    benchmark::DoNotOptimize(ready);
    const std::string archive = (save / "files.zip").string();
    const fs::path out = save / "out";
    for (auto _ : state) {
        if (Zip_UnzipAsync(archive.c_str(), out.c_str()) < 0) {
            state.SkipWithError("refused");
            break;
        }
        // Steps a tenth of a millisecond apart leave the workers the processor.
        do {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            AsyncRequests_Step();
        } while (AsyncRequest_Count() > 0 || Buffer_CountLive(nullptr, nullptr) > 0);
        state.PauseTiming();
        if (!fs::exists(out / "dir9" / "file999.bin")) state.SkipWithError("not extracted");
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 50 * 1024);
}
BENCHMARK(BM_UnzipAsync)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
