// Asset tags: the TAGS chunk, the store's rules (interning, order, removal, clearing) and the
// eight built-ins with the asset argument rule.
#include <string>
#include <vector>

#include "Files/Code/Code_Array.h"
#include "Files/Debug/Debug_Console.h"
#include "datafile/TagsWriter.h"
#include "runner/Files/Function/ResourceFixture.h"

namespace {

class TagsTest : public ResourceTest {
protected:
    int32_t hero = -1, coin = -1, sprite = -1;

    void SetUp() override {
        ResourceTest::SetUp();
        hero = DefineObject("hero");
        coin = DefineObject("coin");
        sprite = Sprite_AddEmpty("spr_hero");
    }
    bool LoadTags(const std::vector<std::string>& names, const std::vector<datafile::TaggedAssetRecord>& assets,
                  uint32_t version = 1) {
        datafile::Writer w;
        datafile::WriteTags(w, names, assets, version);
        return LoadChunk(w, "TAGS", AssetTags_LoadChunk);
    }
    // An array value of these strings, owned by `holder`.
    static RValue Strings(Value& holder, const std::vector<std::string>& texts) {
        RValue_MakeNewArray(&holder.v);
        for (size_t i = 0; i < texts.size(); ++i) {
            Value item;
            RValue_InitString(&item.v, texts[i].c_str());
            RValue_WriteIndexed(&holder.v, &item.v, nullptr, static_cast<int32_t>(i));
        }
        return holder.v;
    }
    std::vector<std::string> ResultTexts() {
        std::vector<std::string> texts;
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
        if (RValue_Kind(&result.v) != VALUE_ARRAY) return texts;
        for (int32_t i = 0; i < result->arr->length; ++i) texts.push_back(RValue_StringOrEmpty(&result->arr->items[i]));
        return texts;
    }
    std::vector<std::string> TagsOf(const char* asset) {
        RValue a = Str(asset);
        Call("asset_get_tags", nullptr, {&a});
        return ResultTexts();
    }
    double Has(const char* builtin, const char* asset, std::vector<std::string> tags) {
        Value holder;
        RValue a = Str(asset), t = Strings(holder, tags);
        Call(builtin, nullptr, {&a, &t});
        return ResultReal();
    }
};

TEST_F(TagsTest, TheChunkTagsAssets) {
    ASSERT_TRUE(LoadTags({"enemy", "pickup", "Enemy"},
                         {{hero, {"enemy", "Enemy"}}, {coin, {"pickup"}}, {(1 << 24) | sprite, {"enemy"}}}));
    EXPECT_EQ(TagsOf("hero"), (std::vector<std::string>{"enemy", "Enemy"}));
    EXPECT_EQ(TagsOf("spr_hero"), (std::vector<std::string>{"enemy"}));
    EXPECT_EQ(Has("asset_has_tags", "coin", {"pickup"}), 1);
    EXPECT_EQ(Has("asset_has_tags", "coin", {"Pickup"}), 0) << "names differ by case";
    EXPECT_EQ(Has("asset_has_any_tag", "coin", {"enemy", "pickup"}), 1);

    RValue tag = Str("enemy"), kind = Real(1);
    Call("tag_get_asset_ids", nullptr, {&tag, &kind});
    ASSERT_EQ(result->arr->length, 1);
    EXPECT_EQ(Ref_Tag(result->arr->items[0].v64), 0x1000001);
    EXPECT_EQ(Ref_Index(result->arr->items[0].v64), sprite);
}

TEST_F(TagsTest, AnUnknownVersionLeavesEveryAssetUntagged) {
    // The progress console prints only when switched on.
    g_SilentConsole.m_enabled = true;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadTags({"enemy"}, {{hero, {"enemy"}}}, 2)) << "the load goes on";
    g_SilentConsole.m_enabled = false;
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos);
    EXPECT_TRUE(TagsOf("hero").empty());
    EXPECT_EQ(Has("asset_has_any_tag", "hero", {"enemy"}), 0);
    EXPECT_EQ(Has("asset_add_tags", "hero", {"new"}), 1) << "added tags work as usual";
}

TEST_F(TagsTest, DamagedChunksFailTheLoad) {
    datafile::Writer w;
    datafile::WriteTags(w, {"enemy"}, {{hero, {"enemy"}}});
    std::vector<uint8_t>& image = BuildImage(w);
    uint32_t length = 0;
    size_t at = ChunkAt(image, "TAGS", &length);
    ASSERT_NE(at, 0u);
    std::vector<uint8_t> chunk(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + length));
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> copy = chunk;
        std::memcpy(&copy[offset], &value, 4);
        return copy;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"cut in the tag list", std::vector<uint8_t>(chunk.begin(), chunk.begin() + 10)},
        {"huge tag count", patched(4, 0x40000000)},
        {"tag name outside", patched(8, 0xFFFFFF00)},
        {"huge asset count", patched(12, 0x3FFFFFFF)},
        {"record outside", patched(16, static_cast<uint32_t>(image.size()) - 4)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(TagManager_Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), image.data()));
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("TAGS: "), std::string::npos);
    }
}

