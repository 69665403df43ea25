// The SHDR chunk: records read in place and compiled, failed shaders kept and reported, and
// every offset, list and block of a damaged chunk checked against the file.
#include <functional>

#include "Files/Debug/Debug_Console.h"
#include "ShaderFixture.h"

namespace shadertest {
namespace {

class ShaderChunk : public ShaderAssets {};

TEST_F(ShaderChunk, RecordsKeepEveryFieldAndCompile) {
    ShaderEntry lit = Tinted("shd_lit");
    lit.type = 3;
    lit.hasVersion = true;
    lit.version = 1;
    lit.otherBlocks[1] = {1, 2, 3};
    lit.extraBlocks[0] = {9, 8, 7, 6, 5};
    ShaderEntry empty;
    empty.present = false;
    ShaderEntry old = Tinted("shd_old");
    old.hasVersion = true;
    old.version = 0;  // a version block without the four blocks
    ASSERT_TRUE(Load({lit, empty, old}));

    ASSERT_EQ(g_ShaderCount, 3);
    const Shader* s = Shader_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "shd_lit");
    EXPECT_EQ(s->type, 3);  // bit 31 removed
    ASSERT_EQ(s->attributes.size(), 2u);
    EXPECT_STREQ(s->attributes[1], "in_Colour");
    ASSERT_NE(s->otherBlocks[1], nullptr);
    EXPECT_EQ(s->otherBlocks[1][2], 3);
    EXPECT_EQ(s->otherBlocks[0], nullptr);
    ASSERT_NE(s->extraBlocks[0].data, nullptr);
    EXPECT_EQ(s->extraBlocks[0].size, 5);
    EXPECT_EQ(s->extraBlocks[0].data[4], 5);
    EXPECT_EQ(s->extraBlocks[1].data, nullptr);
    EXPECT_FALSE(s->hasCompileError);
    EXPECT_GE(s->compiledIndex, 0);
    EXPECT_EQ(s->builtinUniforms[kShaderBaseTexture], 2);
    for (int32_t u = kShaderMatrices; u < kShaderBuiltinUniformCount; ++u) EXPECT_GE(s->builtinUniforms[u], 0) << u;
    EXPECT_EQ(Shader_Get(2)->extraBlocks[0].data, nullptr);

    EXPECT_EQ(Shader_Get(1), nullptr);
    EXPECT_FALSE(Shader_Exists(1));
    EXPECT_STREQ(Shader_GetName(1), "<undefined>");
    EXPECT_STREQ(Shader_GetName(3), "<undefined>");
    EXPECT_STREQ(Shader_GetName(2), "shd_old");
    EXPECT_EQ(Shader_FindByName("shd_old"), 2);
    EXPECT_EQ(Shader_FindByName("shd_ol"), -1);
    std::vector<int32_t> ids;
    Shader_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));

    // A second chunk replaces the whole table.
    ASSERT_TRUE(Load({Tinted("shd_only")}));
    EXPECT_EQ(g_ShaderCount, 1);
    EXPECT_EQ(Shader_FindByName("shd_lit"), -1);
}

TEST_F(ShaderChunk, FailedShadersStayFindableAndReportWhenApplied) {
    ConsoleRouting_SetOverlaySink([](const char*) {});
    ShaderEntry none;  // no Direct3D 11 block at all
    none.name = "shd_none";
    ShaderEntry lone;  // a lone vertex block holds the compiler's message
    lone.name = "shd_lone";
    const char text[] = "error X3000: syntax error";
    lone.vertexBlock.assign(text, text + sizeof text);
    ShaderEntry broken = Tinted("shd_broken");
    broken.pixelBlock = {1, 2, 3, 4};  // too short for a blob
    ASSERT_TRUE(Load({none, lone, broken}));
    ConsoleRouting_SetOverlaySink(nullptr);

    struct Case {
        int32_t index;
        const char* error;
        uint8_t stage;
    };
    for (const Case& c : {Case{0, "Invalid shader", 0}, Case{1, "error X3000: syntax error", 0},
                          Case{2, "Pixel shader not compatible with this device", 1}}) {
        const Shader* s = Shader_Get(c.index);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->hasCompileError);
        EXPECT_EQ(s->compileError, c.error);
        EXPECT_EQ(s->errorStage, c.stage);
        RValue compiled;
        compiled.flags = 0;
        RValue_InitUndefined(&compiled);
        EXPECT_EQ(Call("shader_is_compiled", {Real(c.index)}, &compiled), "<no error>");
        EXPECT_EQ(compiled.real, 0.0);
        // Selecting makes it current and raises its text each time it becomes current.
        EXPECT_EQ(Call("shader_set", {Real(c.index)}), c.error);
        EXPECT_EQ(g_CurrentShader, s);
        EXPECT_EQ(Call("shader_reset", {}), "<no error>");
    }
}

TEST_F(ShaderChunk, DamagedChunksFailTheLoad) {
    // The record of slot 0 and the offsets inside it, found in a good chunk.
    ShaderEntry e = Tinted("shd_a");
    e.hasVersion = true;
    e.extraBlocks[2] = {1, 2, 3, 4};
    const size_t payload = Write({e});
    ASSERT_NE(payload, 0u);
    const size_t record = U32(payload + 4);
    const uint32_t size = uint32_t(image.size());
    const size_t pairs = record + 44 + 4 * 2 + 4;  // after two attributes and the version
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"count past the chunk", [&] { PutU32(payload, 1000000); }},
        {"negative count", [&] { PutU32(payload, 0x80000000u); }},
        {"record past the end", [&] { PutU32(payload + 4, size - 20); }},
        {"name past the end", [&] { PutU32(record, size + 5); }},
        {"name without its end", [&] { PutU32(record, size - 1), image.back() = 'x'; }},
        {"other block past the end", [&] { PutU32(record + 8 + 4 * 3, size); }},
        {"vertex block past the end", [&] { PutU32(record + 32, size + 100); }},
        {"pixel block past the end", [&] { PutU32(record + 36, 0xFFFFFFF0u); }},
        {"attribute count past the end", [&] { PutU32(record + 40, 0x3FFFFFFFu); }},
        {"negative attribute count", [&] { PutU32(record + 40, 0xFFFFFFFFu); }},
        {"attribute name past the end", [&] { PutU32(record + 44 + 4, size); }},
        {"extra block past the end", [&] { PutU32(pairs + 8 * 2, size - 2); }},
        {"extra block of negative size", [&] { PutU32(pairs + 8 * 2 + 4, 0xFFFFFFFFu); }},
        {"extra block too long", [&] { PutU32(pairs + 8 * 2 + 4, size); }},
    };
    const std::vector<uint8_t> good = image;
    for (const Case& c : cases) {
        image = good;
        c.damage();
        ConsoleRouting_SetOverlaySink([](const char*) {});
        EXPECT_FALSE(Read(payload)) << c.what;
        ConsoleRouting_SetOverlaySink(nullptr);
        Shader_FreeAll();
    }
    image = good;
    EXPECT_TRUE(Read(payload));
}

}  // namespace
}  // namespace shadertest
