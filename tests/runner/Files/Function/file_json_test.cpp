// JSON built-ins and converters: the special string forms both ways, the number kinds, cycles,
// the filter and reviver with their call settings, the ds_map pair, and a small conformance
// table of texts that must parse, and must be refused, with json-c behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/Files/Function/FileFixture.h"

namespace {

std::vector<std::string> g_Calls; // "key" of each filter or reviver call, in order

RValue& RecordKey(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    g_Calls.emplace_back(RValue_StringOrEmpty(args[0]));
    RValue_Release(&result);
    RValue_Copy(&result, args[1]);
    return result;
}

// Drops the member "drop" (written as null) and doubles every real.
RValue& DoubleReals(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    RValue_Release(&result);
    if (std::string(RValue_StringOrEmpty(args[0])) == "drop") RValue_InitUndefined(&result);
    else if (RValue_Kind(args[1]) == VALUE_REAL) RValue_InitReal(&result, args[1]->real * 2);
    else RValue_Copy(&result, args[1]);
    return result;
}

// A reviver that parses a text of its own on the way (its settings must not leak out).
RValue& NestedParse(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    g_Calls.emplace_back(RValue_StringOrEmpty(args[0]));
    RValue_Release(&result);
    RValue_Copy(&result, args[1]);
    if (std::string(RValue_StringOrEmpty(args[0])) == "a") {
        int32_t id = -1;
        Function_Find("json_parse", &id);
        RValue text = {{0}, 0, VALUE_UNDEFINED}, inner = {{0}, 0, VALUE_UNDEFINED};
        RValue_SetString(&text, "{\"inner\":1}");
        RValue* call[] = {&text};
        Builtin_CallByIndex(nullptr, nullptr, &inner, 1, id, call);
        RValue_Release(&text);
        RValue_Release(&inner);
    }
    return result;
}

RValue& Raise(CInstance*, CInstance*, RValue& result, int, RValue**) {
    RaiseRuntimeError("filter failed");
    return result;
}

class JsonTest : public filetest::FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        DS_RegisterBuiltins();
    }
    void TearDown() override {
        StrictJsonParsing = true;
        g_Calls.clear();
        FreeAllDataStructures();
        g_DsMaps.count = g_DsLists.count = 0;
        FileTest::TearDown();
    }
    RValue* Method(CompiledFunction f) {
        methods.emplace_back();
        RValue_SetMethod(&methods.back().v, f, nullptr);
        return &methods.back().v;
    }
    std::string Stringify(const RValue* v, const RValue* filter = nullptr) {
        Real plain(0);
        std::vector<const RValue*> args = {v};
        if (filter) args.insert(args.end(), {&plain.v, filter});
        return Text("json_stringify", args);
    }
    void Parse(const char* text, Value& out, const RValue* reviver = nullptr, bool keep = false) {
        Str t(text);
        Value none;
        Real k(keep);
        Call("json_parse", out, {&t.v, reviver ? reviver : &none.v, &k.v});
    }
    std::string ParseError(const char* text) {
        Str t(text);
        return Error("json_parse", {&t.v});
    }
    // The map a json_decode result names.
    CDS_Map* Decode(const char* text, Value& handle) {
        Str t(text);
        Call("json_decode", handle, {&t.v});
        return g_DsMaps.Get(Ref_Index(handle.v.v64));
    }
    const RValue* Entry(CDS_Map* map, const char* key) {
        Str k(key);
        MapEntry* e = map ? map->Find(&k.v) : nullptr;
        return e ? &e->value : nullptr;
    }
    std::deque<Value> methods;
};

