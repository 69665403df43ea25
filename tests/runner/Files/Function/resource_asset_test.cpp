// Asset lookup: the tables' order, names of indices, references made and decoded, the three
// asset built-ins, the shared argument readers and the registration of the resource group.
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Path/Path_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Function/ResourceFixture.h"

namespace {

class AssetTest : public ResourceTest {
protected:
    void TearDown() override {
        Path_FreeAll();
        TimeLine_FreeAll();
        ResourceTest::TearDown();
    }
    // The (kind, index) pairs of an array of references.
    std::vector<std::pair<int32_t, int32_t>> ResultRefs() {
        std::vector<std::pair<int32_t, int32_t>> refs;
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
        if (RValue_Kind(&result.v) != VALUE_ARRAY) return refs;
        for (int32_t i = 0; i < result->arr->length; ++i) {
            const RValue& item = result->arr->items[i];
            EXPECT_EQ(RValue_Kind(&item), VALUE_REF);
            refs.push_back({Ref_Tag(item.v64), Ref_Index(item.v64)});
        }
        return refs;
    }
};

void Probe(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&result, 1); }

TEST_F(AssetTest, TheGroupRegistersItsFamiliesInTheirOrder) {
    int32_t first = -1, last = -1;
    ASSERT_TRUE(Function_Find("sprite_exists", &first));
    ASSERT_TRUE(Function_Find("asset_clear_tags", &last));
    EXPECT_EQ(last - first + 1, 193);
    const std::pair<const char*, int32_t> anchors[] = {
        {"font_set_cache_size", 15},   {"sprite_nineslice_create", 41}, {"texture_is_ready", 42},
        {"font_exists", 56},           {"script_exists", 72},           {"path_exists", 76},
        {"timeline_exists", 108},      {"object_exists", 117},          {"room_exists", 132},
        {"asset_get_index", 150},      {"animcurve_get", 153},          {"fx_create", 171},
        {"tag_get_asset_ids", 185},
    };
    for (const auto& [name, offset] : anchors) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        EXPECT_EQ(id - first, offset) << name;
    }
    const char* name;
    BuiltinFunction fn;
    int32_t count;
    Function_GetInfo(first + 72 + 2, &name, &fn, &count);
    EXPECT_STREQ(name, "script_execute");
    EXPECT_EQ(count, -1);
}

