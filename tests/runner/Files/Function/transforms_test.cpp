// Case beyond ASCII under any locale, filters, trimming, splitting, joining and walking.
#include <clocale>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "runner/Files/Function/MathFixture.h"

namespace {

using namespace makers;

std::vector<std::pair<std::string, double>> g_visits;

RValue& RecordVisit(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc == 2) g_visits.emplace_back(RValue_StringOrEmpty(args[0]), args[1]->real);
    return result;
}

class TransformTest : public MathBuiltinTest {
protected:
    // An array value of the given texts (nullptr: the number 1).
    void MakeTexts(RValue* v, std::initializer_list<const char*> texts) {
        v->flags = 0;
        RValue_InitUndefined(v);
        RValue_MakeNewArray(v);
        int32_t i = 0;
        for (const char* t : texts) {
            RValue item;
            if (t) String(&item, t);
            else makers::Real(&item, 1);
            RValue_WriteIndexed(v, &item, nullptr, i++);
            RValue_Release(&item);
        }
    }
    std::string Text1(const char* name, const char* text) {
        Value v;
        String(&v.v, text);
        Call(name, {&v.v});
        return Text(result.v);
    }
};

TEST_F(TransformTest, CaseAndFiltersIgnoreTheProcessLocale) {
    const char* saved = std::setlocale(LC_CTYPE, nullptr);
    const std::string restore = saved ? saved : "C";
    std::setlocale(LC_CTYPE, "C");
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"string_upper", "\xC3\xA0" "b", "\xC3\x80" "B"},
        {"string_lower", "\xC3\x80" "B", "\xC3\xA0" "b"},
        {"string_upper", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X"},
        {"string_lower", "\xE2\x84\xAA", "k"},  // the Kelvin sign shortens the text
        {"string_upper", "a\xF0", "A"},  // a cut sequence decodes to 0, which ends the text
        {"string_letters", "a1-b2\xC3\xA9", "ab"},
        {"string_digits", "a1-b2\xC3\xA9", "12"},
        {"string_lettersdigits", "a1-b2\xC3\xA9", "a1b2"},
        {"string_hash_to_newline", "a#b\\#c", "a\r\nb#c"},
        {"string_hash_to_newline", "\\x#", "\\x\r\n"},
        {"string_trim", "\ta b\xE3\x80\x80", "a b"},
        {"string_trim", " \t\xE3\x80\x80 ", ""},
        {"string_trim_start", "  a ", "a "},
        {"string_trim_end", "  a \xEF\xBB\xBF", "  a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text1(c.name, c.text), c.expected) << c.name << " " << c.text;
    std::setlocale(LC_CTYPE, restore.c_str());
}

TEST_F(TransformTest, TrimByList) {
    Value text, list, bad, extra;
    String(&text.v, "xxabcyx");
    MakeTexts(&list.v, {"x", "", "y"});
    Call("string_trim", {&text.v, &list.v});
    EXPECT_EQ(Text(result.v), "abc");
    Call("string_trim_start", {&text.v, &list.v});
    EXPECT_EQ(Text(result.v), "abcyx");
    MakeTexts(&bad.v, {"x", nullptr});
    EXPECT_EQ(ErrorFrom([&] { Call("string_trim", {&text.v, &bad.v}); }),
              "string_trim :: argument1 should be an array of strings");
    EXPECT_EQ(ErrorFrom([&] { Call("string_trim", {&text.v, &list.v, &extra.v}); }),
              "string_trim :: function expects either 1 or 2 arguments");
    EXPECT_EQ(ErrorFrom([&] { Call("string_trim_start", {}); }),
              "string_trim_start:: function expects either 1 or 2 arguments");
}

TEST_F(TransformTest, Splitting) {
    struct Case {
        const char* text;
        const char* delimiter;
        int removeEmpty;  // -1: not passed
        double maximum;   // 0 with removeEmpty -1: not passed
        const char* expected;
    } cases[] = {
        {"a,,b", ",", -1, 0, "[ \"a\",\"\",\"b\" ]"}, {"a,,b", ",", 1, 0, "[ \"a\",\"b\" ]"},
        {"a,,b", ",", 0, 1, "[ \"a\",\",b\" ]"},      {"a,,b", "", -1, 0, "[ \"a,,b\" ]"},
        {"a,,b", ",", 0, -3, "[ \"a,,b\" ]"},          {"", ",", -1, 0, "[ \"\" ]"},
        {"\xC3\xA9,\xF0", ",", -1, 0, "[ \"\xC3\xA9\",\"\xF0\" ]"},
    };
    for (const Case& c : cases) {
        Value text, delimiter, remove, maximum;
        String(&text.v, c.text);
        String(&delimiter.v, c.delimiter);
        Bool(&remove.v, c.removeEmpty == 1);
        makers::Real(&maximum.v, c.maximum);
        if (c.removeEmpty < 0) Call("string_split", {&text.v, &delimiter.v});
        else if (c.maximum == 0) Call("string_split", {&text.v, &delimiter.v, &remove.v});
        else Call("string_split", {&text.v, &delimiter.v, &remove.v, &maximum.v});
        EXPECT_EQ(Text(result.v), c.expected) << c.text;
    }
    Value twelve, comma, no, zero;
    makers::Real(&twelve.v, 12);
    String(&comma.v, ",");
    Bool(&no.v, false);
    makers::Real(&zero.v, 0);
    Call("string_split", {&twelve.v, &comma.v, &no.v, &zero.v});
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
    EXPECT_EQ(RValue_Kind(&result.v.arr->items[0]), VALUE_REAL);

    Value text, delimiters, pair, yes;
    String(&text.v, "a-b+c");
    MakeTexts(&delimiters.v, {"-", "+"});
    Call("string_split_ext", {&text.v, &delimiters.v});
    EXPECT_EQ(Text(result.v), "[ \"a\",\"b\",\"c\" ]");
    String(&text.v, "abab");
    MakeTexts(&pair.v, {"ab", "a"});
    Call("string_split_ext", {&text.v, &pair.v});
    EXPECT_EQ(Text(result.v), "[ \"\",\"\",\"\" ]");
    Bool(&yes.v, true);
    Call("string_split_ext", {&text.v, &pair.v, &yes.v});
    EXPECT_EQ(Text(result.v), "[  ]");
    EXPECT_EQ(ErrorFrom([&] { Call("string_split_ext", {&text.v, &text.v}); }),
              "string_split_ext :: argument 1 is not an array");
}

TEST_F(TransformTest, JoiningAndConcatenating) {
    Value delimiter, one, x, undefined, values, offset;
    String(&delimiter.v, ", ");
    makers::Real(&one.v, 1);
    String(&x.v, "x");
    Call("string_join", {&delimiter.v, &one.v, &x.v, &undefined.v});
    EXPECT_EQ(Text(result.v), "1, x, undefined");
    Call("string_join", {&delimiter.v});
    EXPECT_EQ(Text(result.v), "");
    Call("string_concat", {&x.v});
    EXPECT_EQ(result.v.str, x.v.str);  // the same record
    Value two;
    makers::Real(&two.v, 2);
    Call("string_concat", {&one.v, &two.v});
    EXPECT_EQ(Text(result.v), "12");
    EXPECT_EQ(ErrorFrom([&] { Call("string_concat", {}); }), "string_concat :: needs at least 1 argument to operate on");

    MakeTexts(&values.v, {"a", "b", "c"});
    Call("string_join_ext", {&delimiter.v, &values.v});
    EXPECT_EQ(Text(result.v), "a, b, c");
    Value start, back;
    makers::Real(&start.v, -1);
    makers::Real(&back.v, -2);
    Call("string_concat_ext", {&values.v, &start.v, &back.v});
    EXPECT_EQ(Text(result.v), "cb");
    makers::Real(&offset.v, 5);
    Call("string_concat_ext", {&values.v, &offset.v});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);  // warned
    ErrorOnWarning = true;
    EXPECT_EQ(ErrorFrom([&] { Call("string_join_ext", {&delimiter.v, &values.v, &offset.v}); }),
              "string_join_ext :: index is not within the array bounds.\n");
    ErrorOnWarning = false;
    Value empty;
    MakeTexts(&empty.v, {});
    Call("string_join_ext", {&delimiter.v, &empty.v});
    EXPECT_EQ(Text(result.v), "");
    EXPECT_EQ(ErrorFrom([&] { Call("string_join_ext", {&delimiter.v, &one.v}); }),
              "string_join_ext :: argument 1 is not an array");
    EXPECT_EQ(ErrorFrom([&] { Call("string_concat_ext", {&one.v}); }),
              "string_concat_ext :: argument 0 is not an array");
}