TEST_F(JsonTest, ValuesBecomeJsonTextByKind) {
    struct Case {
        void (*make)(RValue*);
        const char* json;
    } cases[] = {
        {[](RValue* v) { RValue_InitReal(v, 5); }, "5.0"},
        {[](RValue* v) { RValue_InitReal(v, 0.1); }, "0.10000000000000001"},
        {[](RValue* v) { RValue_InitReal(v, std::nan("")); }, "\"@@nan$$\""},
        {[](RValue* v) { RValue_InitReal(v, HUGE_VAL); }, "\"@@infinity$$\""},
        {[](RValue* v) { RValue_InitReal(v, -HUGE_VAL); }, "\"@@-infinity$$\""},
        {[](RValue* v) { RValue_InitInt32(v, -7); }, "-7"},
        {[](RValue* v) { RValue_InitInt64(v, 2147483646); }, "2147483646"},
        {[](RValue* v) { RValue_InitInt64(v, 2147483647); }, "2147483647.0"},
        {[](RValue* v) { RValue_InitInt64(v, (int64_t{1} << 53) + 1); }, "\"@i64@20000000000001$i64$\""},
        {[](RValue* v) { RValue_InitInt64(v, -2); }, "-2"},
        {[](RValue* v) { RValue_InitInt64(v, INT64_MIN + 1); }, "\"@i64@8000000000000001$i64$\""},
        {[](RValue* v) { RValue_InitBool(v, 1); }, "true"},
        {[](RValue* v) { RValue_InitString(v, "a/b \"q\" \xC3\xA9\n"); }, "\"a\\/b \\\"q\\\" \xC3\xA9\\n\""},
        {[](RValue* v) { RValue_InitUndefined(v); }, "null"},
        {[](RValue* v) { v->ptr = nullptr, v->kind = VALUE_PTR; }, "null"},
        {[](RValue* v) { v->v64 = Ref_MakePayload(0x2000002, 3), v->kind = VALUE_REF; }, "\"@ref ds_map(3)\""},
        {[](RValue* v) { v->v64 = Ref_MakePayload(0x4000001, 100001), v->kind = VALUE_REF; },
         "\"@ref instance(100001)\""},
        {[](RValue* v) { v->v64 = Ref_MakePayload(0x1000001, 4), v->kind = VALUE_REF; }, "\"@ref sprite(-1)\""},
        {[](RValue* v) { v->v64 = Ref_MakePayload(0x7000000, 4), v->kind = VALUE_REF; }, "\"@ref \""},
    };
    for (const Case& c : cases) {
        Value v;
        c.make(&v.v);
        EXPECT_EQ(Stringify(&v.v), c.json);
    }
    Str text("x");
    Real pretty(1);
    EXPECT_EQ(Error("json_stringify", {}), "json_stringify expects a parameter");
    EXPECT_EQ(Text("json_stringify", {&text.v, &pretty.v}), "\"x\"");
}

TEST_F(JsonTest, JsonTextBecomesValuesAndTheSpecialFormsComeBack) {
    struct Case {
        const char* json;
        uint32_t kind;
        double real;       // for reals and bools
        int64_t i64;       // for int64
        const char* text;  // for strings
    } cases[] = {
        {"5", VALUE_REAL, 5, 0, nullptr},
        {"5.0", VALUE_REAL, 5, 0, nullptr},
        {"-2147483647", VALUE_REAL, -2147483647.0, 0, nullptr},
        {"3000000000", VALUE_INT64, 0, 3000000000, nullptr},
        {"-2147483648", VALUE_INT64, 0, -2147483648LL, nullptr},
        {"true", VALUE_BOOL, 1, 0, nullptr},
        {"\"@i64@20000000000001$i64$\"", VALUE_INT64, 0, (int64_t{1} << 53) + 1, nullptr},
        {"\"@i64@ffffffffffffffff$i64$\"", VALUE_INT64, 0, -1, nullptr},
        {"\"@i64@abc\"", VALUE_STRING, 0, 0, "@i64@abc"},
        {"\"@i64@abc$i64\"", VALUE_STRING, 0, 0, "@i64@abc$i64"},
        {"\"@@infinity$$\"", VALUE_REAL, HUGE_VAL, 0, nullptr},
        {"\"@@-infinity$$\"", VALUE_REAL, -HUGE_VAL, 0, nullptr},
        {"\"@@nan$$x\"", VALUE_STRING, 0, 0, "@@nan$$x"},
        {"\"\\u00e9\\/\"", VALUE_STRING, 0, 0, "\xC3\xA9/"},
        {"\"@ref nothing(3)\"", VALUE_UNDEFINED, 0, 0, nullptr},
        {"\"@ref ds_map\"", VALUE_UNDEFINED, 0, 0, nullptr},
        {"null", VALUE_UNDEFINED, 0, 0, nullptr},
        {" null ", VALUE_UNDEFINED, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Value out;
        Parse(c.json, out);
        ASSERT_EQ(RValue_Kind(&out.v), c.kind);
        if (c.kind == VALUE_REAL || c.kind == VALUE_BOOL) {
            EXPECT_EQ(out.v.real, c.real);
        } else if (c.kind == VALUE_INT64) {
            EXPECT_EQ(out.v.v64, c.i64);
        } else if (c.text) {
            EXPECT_STREQ(RValue_StringOrEmpty(&out.v), c.text);
        }
    }
    Value nan, kept;
    Parse("\"@@nan$$\"", nan);
    EXPECT_TRUE(std::isnan(nan.v.real));
    Parse("\"@@nan$$\"", kept, nullptr, true);
    EXPECT_STREQ(RValue_StringOrEmpty(&kept.v), "@@nan$$") << "keep strings leaves the special forms alone";
}

TEST_F(JsonTest, ReferencesComeBackLiveOrAsDeadHandles) {
    std::vector<Value> maps(4);
    for (Value& m : maps) Call("ds_map_create", m, {});
    ASSERT_EQ(HandleIndex(maps[3]), 3);
    std::string text = Stringify(&maps[3].v);
    EXPECT_EQ(text, "\"@ref ds_map(3)\"");
    Value live, dead, instance;
    Parse(text.c_str(), live);
    ASSERT_EQ(RValue_Kind(&live.v), VALUE_REF);
    EXPECT_EQ(live.v.v64, maps[3].v.v64);
    Value none;
    Call("ds_map_destroy", none, {&maps[3].v});
    Parse(text.c_str(), dead);
    EXPECT_EQ(dead.v.v64, Ref_MakePayload(0x2000002, 0xFFFFFFFF));
    Parse("\"@ref instance(100007)\"", instance);
    EXPECT_EQ(instance.v.v64, Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(-4)));
}

