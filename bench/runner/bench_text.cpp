// Text through the runner's CPU path, without a device (the batch is filled and handed on, the
// quads themselves are not rasterised): Text_Draw of a 2,000-character paragraph in the default
// font (a sheet font, as data fonts are) and in DejaVu Sans through FreeType with a warm glyph
// cache, against as many page-item quads of the same sheet through the sprite path; and
// Text_Layout of wrapped texts of 10 KB and 100 KB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/Base/TStringList.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

void Start() {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        Font_InitFreeType();
        return true;
    }();
    (void)started;
}

// Words of 2 to 9 letters with single spaces, and a line break every 80 characters or so.
std::string Paragraph(size_t length) {
    std::string text;
    uint32_t seed = 12345;
    size_t column = 0;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        size_t word = 2 + (seed >> 16) % 8;
        for (size_t i = 0; i < word; ++i) text += static_cast<char>('a' + (seed >> (i + 3)) % 26);
        column += word + 1;
        if (column > 80) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    text.resize(length);
    return text;
}

int32_t FreeTypeFont() {
    static int32_t font = [] {
        std::filesystem::path home = std::filesystem::temp_directory_path() / "kw_bench_text";
        std::filesystem::create_directories(home / "fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", home / "fonts" / "DejaVuSans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        return Font_Add("DejaVuSans", 12, false, false, 32, 127);
    }();
    return font;
}

void DrawParagraph(benchmark::State& state, int32_t font) {
    Font_SetCurrent(font);
    std::string text = Paragraph(2000);
    Text_Draw(0, 0, text.c_str(), -1, -1); // warms the glyph cache
    GR_Batch_Flush();
    for (auto _ : state) {
        Text_Draw(0, 0, text.c_str(), -1, -1);
        GR_Batch_Flush();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_DrawTextSheetFont(benchmark::State& state) {
    Start();
    DrawParagraph(state, -1);
}
BENCHMARK(BM_DrawTextSheetFont);

void BM_DrawTextFreeType(benchmark::State& state) {
    Start();
    DrawParagraph(state, FreeTypeFont());
}
BENCHMARK(BM_DrawTextFreeType);

// The same number of quads of the default font's sheet through the page-item path.
void BM_PageItemQuads(benchmark::State& state) {
    Start();
    Font_SetCurrent(-1);
    Text_SelectFont();
    TexturePageItem* item = g_DefaultFont->pageItem;
    for (auto _ : state) {
        for (int32_t i = 0; i < 2000; ++i)
            GR_DrawPageItem(item, 0, 0, static_cast<float>(i % 80) * 9, static_cast<float>(i / 80) * 21, 1, 1, 0,
                            0xFFFFFF, 1);
        GR_Batch_Flush();
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_PageItemQuads);

void BM_TextLayout(benchmark::State& state) {
    Start();
    Font_SetCurrent(-1);
    Text_SelectFont();
    std::string text = Paragraph(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        TextLineList list;
        Text_Layout(text.c_str(), &list, 400, 10000, 3, true, 1, 0.5f, 2, 4, nullptr, nullptr);
        benchmark::DoNotOptimize(list.lines.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextLayout)->Arg(10000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
