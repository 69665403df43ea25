// Effect definitions: the JSON text of a definition, the FEDS chunk, and the definitions made
// from a global "<name>_info" text or from the name alone.
#include <cstring>
#include <string>

#include "Files/Code/Code_Object.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_EffectsManager.h"
#include "datafile/DataFileWriter.h"
#include "datafile/EffectWriter.h"
#include "runner/RuntimeFixture.h"

namespace {

std::string& Console() {
    static std::string text;
    return text;
}

class EffectInfoTest : public RuntimeTest {
protected:
    std::vector<uint8_t> image;
    void SetUp() override {
        RuntimeTest::SetUp();
        Console().clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { Console() += text; });
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        for (EffectInfo* info : parsed) EffectInfo_Free(info);
        g_EffectsManager.FreeInfos();
        GameData_SetImage(nullptr, 0);
        RuntimeTest::TearDown();
    }
    // A parsed definition, freed after the test.
    EffectInfo* Parse(const std::string& text) {
        parsed.push_back(EffectInfo_New());
        EffectInfo_Parse(parsed.back(), text.c_str());
        return parsed.back();
    }
    // The FEDS chunk of the definitions read as the dispatcher does.
    bool Load(const std::vector<datafile::EffectDefinitionEntry>& definitions) {
        datafile::Writer w;
        datafile::WriteEffectDefinitions(w, definitions);
        image = w.Build();
        size_t at = 8;
        while (std::memcmp(image.data() + at, "FEDS", 4) != 0) at += 8 + U32(at + 4);
        GameData_SetImage(image.data(), uint32_t(image.size()));
        return FilterEffects_LoadChunk(image.data() + at + 8, U32(at + 4), image.data());
    }
    uint32_t U32(size_t at) const {
        return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
    }
    std::vector<EffectInfo*> parsed;
};

TEST_F(EffectInfoTest, DefinitionTexts) {
    EffectInfo* f = Parse(R"({"name":"_filter_wave","displayname":"Wave","type":"filter","parameters":[
        {"name":"g_Tint","type":"float","elements":4,"defaults":[1,0.5],"min":[0,0,0,0],"max":[2,2,2,2],
         "convertValueToTimeModulated":1.5,"options":"repeat"},
        {"name":"g_Count","type":"int","elements":1,"default":3},
        {"name":"g_Pair","type":"int","elements":2,"default":3},
        {"name":"g_Flags","type":"bool","elements":1,"arraysize":3,"default":[true,false,1]},
        {"name":"g_Tex","type":"sampler","elements":1,"default":"spr_noise","options":"filter|repeat|x"}]})");
    EXPECT_STREQ(f->name, "_filter_wave");
    EXPECT_STREQ(f->displayName, "Wave");
    EXPECT_EQ(f->kind, EFFECT_KIND_FILTER);
    EXPECT_STREQ(f->target, "_filter_wave_shader");
    ASSERT_EQ(f->paramCount, 5);

    const EffectParameterInfo& tint = f->params[0];
    EXPECT_EQ(tint.type, EFFECT_PARAM_FLOAT);
    EXPECT_EQ(tint.timeModulation, 1.5f);
    const float* defaults = static_cast<const float*>(tint.defaults);
    EXPECT_EQ(std::vector<float>(defaults, defaults + 4), (std::vector<float>{1, 0.5f, 0, 0}));
    EXPECT_EQ(static_cast<const float*>(tint.maximum)[3], 2.0f);
    EXPECT_EQ(tint.repeat, 0); // options matter only for samplers

    EXPECT_EQ(*static_cast<const int32_t*>(f->params[1].defaults), 3);
    EXPECT_EQ(f->params[2].defaults, nullptr); // a scalar default serves single values only
    const uint8_t* flags = static_cast<const uint8_t*>(f->params[3].defaults);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 3), (std::vector<uint8_t>{1, 0, 1}));
    const EffectParameterInfo& tex = f->params[4];
    EXPECT_STREQ(*static_cast<char* const*>(tex.defaults), "spr_noise");
    EXPECT_EQ(tex.repeat, 1);
    EXPECT_EQ(tex.filtered, 1);

    EffectInfo* e = Parse(R"({"name":"_effect_rain","type":"effect","scriptname":"rain_effect"})");
    EXPECT_EQ(e->kind, EFFECT_KIND_EFFECT);
    EXPECT_STREQ(e->target, "rain_effect");
    EXPECT_EQ(e->paramCount, 0);
    // A capital letter makes no kind; JSON that is not an object leaves the record empty.
    EXPECT_EQ(Parse(R"({"name":"x","type":"Filter"})")->kind, EFFECT_KIND_NONE);
    EffectInfo* empty = Parse("[1, 2]");
    EXPECT_EQ(empty->name, nullptr);
    EXPECT_EQ(empty->target, nullptr);
}