TEST_F(JsonTest, StructsAndArraysNestAndCyclesEndInNull) {
    Struct s, inner;
    (*s)->AddNamedReal("n", 1, MEMBER_ATTRIBUTES_DATA);
    (*inner)->AddNamedString("t", "x", MEMBER_ATTRIBUTES_DATA);
    Value list;
    makers::Array(&list.v, 2);
    RValue_Copy(&list.v.arr->items[1], &inner.v);
    (*s)->AddNamedValue("list", &list.v, MEMBER_ATTRIBUTES_DATA);
    (*s)->AddNamedValue("self", &s.v, MEMBER_ATTRIBUTES_DATA);
    std::string text = Stringify(&s.v);
    EXPECT_NE(text.find("\"self\":null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"list\":[0.0,{\"t\":\"x\"}]"), std::string::npos) << text;

    Value back;
    Parse(text.c_str(), back);
    ASSERT_EQ(RValue_Kind(&back.v), VALUE_OBJECT);
    EXPECT_EQ(Stringify(&back.v), text) << "parse then stringify gives the same text";
    EXPECT_EQ(back.v.obj->m_prototype, ObjectStructPrototype);
}

TEST_F(JsonTest, FilterRunsParentFirstAndReviverChildrenFirstWithSettingsRestored) {
    Struct s;
    (*s)->AddNamedReal("a", 1, MEMBER_ATTRIBUTES_DATA);
    (*s)->AddNamedReal("drop", 2, MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(Stringify(&s.v, Method(DoubleReals)), "{\"a\":2.0,\"drop\":null}")
        << "undefined from the filter is written as null";
    Stringify(&s.v, Method(RecordKey));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"", "a", "drop"}));

    g_Calls.clear();
    Value out;
    Parse("{\"a\":[1,2],\"b\":3}", out, Method(NestedParse));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"1", "0", "a", "b", ""}))
        << "children before their parent, array elements from the last; the nested parse runs no reviver";

    EXPECT_EQ(Error("json_stringify", {&s.v, &s.v, Method(Raise)}), "filter failed");
    g_Calls.clear();
    Stringify(&s.v);
    Value again;
    Parse("[1]", again);
    EXPECT_TRUE(g_Calls.empty()) << "a failed call leaves no filter or reviver behind";
}

TEST_F(JsonTest, ParseErrorsKeepTheirMessages) {
    EXPECT_EQ(ParseError("[1,2] x"), "JSON parse error : extra characters at the end of JSON");
    EXPECT_EQ(ParseError("[1,"), "JSON parse error : unexpected end of data");
    Real five(5);
    EXPECT_EQ(Error("json_parse", {&five.v}), "json_parse : expects a string argument");
    std::string deep(200, '['), ok(127, '[');
    EXPECT_EQ(ParseError(deep.c_str()), "JSON parse error : nesting too deep");
    EXPECT_STREQ(g_JsonLastError, "nesting too deep");
    ok += std::string(127, ']');
    Value nested;
    Parse(ok.c_str(), nested);
    EXPECT_EQ(RValue_Kind(&nested.v), VALUE_ARRAY);
    StrictJsonParsing = false;
    Value lenient;
    Parse("[1,2] x", lenient);
    EXPECT_EQ(RValue_Kind(&lenient.v), VALUE_ARRAY);
}

