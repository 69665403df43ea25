// Frames per second of the generated world's 300-frame boot replay, run whole by the game
// harness (start-up and shutdown included). One run per process: the runner keeps
// process-wide state, so the benchmark runs a single iteration.
#include <benchmark/benchmark.h>

#include "harness/Harness.h"
#include "harness/Replay.h"

namespace {

void BM_WorldBootReplay(benchmark::State& state) {
    for (auto _ : state) {
        harness::Options o;
        o.dataFile = harness::WorldFile();
        o.gameName = harness::kWorldGameName;
        o.input = harness::ReplayInput("world_boot");
        o.frames = 300;
        const harness::Outcome out = harness::RunGame(o);
        if (!out.error.empty() || out.frames.size() != 300) state.SkipWithError(out.error.empty() ? "short run" : out.error.c_str());
        state.counters["frames"] = double(out.frames.size());
        state.counters["fps"] = benchmark::Counter(double(out.frames.size()), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_WorldBootReplay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