TEST_F(AssetTest, NamesResolveThroughTheTablesInTheirOrder) {
    int32_t object = DefineObject("thing");
    int32_t shared = DefineObject("shared");
    int32_t sprite = Sprite_AddEmpty("spr");
    Sprite_AddEmpty("shared");
    int32_t path = Path_Add();
    int32_t timeline = TimeLine_Add();
    int32_t room = Room_Add();
    LoadScripts({"kwl_Script_add", "plain", "kwl_Script_add"});
    int32_t builtin = -1;
    ASSERT_TRUE(Function_Find("asset_get_ids", &builtin));

    struct Case {
        std::string name;
        int32_t kind, index;
    };
    const Case cases[] = {
        {"thing", 0, object},
        {"spr", 1, sprite},
        {"shared", 0, shared}, // an object and a sprite of one name give the object
        {Path_GetName(path), 4, path},
        {TimeLine_GetName(timeline), 7, timeline},
        {Room_GetName(room), 3, room},
        {"add", 5, 100002}, // scripts are searched from the last
        {"kwl_Script_add", 5, 100002},
        {"plain", 5, 100001},
        {"asset_get_ids", 5, builtin},
        {"nothing", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int kind = 99;
        EXPECT_EQ(Asset_Find(c.name.c_str(), &kind), c.index);
        EXPECT_EQ(kind, c.index < 0 ? 99 : c.kind) << "the kind is written only on success";
        if (c.index < 0) continue;
        const char* back = Asset_GetName(c.index, c.kind);
        ASSERT_NE(back, nullptr);
        if (c.name != "kwl_Script_add" && c.name != "shared") {
            EXPECT_EQ(back, c.name);
        }
        RValue arg = Str(c.name.c_str());
        Call("asset_get_type", nullptr, {&arg});
        EXPECT_EQ(ResultReal(), c.kind);
        Call("asset_get_index", nullptr, {&arg});
        EXPECT_EQ(ResultRef(), std::make_pair(0x1000000 | c.kind, c.index)) << "a name gives a reference";
        RValue ref = result.v;
        Call("asset_get_index", nullptr, {&ref});
        EXPECT_EQ(ResultReal(), c.index) << "a reference gives the plain index";
    }
    EXPECT_STREQ(Asset_GetName(100000, 5), "add") << "script names lose their prefix";
    EXPECT_EQ(Asset_GetName(-1, 0), nullptr);
    EXPECT_EQ(Asset_GetName(object, 12), nullptr) << "tilemaps have no table";
    EXPECT_EQ(Asset_GetName(100003, 5), nullptr);
    EXPECT_EQ(Asset_GetName(g_BuiltinFunctionCount, 5), nullptr);
}

TEST_F(AssetTest, InternalBuiltinsAreNoAssets) {
    Function_Add("@@probe@@", Probe, 0, false);
    int kind = -1;
    EXPECT_EQ(Asset_Find("@@probe@@", &kind), -1);
    RValue arg = Str("@@probe@@");
    Call("asset_get_index", nullptr, {&arg});
    EXPECT_EQ(ResultReal(), -1);
}

TEST_F(AssetTest, TheTwoReferenceTestsDiffer) {
    // Any tag with the asset bit: asset_get_index and asset_get_type take it; AssetRef_Decode
    // only takes kinds 0 to 13.
    RValue kind14 = RefValue(0x100000E, 7);
    Call("asset_get_type", nullptr, {&kind14});
    EXPECT_EQ(ResultReal(), 14);
    Call("asset_get_index", nullptr, {&kind14});
    EXPECT_EQ(ResultReal(), 7);
    int32_t kind = 42;
    EXPECT_EQ(AssetRef_Decode(&kind14, &kind), -1);
    EXPECT_EQ(kind, 42);
    RValue sprite = RefValue(0x1000001, 3);
    EXPECT_EQ(AssetRef_Decode(&sprite, &kind), 3);
    EXPECT_EQ(kind, 1);
    RValue object = RefValue(0x1000000, 0);
    EXPECT_EQ(AssetRef_Decode(&object, &kind), 0);
    EXPECT_EQ(kind, 0);

    RValue instance = RefValue(REFTAG_INSTANCE, 100001);
    Call("asset_get_index", nullptr, {&instance});
    EXPECT_EQ(ResultReal(), -1);
    Call("asset_get_type", nullptr, {&instance});
    EXPECT_EQ(ResultReal(), -1);
    EXPECT_EQ(AssetRef_Decode(&instance, &kind), -1);
    RValue number = Real(3);
    EXPECT_EQ(AssetRef_Decode(&number, &kind), -1);
}

TEST_F(AssetTest, IdsOfAKind) {
    int32_t a = DefineObject("a");
    int32_t b = DefineObject("b");
    DefineObject("__VXInternalObject__x");
    Sprite_AddEmpty("s0");
    Sprite_AddEmpty("s1");
    LoadScripts({"kwl_Script_one", "", "kwl_Script_three"});

    RValue objects = Real(0);
    Call("asset_get_ids", nullptr, {&objects});
    std::vector<int32_t> ids;
    Object_GetIds(&ids);
    ASSERT_EQ(ids.size(), 2u) << "internal objects are left out";
    EXPECT_EQ(ResultRefs(), (std::vector<std::pair<int32_t, int32_t>>{{0x1000000, ids[0]}, {0x1000000, ids[1]}}));
    EXPECT_TRUE((ids[0] == a && ids[1] == b) || (ids[0] == b && ids[1] == a));

    RValue sprites = Real(1);
    Call("asset_get_ids", nullptr, {&sprites});
    EXPECT_EQ(ResultRefs(), (std::vector<std::pair<int32_t, int32_t>>{{0x1000001, 0}, {0x1000001, 1}}));

    RValue scripts = Real(5);
    Call("asset_get_ids", nullptr, {&scripts});
    EXPECT_EQ(ResultRefs(), (std::vector<std::pair<int32_t, int32_t>>{
                                {0x1000005, 100000}, {0x1000005, 100001}, {0x1000005, 100002}}))
        << "one id per script slot, the empty one included";

    for (double kind : {12.0, -1.0, 99.0, 9.0, 10.0, 11.0}) {
        RValue k = Real(kind);
        Call("asset_get_ids", nullptr, {&k});
        EXPECT_TRUE(ResultRefs().empty()) << kind;
    }
    RValue text = Str("sprite");
    EXPECT_NE(ErrorFrom([&] { Call("asset_get_ids", nullptr, {&text}); }).find("argument 1 incorrect type"), std::string::npos);
}

TEST_F(AssetTest, StringListsTakeTheStringsOfAnArray) {
    struct Case {
        const char* what;
        std::vector<RValue> elements; // empty: an array that never held an element
        bool array;
        std::vector<std::string> texts;
        const char* console;
    };
    Value a, b;
    RValue_InitConstString(&a.v, "one");
    RValue_InitConstString(&b.v, "two");
    const Case cases[] = {
        {"a string", {a.v}, false, {"one"}, ""},
        {"mixed", {Real(1), b.v, Undefined()}, true, {"two"}, ""},
        {"empty array", {}, true, {}, "caller: array parameter 2 invalid\n"},
        {"a number", {Real(4)}, false, {}, "caller: parameter 2 should be string or array of strings\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value arg;
        if (c.array) {
            RValue_MakeNewArray(&arg.v);
            for (size_t i = 0; i < c.elements.size(); ++i)
                RValue_WriteIndexed(&arg.v, &c.elements[i], nullptr, static_cast<int32_t>(i));
        } else {
            RValue_Copy(&arg.v, &c.elements[0]);
        }
        RValue args[2] = {Real(0), arg.v};
        int32_t count = -1;
        ::testing::internal::CaptureStdout();
        const char** list = Arg_GetStringList(args, 1, "caller", &count);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console);
        ASSERT_EQ(count, static_cast<int32_t>(c.texts.size()));
        EXPECT_EQ(list == nullptr, c.console[0] != '\0');
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(list[i], c.texts[static_cast<size_t>(i)]);
        MemoryManager_Free(list);
    }
}

TEST_F(AssetTest, CurveAndSequenceArguments) {
    Value plain;
    RValue_NewPlainStruct(&plain.v);
    EXPECT_EQ(AnimCurve_FromValue(&plain.v, 0), nullptr) << "a struct of another kind is no curve";
    EXPECT_EQ(Sequence_FromValue(&plain.v, 0), nullptr);
    RValue name = Str("seq");
    EXPECT_EQ(Sequence_FromValue(&name, 0), nullptr);
    RValue past = Real(0); // one past the last of no curves
    EXPECT_NE(ErrorFrom([&] { AnimCurve_FromValue(&past, 0); }).find("invalid reference to"),
              std::string::npos);
}

TEST_F(AssetTest, ASpriteChangeMarksTheInstancesThatCollideWithIt) {
    int32_t sprite = DefineSprite(0, 0, 3, 3);
    int32_t other = DefineSprite(0, 0, 3, 3);
    int32_t object = DefineObject("o");
    CInstance* drawn = Place(object, 0, 0);
    CInstance* masked = Place(object, 0, 0);
    CInstance* unrelated = Place(object, 0, 0);
    drawn->sprite_index = sprite;
    masked->sprite_index = other;
    masked->mask_index = sprite;
    unrelated->sprite_index = sprite;
    unrelated->mask_index = other; // its mask decides
    g_CurrentRoom->active.Unlink(masked);
    g_CurrentRoom->deactivated.Append(masked);
    for (CInstance* i : {drawn, masked, unrelated}) i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    Sprite_InvalidateInstances(sprite);
    EXPECT_TRUE(drawn->instanceFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_TRUE(masked->instanceFlags & INSTANCE_BBOX_DIRTY) << "deactivated instances too";
    EXPECT_FALSE(unrelated->instanceFlags & INSTANCE_BBOX_DIRTY);
}

TEST_F(AssetTest, KindNames) {
    EXPECT_STREQ(Asset_GetKindName(0), "object");
    EXPECT_STREQ(Asset_GetKindName(10), "animation curve");
    EXPECT_STREQ(Asset_GetKindName(11), "particle system");
    EXPECT_STREQ(Asset_GetKindName(12), "unknown");
    EXPECT_STREQ(Asset_GetKindName(13), "tile set");
    EXPECT_STREQ(Asset_GetKindName(-1), "unknown");
    EXPECT_STREQ(Asset_GetKindName(14), "unknown");
}

} // namespace
