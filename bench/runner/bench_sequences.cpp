// One sequence instance with 1,000 graphic tracks, each with position, rotation, scale and
// colour sub-tracks (half of them animated by curves): the time of one UpdateInstance while the
// head moves (cached rows searched), and of the first update after a key edit (every row of the
// edited track rebuilt; the others only check their stamps).
#include <benchmark/benchmark.h>

#include "Files/Base/GC_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kTracks = 1000;

KeyframeChannelMap* Map(std::initializer_list<CTrackKeyBase*> keys) {
    KeyframeChannelMap* map = KeyframeChannelMap_Create();
    for (CTrackKeyBase* key : keys) map->Insert(key->channel, key);
    return map;
}

// A registered curve of `channels` channels, each a linear ramp of 8 points.
int32_t RampCurve(int32_t channels) {
    CAnimCurve* curve = g_AnimCurveManager.CreateCurve();
    curve->SetChannelCount(channels);
    for (int32_t c = 0; c < channels; ++c) {
        auto* channel = new CAnimCurveChannel();
        channel->SetPointCount(8);
        for (int32_t i = 0; i < 8; ++i) {
            auto* p = new CCurvePoint();
            p->posx = static_cast<float>(i) / 7.0f;
            p->value = static_cast<float>(i * (c + 1));
            channel->SetPoint(i, p);
        }
        curve->SetChannel(c, channel);
    }
    return curve->index;
}

CRealTrackKey* RealKey(int32_t channel, float value, int32_t curve) {
    auto* key = new CRealTrackKey();
    key->channel = channel;
    key->value = value;
    key->curveIndex = curve;
    return key;
}

// A parameter track of an id with keys at 0, 30 and 60 on `channels` channels.
template <typename Track>
Track* Parameter(CSequenceBaseTrack* parent, int32_t id, int32_t channels, int32_t curve) {
    auto* t = new Track();
    t->subType = id;
    t->interpolation = 1;
    for (float frame : {0.0f, 30.0f, 60.0f}) {
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        for (int32_t c = 0; c < channels; ++c) {
            CTrackKeyBase* key;
            if constexpr (std::is_same_v<Track, CSequenceColorTrack>) {
                auto* colour = new CColorTrackKey();
                colour->colour = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(frame) * 4);
                colour->curveIndex = curve;
                key = colour;
            } else {
                key = RealKey(c, frame + static_cast<float>(c), curve);
            }
            key->channel = c;
            map->Insert(c, key);
        }
        t->GetKeyframeStore()->AddKeyframe(frame, 30, false, false, map);
    }
    SequenceTrack_AttachTrack(parent, t, true);
    return t;
}

struct Scene {
    CSequence* sequence = nullptr;
    SequenceElement* element = nullptr;
    CSequenceRealTrack* edited = nullptr;

    Scene() {
        MarkMainThread();
        MemoryManager_Startup();
        GC_CreateGlobalObject(16);
        GameSpeed_SetFPS(60);
        sequence = g_SequenceManager.CreateSequence();
        sequence->length = 60;
        sequence->loopmode = 1;
        const int32_t curve2 = RampCurve(2), curve1 = RampCurve(1), curve4 = RampCurve(4);
        for (int32_t i = 0; i < kTracks; ++i) {
            auto* graphic = new CSequenceGraphicTrack();
            Sequence_AttachTrack(sequence, graphic, true);
            const bool curved = i % 2 == 0;
            CSequenceRealTrack* position = Parameter<CSequenceRealTrack>(graphic, 14, 2, curved ? curve2 : -1);
            Parameter<CSequenceRealTrack>(graphic, 8, 1, curved ? curve1 : -1);
            Parameter<CSequenceRealTrack>(graphic, 15, 2, curved ? curve2 : -1);
            Parameter<CSequenceColorTrack>(graphic, 10, 1, curved ? curve4 : -1);
            if (i == kTracks / 2) edited = position;
        }
        element = Layer_NewSequenceElement();
        element->id = 1;
        element->sequence = sequence->index;
        Sequence_SetupElement(element);
        g_SequenceManager.UpdateInstance(element, false); // builds every row once
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_UpdateInstance(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) g_SequenceManager.UpdateInstance(s.element, false);
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_UpdateInstance)->Unit(benchmark::kMicrosecond);

void BM_UpdateAfterKeyEdit(benchmark::State& state) {
    Scene& s = TheScene();
    float frame = 61;
    for (auto _ : state) {
        state.PauseTiming();
        // A new keyframe moves the edited track's store stamp (and the global stamp).
        s.edited->GetKeyframeStore()->AddKeyframe(frame++, 1, false, false, Map({RealKey(0, 1, -1)}));
        state.ResumeTiming();
        g_SequenceManager.UpdateInstance(s.element, false);
    }
}
BENCHMARK(BM_UpdateAfterKeyEdit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
