// Text forms, placeholders, positions (0, negative, past the end), editing and searching by
// code point, malformed UTF-8 included.
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Math_Strings.h"
#include "runner/Files/Function/MathFixture.h"

namespace {

using namespace makers;

class StringBuiltinTest : public MathBuiltinTest {
protected:
    // Arguments written as numbers or texts: a text is any argument given as a C string.
    struct Arg {
        bool isText;
        double number;
        const char* text;
        Arg(double d) : isText(false), number(d), text(nullptr) {}
        Arg(int i) : isText(false), number(i), text(nullptr) {}
        Arg(const char* t) : isText(true), number(0), text(t) {}
    };
    std::string Run(const char* name, std::initializer_list<Arg> list) {
        std::vector<RValue> values(list.size());
        std::vector<RValue*> pointers;
        size_t i = 0;
        for (const Arg& a : list) {
            if (a.isText) String(&values[i], a.text);
            else makers::Real(&values[i], a.number);
            pointers.push_back(&values[i++]);
        }
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        std::string out;
        try {
            Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(pointers.size()), index,
                                pointers.data());
            out = Text(result.v);
        } catch (...) {
            for (RValue& v : values) RValue_Release(&v);
            throw;
        }
        for (RValue& v : values) RValue_Release(&v);
        return out;
    }
};

TEST_F(StringBuiltinTest, TextForms) {
    Value array;
    RValueArray* record = RValue_MakeNewArray(&array.v);
    RValue items[2];
    makers::Real(&items[0], 1);
    String(&items[1], "a");
    for (int i = 0; i < 2; ++i) {
        RValue_WriteIndexed(&array.v, &items[i], nullptr, i);
        RValue_Release(&items[i]);
    }
    ASSERT_EQ(record->length, 2);
    Call("string", {&array.v});
    EXPECT_EQ(Text(result.v), "[ 1,\"a\" ]");

    struct Case {
        double value;
        const char* text;
    } cases[] = {{5, "5"}, {2.5, "2.50"}, {1e18, "1000000000000000000"}, {1e20, "100000000000000000000.00"},
                 {-0.0, "0"}};
    for (const Case& c : cases) EXPECT_EQ(Run("string", {c.value}), c.text);
    RValue flag, undefined, unset;
    Bool(&flag, true);
    Undefined(&undefined);
    Unset(&unset);
    Call("string", {&flag});
    EXPECT_EQ(Text(result.v), "1");
    Call("string", {&undefined});
    EXPECT_EQ(Text(result.v), "undefined");
    EXPECT_EQ(ErrorFrom([&] { Call("string", {&unset}); }), "STRING argument is unset");
}