TEST_F(EffectInfoTest, MalformedParametersAreReportedAndSkipped) {
    EffectInfo* f = Parse(R"({"name":"_filter_m","type":"filter","parameters":[7,{"name":"a","type":"float"}]})");
    ASSERT_EQ(f->paramCount, 1);
    EXPECT_STREQ(f->params[0].name, "a");
    EXPECT_EQ(Console(), "Malformed parameter in filter/effect _filter_m\n");
    EXPECT_EQ(Parse(R"({"name":"n","parameters":{"a":1}})")->paramCount, 0);
    EXPECT_EQ(ErrorFrom([&] { Parse("{\"name\": "); }), "JSON parse error");
}

TEST_F(EffectInfoTest, FedsEntriesLaterOnesReplacing) {
    ASSERT_TRUE(Load({{true, "_filter_a", R"({"name":"_filter_a","type":"filter"})"},
                      {false, "", ""},
                      {true, "_filter_a", R"({"name":"second","type":"effect","scriptname":"s"})"}}));
    EffectInfo* a = g_EffectsManager.FindInfo("_filter_a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "second");
    EXPECT_EQ(g_EffectsManager.infos.size(), 1u);
    EXPECT_EQ(ErrorFrom([&] { Load({{true, "bad", "{oops"}}); }), "JSON parse error");
}

TEST_F(EffectInfoTest, DamagedFedsFailsTheLoad) {
    ASSERT_TRUE(Load({{true, "_filter_a", "{}"}}));
    size_t at = 8;
    while (std::memcmp(image.data() + at, "FEDS", 4) != 0) at += 8 + U32(at + 4);
    const size_t entry = U32(at + 16);
    for (auto [where, value] : {std::pair<size_t, uint32_t>{at + 12, 0x40000000u}, {at + 16, 0xFFFFFF00u},
                                {entry + 4, uint32_t(image.size()) + 16}}) {
        std::vector<uint8_t> copy = image;
        for (int i = 0; i < 4; ++i) copy[where + size_t(i)] = uint8_t(value >> (8 * i));
        GameData_SetImage(copy.data(), uint32_t(copy.size()));
        EXPECT_FALSE(FilterEffects_LoadChunk(copy.data() + at + 8, U32(at + 4), copy.data())) << where;
        GameData_SetImage(image.data(), uint32_t(image.size()));
    }
}

TEST_F(EffectInfoTest, DefinitionsFromAGlobalTextOrTheName) {
    RValue global;
    global.flags = 0;
    RValue_InitUndefined(&global);
    RValue_NewStruct(&global);
    GlobalObject = global.obj;
    GlobalObject->AddNamedString("_filter_glow_info", R"({"name":"_filter_glow","type":"filter","parameters":[{"name":"k","type":"float"}]})",
                                 MEMBER_ATTRIBUTES_DATA);
    EffectInfo* glow = g_EffectsManager.GetInfo("_filter_glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->paramCount, 1);
    EXPECT_NE(Console().find("Info string found for filter/effect \"_filter_glow\":\n{"), std::string::npos) << Console();
    EXPECT_EQ(g_EffectsManager.GetInfo("_filter_glow"), glow); // registered once

    EffectInfo* filter = g_EffectsManager.GetInfo("_filter_x");
    EXPECT_EQ(filter->kind, EFFECT_KIND_FILTER);
    EXPECT_STREQ(filter->target, "_filter_x_shader");
    EXPECT_STREQ(filter->displayName, "_filter_x");
    for (const char* name : {"_effect_x", "effect_y"}) {
        EffectInfo* effect = g_EffectsManager.GetInfo(name);
        EXPECT_EQ(effect->kind, EFFECT_KIND_EFFECT) << name;
        EXPECT_STREQ(effect->target, name);
        EXPECT_EQ(effect->paramCount, 0);
    }
    GlobalObject = nullptr;
}

} // namespace
