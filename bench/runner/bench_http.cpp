// HTTP client throughput against the tests' local server: many small GETs on the eight request
// threads, and one large download. The asynchronous step is pumped as fast as it can go, so the
// figures are the client's and the server's, not a frame rate's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Run/Run_Dispatch.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/IO/HttpServerFixture.h"

namespace {

int32_t g_Finished = 0;
int64_t g_Received = 0;

int32_t Count(HTTP_REQ_CONTEXT* record, void*, int32_t*) {
    ++g_Finished;
    if (record->m_Complete) g_Received += record->m_DataSize.load();
    return 0; // no event: only the transfer is measured
}

http_test::TestServer& Server() {
    static http_test::TestServer* server = [] {
        MemoryManager_Startup();
        auto* s = new http_test::TestServer();
        if (!s->Start()) std::abort();
        return s;
    }();
    return *server;
}

void Pump(int32_t until) {
    while (g_Finished < until) {
        HandleAsyncRequests();
        std::this_thread::yield();
    }
}

void BM_HttpSmallGets(benchmark::State& state) {
    std::string url = Server().Url("/big?n=100");
    const int32_t requests = 1000;
    for (auto _ : state) {
        g_Finished = 0;
        g_Received = 0;
        for (int32_t i = 0; i < requests; ++i)
            HttpGet(url.c_str(), Count, nullptr, nullptr, 60000);
        Pump(requests);
        if (g_Received != int64_t(requests) * 100) state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * requests);
}
BENCHMARK(BM_HttpSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HttpDownload64MiB(benchmark::State& state) {
    const int64_t size = 64 * 1024 * 1024;
    std::string url = Server().Url("/big?n=" + std::to_string(size));
    for (auto _ : state) {
        g_Finished = 0;
        g_Received = 0;
        HttpGet(url.c_str(), Count, nullptr, nullptr, 60000);
        Pump(1);
        if (g_Received != size) state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_HttpDownload64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
