// Flex layout: a 10,000-node plain tree laid out from scratch (100 rows of 99 boxes), and a UI
// layer of 1,000 boxes, each a leaf measuring a sprite element, laid out and placed per frame as
// the GUI pass does. Milliseconds per layout.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "common/TestSprites.h"
#include "runner/Files/UI/UILayerChunk.h"

namespace {

using namespace kw::flex;

void BM_PlainTree10000(benchmark::State& state) {
    Config config;
    std::vector<std::unique_ptr<Node>> nodes;
    auto root = std::make_unique<Node>(&config);
    root->SetInt(IntStyle::FlexWrap, WRAP_WRAP);
    for (int r = 0; r < 100; ++r) {
        nodes.push_back(std::make_unique<Node>(&config));
        Node* row = nodes.back().get();
        row->SetInt(IntStyle::FlexDirection, FLEX_ROW);
        row->SetGap(GUTTER_ALL, 2);
        root->InsertChild(row, root->GetChildCount());
        for (int c = 0; c < 99; ++c) {
            nodes.push_back(std::make_unique<Node>(&config));
            Node* leaf = nodes.back().get();
            leaf->SetLength(LengthStyle::FlexBasis, Length::Points(float(5 + c % 7)));
            leaf->SetFloat(FloatStyle::FlexGrow, float(c % 3));
            leaf->SetLength(LengthStyle::Height, Length::Points(10));
            row->InsertChild(leaf, row->GetChildCount());
        }
    }
    float width = 1000;
    for (auto _ : state) {
        // A new width dirties nothing below the root's style, so mark the whole tree.
        width = width == 1000 ? 1001 : 1000;
        root->SetLength(LengthStyle::Width, Length::Points(width));
        for (auto& n : nodes) n->SetFloat(FloatStyle::AspectRatio, width == 1000 ? NAN : 0.0f);
        root->CalculateLayout(NAN, NAN, DIRECTION_LTR);
        benchmark::DoNotOptimize(nodes.back()->Layout().left);
    }
    for (auto& n : nodes) n.reset();
    state.counters["nodes"] = 1 + static_cast<double>(nodes.size());
}
BENCHMARK(BM_PlainTree10000)->Unit(benchmark::kMillisecond);

void BM_UILayer1000SpriteBoxes(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    GC_CreateGlobalObject(16);
    Layer_InitPools();
    TestSprite t;
    t.width = 24;
    t.height = 12;
    int32_t sprite = Sprite_Add(t);
    CRoom room;
    room.width = 1920;
    room.height = 1080;
    g_CurrentRoom = &room;
    std::vector<datafile::UINode> rows;
    for (int r = 0; r < 40; ++r) {
        std::vector<datafile::UINode> boxes;
        for (int c = 0; c < 25; ++c) boxes.push_back(uinodes::Panel("", {uinodes::Sprite(sprite)}));
        datafile::UINode row = uinodes::Panel("", boxes);
        row.flex.flexDirection = 2;
        rows.push_back(row);
    }
    UILayerFile file({uinodes::Layer("ui", 1, rows)});
    if (!file.Load()) state.SkipWithError("chunk");
    UILayer_LayoutAllForRoom();
    for (auto _ : state) UILayer_LayoutAll(0, 0, 1920, 1080, LAYER_KIND_UI_SCREEN);
    UILayer_DestroyAll();
    g_CurrentRoom = nullptr;
    Layer_ClearRoom(&room);
    FlexPanel_Shutdown();
    Sprite_FreeAll();
}
BENCHMARK(BM_UILayer1000SpriteBoxes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