// Texts any JSON reader must take, and texts it must refuse. json-c takes a few of the second
// kind; those are pinned here so that a change of behaviour shows.
TEST_F(JsonTest, ConformanceCases) {
    const char* accept[] = {
        "{}", "[]", "0", "-0", "1e5", "-1.5E-3", "\"\"", "\"\\u0000x\"", "\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\"",
        "{\"a\":{\"b\":[true,false,null]}}", " [ 1 , 2 ] ", "{\"a\":1,\"a\":2}", "[\"\\b\\f\\n\\r\\t\\\"\\\\\\/\"]",
        "123456789012345678", "1.7976931348623157e308", "[[[[[]]]]]", "{\"\":0}",
    };
    for (const char* text : accept) {
        SCOPED_TRACE(text);
        Value first, second;
        Parse(text, first);
        std::string once = Stringify(&first.v);
        Parse(once.c_str(), second);
        EXPECT_EQ(Stringify(&second.v), once);
    }
    const char* reject[] = {"[1,]", "{\"a\" 1}", "[01]", "\"\\x\"", "tru", "{'a':1}", "[1 2]", "", "-", "[.5]",
                            "NaN", "[\"a\nb\"]", "{\"a\":1,}"};
    // json-c's non-strict mode takes these.
    const std::vector<std::string> acceptedAnyway = {"[1,]", "[01]", "{'a':1}", "NaN", "[\"a\nb\"]", "{\"a\":1,}"};
    for (const char* text : reject) {
        SCOPED_TRACE(text);
        std::string error = ParseError(text);
        bool pinned = std::find(acceptedAnyway.begin(), acceptedAnyway.end(), text) != acceptedAnyway.end();
        if (pinned) {
            EXPECT_EQ(error, "<no error>");
        } else {
            EXPECT_EQ(error.rfind("JSON parse error : ", 0), 0u) << error;
        }
    }
}

TEST_F(JsonTest, EncodeAndDecodeCarryNestedMapsAndLists) {
    Value handle;
    CDS_Map* map = Decode("{\"n\":5,\"list\":[1,{\"k\":true}],\"s\":\"@@infinity$$\",\"z\":null,\"n\":6}", handle);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(RValue_ToReal(Entry(map, "n")), 6) << "json-c keeps the later of two equal keys";
    const RValue* list = Entry(map, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->kind & DS_MARK_LIST);
    CDS_List* items = g_DsLists.Get(static_cast<int32_t>(list->real));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 2);
    EXPECT_TRUE(items->GetItem(1)->kind & DS_MARK_MAP);
    EXPECT_TRUE(std::isinf(Entry(map, "s")->real)) << "ds entries always decode the special forms";
    EXPECT_EQ(RValue_Kind(Entry(map, "z")), VALUE_UNDEFINED);
    CDS_Map* nested = g_DsMaps.Get(static_cast<int32_t>(items->GetItem(1)->real));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(RValue_Kind(Entry(nested, "k")), VALUE_REAL) << "booleans are reals in a ds_map";

    std::string text = Text("json_encode", {&handle.v});
    Value again;
    CDS_Map* copy = Decode(text.c_str(), again);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text("json_encode", {&again.v}), text) << "decode then encode keeps the text";
    Real missing(999);
    EXPECT_EQ(Text("json_encode", {&missing.v}), "");

    char* spaced = nullptr;
    DsMapToJsonText(Ref_Index(again.v.v64), &spaced);
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(std::string(spaced).rfind("{ \"", 0), 0u) << spaced;
    int32_t made = DsMapFromJsonText(spaced, -1);
    EXPECT_NE(g_DsMaps.Get(made), nullptr);
    EXPECT_EQ(DsMapFromJsonText("[1]", -1), -1);
    EXPECT_EQ(DsMapFromJsonText("{\"extra\":1}", made), -1);
    EXPECT_NE(Entry(g_DsMaps.Get(made), "extra"), nullptr);
    MemoryManager_Free(spaced);
}

TEST_F(JsonTest, DecodeWrapsWhatIsNotAnObjectUnderDefault) {
    struct Case {
        const char* text;
        uint32_t kind;
    } cases[] = {{"abc", VALUE_STRING}, {"null", VALUE_STRING}, {"[1,2] x", VALUE_REAL}, {"7", VALUE_REAL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value handle;
        CDS_Map* map = Decode(c.text, handle);
        ASSERT_NE(map, nullptr);
        const RValue* entry = Entry(map, "default");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(RValue_Kind(entry), c.kind);
        if (c.kind == VALUE_STRING) {
            EXPECT_STREQ(RValue_StringOrEmpty(entry), c.text);
        }
    }
    Value handle, list;
    Decode("[1,2] x", list);
    EXPECT_TRUE(Entry(g_DsMaps.Get(Ref_Index(list.v.v64)), "default")->kind & DS_MARK_LIST);
    Real twelve(12);
    Call("json_decode", handle, {&twelve.v});
    EXPECT_EQ(RValue_ToReal(Entry(g_DsMaps.Get(Ref_Index(handle.v.v64)), "default")), 12);
}

} // namespace
