// Skeleton instances at scale: 1,000 instances of a 20-bone skeleton (a chain, each bone
// turning on a looping 1 s animation, five bounding polygons along it), each shown one frame
// further per step at 60 frames per second. Step: CSkeletonInstance::Update of every instance
// (tracks advanced, pose applied, world transforms and both bounds sets). Reported: microseconds
// per step for all 1,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Room/Room_Layers.h"
#include "SkeletonRecord.h"

namespace {

constexpr int kBones = 20;
constexpr int kInstances = 1000;

// Built by appending: GCC's overlap warning misfires on chains of text + string temporaries.
std::string ChainJson() {
    std::string bones = R"({"name":"b0"})", slots, attachments, timelines;
    for (int i = 1; i < kBones; ++i) {
        bones.append(R"(,{"name":"b)").append(std::to_string(i));
        bones.append(R"(","parent":"b)").append(std::to_string(i - 1)).append(R"(","x":12,"length":12})");
    }
    for (int i = 0; i < kBones; ++i) {
        std::string b = "b";
        b.append(std::to_string(i));
        if (i) timelines.append(",");
        timelines.append(R"({"bone":")").append(b);
        timelines.append(R"(","rotate":[{"time":0,"angle":-10},{"time":0.5,"angle":10},{"time":1,"angle":-10}],)");
        timelines.append(R"("translate":[{"time":0,"x":0,"y":0},{"time":1,"x":1,"y":2}]})");
        if (i % 4) continue;
        std::string box = "box";
        box.append(std::to_string(i));
        if (!slots.empty()) slots.append(",");
        slots.append(R"({"name":")").append(box).append(R"(","bone":")").append(b);
        slots.append(R"(","attachment":")").append(box).append(R"("})");
        if (!attachments.empty()) attachments.append(",");
        attachments.append(R"({"slot":")").append(box).append(R"(","name":")").append(box);
        attachments.append(R"(","type":"boundingbox","vertexCount":4,"vertices":[0,-4,12,-4,12,4,0,4]})");
    }
    std::string json = R"({"bones":[)";
    json.append(bones).append(R"(],"slots":[)").append(slots);
    json.append(R"(],"skins":[{"name":"default","attachments":[)").append(attachments);
    json.append(R"(]}],"animations":[{"name":"wave","bones":[)").append(timelines).append("]}]}");
    return json;
}

CSkeletonSprite* Chain() {
    static CSkeletonSprite* record = LoadSkeletonRecord(ChainJson(), "page chain.png\nsize 16 16\n", 16, nullptr);
    return record;
}

void UpdateAndBounds(benchmark::State& state) {
    GameSpeed_SetFPS(60);
    CSkeletonSprite* record = Chain();
    if (!record) {
        state.SkipWithError("the chain skeleton does not load");
        return;
    }
    std::vector<std::unique_ptr<CSkeletonInstance>> instances;
    for (int i = 0; i < kInstances; ++i) {
        instances.emplace_back(record->CreateInstance());
        instances.back()->Update(float(i % 60), 1, 1, 0, nullptr, nullptr);
    }
    float frame = 0;
    int32_t polygons = 0;
    for (auto _ : state) {
        frame = frame >= 59 ? 0 : frame + 1;
        for (int i = 0; i < kInstances; ++i)
            instances[size_t(i)]->Update(float((int(frame) + i) % 60), 1, 1, 15, nullptr, nullptr);
        polygons = instances[0]->GetNumBounds();
    }
    state.counters["polygons"] = polygons;
    state.counters["us_per_step"] =
        benchmark::Counter(double(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(UpdateAndBounds)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
