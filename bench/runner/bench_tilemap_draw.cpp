// DrawLayers of one tilemap layer under a 640 x 360 view, 16 x 16 tiles of a 4 x 4 tile set:
// maps of 100 x 100 and 1000 x 1000 cells. Only the cells under the view are visited, so both
// should cost the same (the larger within 1.2 x); the figure is ms per frame, the frame drawn
// by the CPU device between Start_Frame and End_Frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "RunnerDevice.h"
#include "tests/common/TileSetImage.h"

namespace {

constexpr int32_t kTile = 16, kViewWidth = 640, kViewHeight = 360;

// Tile set 0 over a 64 x 64 page of 16 tiles, loaded once.
void LoadTileSet() {
    static std::vector<uint8_t> image;
    if (!image.empty()) return;
    datafile::TileSetEntry entry;
    entry.name = "ts_bench";
    entry.hasPageItem = false;
    entry.tileWidth = entry.tileHeight = kTile;
    entry.columns = 4;
    entry.tileCount = 16;
    for (uint32_t t = 0; t < 16; ++t) entry.tileIds.push_back(t);
    TileSetImage_Load(&image, {entry});
    std::vector<uint32_t> texels(64 * 64);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    CBackground* set = Background_GetByIndex(0);
    set->textureId = GR_Texture_CreateFromPixels(64, 64, texels.data(), int32_t(texels.size() * 4), eSurfaceFormat_RGBA8, 0);
    set->width = set->height = 64;
}

void TilemapUnderView(benchmark::State& state) {
    UseRunnerDevice(0);
    Layer_InitPools();
    LoadTileSet();
    int32_t cells = int32_t(state.range(0));
    CRoom room;
    room.width = room.height = cells * kTile;
    g_CurrentRoom = &room;
    CRoomLayer* layer = Layer_Create(&room, 0, nullptr, LAYER_KIND_ROOM);
    auto* map = static_cast<TilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->tileSet = 0;
    map->width = map->height = cells;
    map->cells = new uint32_t[size_t(cells) * size_t(cells)];
    for (size_t i = 0; i < size_t(cells) * size_t(cells); ++i) map->cells[i] = (1 + uint32_t(i % 15)) | (i % 7 == 0 ? 0x10000000u : 0);
    Layer_AddElement(&room, layer, map, false);
    // The view in the middle of the map.
    float x = float(cells * kTile - kViewWidth) / 2, y = float(cells * kTile - kViewHeight) / 2;
    const float rect[4] = {x, y, x + kViewWidth, y + kViewHeight};
    for (auto _ : state) {
        Start_Frame();
        GR_SetViewport(0, 0, kViewWidth, kViewHeight);
        GR_SetViewProjectionForArea(x, y, kViewWidth, kViewHeight, 0);
        DrawLayers(rect, 3);
        End_Frame(true);
        GR_D3D_Context->flush();
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    g_CurrentRoom = nullptr;
    Layer_ClearRoom(&room);
}

} // namespace

BENCHMARK(TilemapUnderView)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