TEST_F(StringBuiltinTest, Placeholders) {
    struct Case {
        const char* name;
        std::initializer_list<Arg> args;
        const char* text;
    } cases[] = {
        {"string", {"{0} and {1}", 5, "x"}, "5 and x"},
        {"string", {"{2}", 1, 2}, "{2}"},
        {"string", {"{{0}}", 9}, "{0}"},
        {"@@string@@", {"{{0}}", 9}, "{9}"},
        {"string", {7, "a", "b"}, "7"},
        {"string", {"{{x}}"}, "{{x}}"},
        {"string", {"{1}{10}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten"}, "1ten"},
        {"string", {"\xC3\xA9{0}\xF0", "z"}, "\xC3\xA9z\xF0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.name, c.args), c.text) << c.text;

    // Placeholders of four and more digits are whole.
    std::vector<const char*> texts(1001, "");
    texts[1000] = "T";
    char* out = String_FormatPlaceholders("{1000}", texts.data(), 1001, true);
    EXPECT_STREQ(out, "T");
    MemoryManager_Free(out);

    Value format, empty, one;
    String(&format.v, "a{{b");
    RValue_MakeNewArray(&empty.v);
    Call("string_ext", {&format.v, &empty.v});
    EXPECT_EQ(Text(result.v), "a{{b");
    RValue_MakeNewArray(&one.v);
    RValue x;
    makers::Real(&x, 1);
    RValue_WriteIndexed(&one.v, &x, nullptr, 0);
    Call("string_ext", {&format.v, &one.v});
    EXPECT_EQ(Text(result.v), "a{b");
    EXPECT_EQ(ErrorFrom([&] { Call("string_ext", {&x, &one.v}); }), "string_ext :: argument 0 is not a string");
    EXPECT_EQ(ErrorFrom([&] { Call("string_ext", {&format.v, &x}); }), "string_ext :: argument 1 is not an array");
}

TEST_F(StringBuiltinTest, PositionsAndEditing) {
    struct Case {
        const char* name;
        std::initializer_list<Arg> args;
        const char* text;
    } cases[] = {
        {"string_format", {3.14159, 5, 2}, "    3.14"},
        {"string_format", {3.14159, 5, 0}, "    3"},
        {"string_format", {"abc", 5, 2}, "abc"},
        {"string_format", {1.5, 100000, 100000}, nullptr},
        {"string_char_at", {"h\xC3\xA9llo", 2}, "\xC3\xA9"},
        {"string_char_at", {"h\xC3\xA9llo", 0}, "h"},
        {"string_char_at", {"h\xC3\xA9llo", 6}, ""},
        {"string_char_at", {"a\xF0", 2}, "\xF0"},
        {"string_ord_at", {"abc", 4}, "0"},
        {"string_ord_at", {"abc", 5}, "-1"},
        {"string_ord_at", {"abc", -7}, "97"},
        {"string_byte_at", {"abc", 10}, "99"},
        {"string_byte_at", {"", 1}, "0"},
        {"string_set_byte_at", {"abc", 1, 0}, ""},
        {"string_set_byte_at", {"abc", 2, 0x1C3}, "a\xC3" "c"},
        {"string_copy", {"h\xC3\xA9llo", 2, 3}, "\xC3\xA9ll"},
        {"string_copy", {"abc", -5, 2}, "ab"},
        {"string_copy", {"abc", 3, 99}, "c"},
        {"string_copy", {"abc", 5, 1}, ""},
        {"string_copy", {"abc", 1, -1}, ""},
        {"string_insert", {"XY", "abc", 2}, "aXYbc"},
        {"string_insert", {"XY", "abc", 99}, "abcXY"},
        {"string_insert", {"XY", "abc", -3}, "XYabc"},
        {"string_delete", {"abcdef", -1, 1}, "abcde"},
        {"string_delete", {"abcdef", 3, -2}, "adef"},
        {"string_delete", {"abcdef", 2, 100}, "a"},
        {"string_delete", {"abcdef", 7, 1}, "abcdef"},
        {"string_delete", {"a\xC3\xA9z", 2, 1}, "az"},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", -1}, ""},
        {"string_replace", {"aaa", "aa", "b"}, "ba"},
        {"string_replace_all", {"aaa", "aa", "b"}, "ba"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace_all", {"\xC3\xA9\xA9", "\xA9", "x"}, "\xC3\xA9x"},
        {"string_length", {"h\xC3\xA9llo"}, "5"},
        {"string_byte_length", {"h\xC3\xA9llo"}, "6"},
        {"string_length", {12.5}, "5"},
    };
    for (const Case& c : cases) {
        if (!c.text) {
            EXPECT_EQ(Run(c.name, c.args).size(), 255u);
            continue;
        }
        EXPECT_EQ(Run(c.name, c.args), c.text) << c.name;
    }
    EXPECT_EQ(ErrorFrom([&] { Run("string_set_byte_at", {"abc", 4, 65}); }),
              "string_set_byte_at : index beyond end of string");
    EXPECT_EQ(ErrorFrom([&] { Run("string_set_byte_at", {"abc", 0, 65}); }),
              "string_set_byte_at : index beyond end of string");
    EXPECT_EQ(ErrorFrom([&] { Run("string_repeat", {"abcdefgh", 1 << 30}); }),
              "string_repeat :: the result would be too long");
}

TEST_F(StringBuiltinTest, Searching) {
    struct Case {
        const char* name;
        std::initializer_list<Arg> args;
        const char* text;
    } cases[] = {
        {"string_pos", {"", "abc"}, "1"},
        {"string_pos", {"c", "\xC3\xA9" "bc"}, "3"},
        {"string_pos", {"abcd", "abc"}, "0"},
        {"string_last_pos", {"", "abc"}, "3"},
        {"string_last_pos", {"a", "banana"}, "6"},
        {"string_last_pos", {"a", ""}, "0"},
        {"string_count", {"", "abc"}, "3"},
        {"string_count", {"aa", "aaa"}, "2"},
        {"string_pos_ext", {"a", "banana", 3}, "4"},
        {"string_pos_ext", {"a", "banana", -1}, "0"},
        {"string_pos_ext", {"", "banana", 10}, "7"},
        {"string_last_pos_ext", {"a", "banana", 5}, "4"},
        {"string_last_pos_ext", {"a", "banana", 0}, "0"},
        {"string_last_pos_ext", {"a", "banana", 10}, "6"},
        {"string_starts_with", {"abc", ""}, "1"},
        {"string_starts_with", {"abc", "abcd"}, "0"},
        {"string_ends_with", {"abc", "bc"}, "1"},
        {"string_ends_with", {"c", "bc"}, "0"},
        {"string_last_pos", {"\x80", "\x80\x80\x80"}, "0"},  // no lead byte: n is 0
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.name, c.args), c.text) << c.name;
}

}  // namespace