TEST_F(TagsTest, AddingAndRemovingKeepTheStoresRules) {
    EXPECT_EQ(Has("asset_add_tags", "hero", {"a", "b", "c"}), 1);
    EXPECT_EQ(Has("asset_add_tags", "hero", {"a"}), 0) << "a tag the asset has";
    EXPECT_EQ(Has("asset_add_tags", "hero", {"d", "d"}), 1);
    EXPECT_EQ(TagsOf("hero"), (std::vector<std::string>{"a", "b", "c", "d"})) << "a name given twice is added once";
    EXPECT_EQ(Has("asset_add_tags", "coin", {""}), 0) << "an empty name is never created";
    EXPECT_EQ(Has("asset_remove_tags", "hero", {"a"}), 1);
    EXPECT_EQ(TagsOf("hero"), (std::vector<std::string>{"d", "b", "c"})) << "the last tag fills the hole";
    EXPECT_EQ(Has("asset_remove_tags", "hero", {"zzz"}), 0);
    EXPECT_EQ(Has("asset_remove_tags", "coin", {"b"}), 0) << "no entry";

    RValue hero_ = Str("hero"), coin_ = Str("coin");
    Call("asset_clear_tags", nullptr, {&hero_});
    EXPECT_EQ(ResultReal(), 1);
    EXPECT_TRUE(TagsOf("hero").empty());
    Call("asset_clear_tags", nullptr, {&hero_});
    EXPECT_EQ(ResultReal(), 1) << "the entry stays";
    Call("asset_clear_tags", nullptr, {&coin_});
    EXPECT_EQ(ResultReal(), 1) << "the empty name made an entry for coin";
    RValue never = Str("spr_hero");
    Call("asset_clear_tags", nullptr, {&never});
    EXPECT_EQ(ResultReal(), 0);
}

TEST_F(TagsTest, TestingTags) {
    Has("asset_add_tags", "hero", {"x", "y"});
    struct Case {
        const char* builtin;
        const char* asset;
        std::vector<std::string> tags;
        double expected;
    };
    const Case cases[] = {
        {"asset_has_tags", "hero", {"x", "y"}, 1},
        {"asset_has_tags", "hero", {"x", "nowhere"}, 0},
        {"asset_has_any_tag", "hero", {"nowhere", "y"}, 1},
        {"asset_has_any_tag", "hero", {"nowhere"}, 0},
        {"asset_has_tags", "coin", {"x"}, 0},
        {"asset_has_tags", "nothing", {"x"}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Has(c.builtin, c.asset, c.tags), c.expected) << c.builtin << c.tags.size();

    // An array holding only numbers keeps no name: the all flag answers for an asset with an entry.
    for (const auto& [builtin, asset, expected] : std::vector<std::tuple<const char*, const char*, double>>{
             {"asset_has_tags", "hero", 1}, {"asset_has_tags", "coin", 0},
             {"asset_has_any_tag", "hero", 0}, {"asset_has_any_tag", "coin", 0}}) {
        Value numbers;
        RValue_MakeNewArray(&numbers.v);
        RValue one = Real(1);
        RValue_WriteIndexed(&numbers.v, &one, nullptr, 0);
        RValue a = Str(asset);
        Call(builtin, nullptr, {&a, &numbers.v});
        EXPECT_EQ(ResultReal(), expected) << builtin << " " << asset;
    }
}

TEST_F(TagsTest, TheAssetArgumentRule) {
    RValue tag = Str("t");
    RValue heroRef = RefValue(0x1000000, hero), index = Real(hero), objectKind = Real(0),
           spriteKind = Real(1);
    Call("asset_add_tags", nullptr, {&heroRef, &tag});
    EXPECT_EQ(ResultReal(), 1) << "a reference";
    Call("asset_has_tags", nullptr, {&index, &tag, &objectKind});
    EXPECT_EQ(ResultReal(), 1) << "a number with its kind";
    Call("asset_has_tags", nullptr, {&index, &tag, &spriteKind});
    EXPECT_EQ(ResultReal(), 0) << "a number's kind is not checked";

    RValue name = Str("hero");
    EXPECT_EQ(ErrorFrom([&] { Call("asset_has_tags", nullptr, {&name, &tag, &spriteKind}); }),
              "asset_has_tags() - asset 'hero' is a object, but optional asset type argument specified a sprite");
    EXPECT_EQ(ErrorFrom([&] { Call("asset_has_tags", nullptr, {&heroRef, &tag, &spriteKind}); }),
              "asset_has_tags() - asset 'hero' is a object, but optional asset type argument specified a sprite");
    EXPECT_EQ(ErrorFrom([&] { Call("asset_add_tags", nullptr, {&index, &tag}); }),
              "asset_add_tags() - asset type argument is required for numeric asset indexes");
    EXPECT_EQ(ErrorFrom([&] { Call("asset_get_tags", nullptr, {}); }), "asset_get_tags() - wrong number of arguments");
    EXPECT_EQ(ErrorFrom([&] { Call("asset_clear_tags", nullptr, {&name, &objectKind, &objectKind}); }),
              "asset_clear_tags() - wrong number of arguments");
    EXPECT_EQ(ErrorFrom([&] { Call("tag_get_assets", nullptr, {&tag, &tag}); }),
              "tag_get_assets() - wrong number of arguments");
    EXPECT_EQ(ErrorFrom([&] { Call("tag_get_asset_ids", nullptr, {&tag}); }),
              "tag_get_asset_ids() - wrong number of arguments");

    RValue unknown = Str("nobody"), instance = RefValue(REFTAG_INSTANCE, 100001);
    Call("asset_has_tags", nullptr, {&unknown, &tag, &spriteKind});
    EXPECT_EQ(ResultReal(), 0) << "an unknown name is no error";
    Call("asset_add_tags", nullptr, {&instance, &tag});
    EXPECT_EQ(ResultReal(), 0);

    Value empty;
    RValue_MakeNewArray(&empty.v);
    ::testing::internal::CaptureStdout();
    Call("asset_add_tags", nullptr, {&name, &empty.v});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "asset_add_tags: array parameter 2 invalid\n");
    EXPECT_EQ(ResultReal(), 0);
    RValue number = Real(3);
    ::testing::internal::CaptureStdout();
    Call("tag_get_assets", nullptr, {&number});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "tag_get_assets: parameter 1 should be string or array of strings\n");
    EXPECT_TRUE(ResultTexts().empty());
}