TEST_F(TransformTest, ForeachWalksBothWays) {
    Value text, function, p, n;
    String(&text.v, "a\xC3\xA9" "c");
    RValue_SetMethod(&function.v, RecordVisit, nullptr);
    struct Case {
        double position, length;
        std::vector<std::pair<std::string, double>> visits;
    } cases[] = {
        {-1, -2, {{"c", 3}, {"\xC3\xA9", 2}}},
        {1, 100, {{"a", 1}, {"\xC3\xA9", 2}, {"c", 3}}},
        {0, 1, {{"a", 1}}},
        {3, -100, {{"c", 3}, {"\xC3\xA9", 2}, {"a", 1}}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        g_visits.clear();
        makers::Real(&p.v, c.position);
        makers::Real(&n.v, c.length);
        Call("string_foreach", {&text.v, &function.v, &p.v, &n.v});
        EXPECT_EQ(g_visits, c.visits) << c.position << " " << c.length;
    }
    g_visits.clear();
    Value empty;
    String(&empty.v, "");
    ErrorOnWarning = true;
    EXPECT_EQ(ErrorFrom([&] { Call("string_foreach", {&empty.v, &function.v}); }),
              "string_foreach :: index is not within the string bounds.\n");
    ErrorOnWarning = false;
    EXPECT_TRUE(g_visits.empty());
}

}  // namespace
