// Drawing text allocates per call, never per glyph: a line of 1,000 characters costs as many
// allocations as one of 10, in every draw_text variant, for a sheet font and for a FreeType font
// with a warm glyph cache. This program replaces the global allocation operators to count them
// (and counts the memory manager's heap requests through its test hook), so it runs alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "common/TestFiles.h"
#include "runner/RuntimeFixture.h"

namespace {
std::atomic<long> g_Allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++g_Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_Allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::atomic<long> g_HeapRequests{0};
bool CountHeapRequest(size_t) {
    ++g_HeapRequests;
    return false;
}

class TextAllocations : public RuntimeTest {
protected:
    std::filesystem::path home;
    void SetUp() override {
        RuntimeTest::SetUp();
        home = testsupport::ScratchFolder("text_alloc_");
        std::filesystem::create_directories(home / "fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", home / "fonts" / "DejaVuSans.ttf");
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
        Font_InitFreeType();
    }
    void TearDown() override {
        Font_FreeAll();
        Draw_ResetTextState();
        g_Batch.vertexCount = 0;
        GR_Texture_ResetTable();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
        RuntimeTest::TearDown();
    }
    // Allocations and heap requests of one draw (after a first, warming one).
    static std::pair<long, long> Count(const std::function<void(const char*)>& draw, const std::string& text) {
        draw(text.c_str());
        GR_Batch_Flush();
        long news = g_Allocations, heap = g_HeapRequests;
        MemoryManager_SetHeapFailHook(CountHeapRequest);
        draw(text.c_str());
        GR_Batch_Flush();
        MemoryManager_SetHeapFailHook(nullptr);
        return {g_Allocations - news, g_HeapRequests - heap};
    }
};

TEST_F(TextAllocations, NoneGrowWithTheNumberOfGlyphs) {
    int32_t freeType = Font_Add("DejaVuSans", 12, false, false, 32, 127);
    ASSERT_GE(freeType, 0);
    std::string shortText, longText;
    for (int32_t i = 0; i < 10; ++i) shortText += char('a' + i % 26);
    for (int32_t i = 0; i < 1000; ++i) longText += char(i % 7 == 6 ? ' ' : 'A' + i % 26);
    struct Variant {
        const char* name;
        std::function<void(const char*)> draw;
    } variants[] = {
        {"draw_text", [](const char* t) { Text_Draw(0, 0, t, -1, -1); }},
        {"draw_text_colour", [](const char* t) { Text_DrawColour(0, 0, t, -1, -1, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 1); }},
        {"draw_text_transformed", [](const char* t) { Text_DrawTransformed(0, 0, t, -1, -1, 2, 2, 30); }},
        {"draw_text_transformed_colour",
         [](const char* t) { Text_DrawTransformedColour(0, 0, t, -1, -1, 1, 1, 0, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 1); }},
    };
    for (int32_t font : {-1, freeType}) {
        Font_SetCurrent(font);
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(v.name) + (font < 0 ? " sheet font" : " FreeType font"));
            std::pair<long, long> few = Count(v.draw, shortText), many = Count(v.draw, longText);
            EXPECT_EQ(many.first, few.first);
            EXPECT_EQ(many.second, few.second);
            EXPECT_GT(few.first, 0); // the counting works: a draw decodes its text into a block
            EXPECT_LE(few.first, 4);
        }
    }
}

} // namespace