TEST_F(TagsTest, ListingsFollowTheSlotOrder) {
    LoadScripts({"kwl_Script_a", "kwl_Script_b"});
    // Keys hash to their slots: hero 0, coin 1, sprite 0 and script 1 here.
    Has("asset_add_tags", "hero", {"t"});
    Has("asset_add_tags", "spr_hero", {"t"});
    Has("asset_add_tags", "coin", {"u"});
    Has("asset_add_tags", "b", {"t"});
    std::vector<int32_t> keys = {hero, (1 << 24) | sprite, (5 << 24) | 1};
    // Slot order is the order of the keys' home slots in an 8-slot map.
    auto slot = [](int32_t key) { return ((static_cast<uint32_t>(key) * 0x9E3779B1u + 1) & 0x7FFFFFFF) & 7; };
    std::stable_sort(keys.begin(), keys.end(), [&](int32_t a, int32_t b) { return slot(a) < slot(b); });
    std::vector<std::string> expected;
    for (int32_t key : keys) expected.push_back(key == hero ? "hero" : key == ((1 << 24) | sprite) ? "spr_hero" : "b");

    RValue t = Str("t");
    Call("tag_get_assets", nullptr, {&t});
    EXPECT_EQ(ResultTexts(), expected);

    RValue scripts = Real(5);
    Call("tag_get_asset_ids", nullptr, {&t, &scripts});
    ASSERT_EQ(result->arr->length, 1);
    EXPECT_EQ(Ref_Tag(result->arr->items[0].v64), 0x1000005);
    EXPECT_EQ(Ref_Index(result->arr->items[0].v64), 100001) << "scripts are listed by their ids";

    RValue every = Real(-1);
    Call("tag_get_asset_ids", nullptr, {&t, &every});
    ASSERT_EQ(result->arr->length, 3) << "kind -1 lists every kind, each with its own kind";
    for (int32_t i = 0; i < 3; ++i) {
        int32_t key = keys[static_cast<size_t>(i)];
        int32_t kind = key >> 24;
        EXPECT_EQ(Ref_Tag(result->arr->items[i].v64), 0x1000000 | kind);
        EXPECT_EQ(Ref_Index(result->arr->items[i].v64), kind == 5 ? 100001 : key & 0xFFFFFF);
    }
    RValue none = Str("nowhere");
    Call("tag_get_assets", nullptr, {&none});
    EXPECT_TRUE(ResultTexts().empty());
}

} // namespace
