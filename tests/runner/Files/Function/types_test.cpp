// Kind tests, typeof, instanceof, conversions and the character conversions.
#include <cmath>
#include <limits>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "runner/Files/Function/MathFixture.h"

namespace {

using namespace makers;

RValue& Nothing(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

class TypeTest : public MathBuiltinTest {
protected:
    std::string Of(const char* name, RValue* v) {
        Call(name, {v});
        return Text(result.v);
    }
};

TEST_F(TypeTest, KindTests) {
    Value real, int64, flag, text, numberText, ref, undefined, array, method, nan, inf, index, missingScript;
    makers::Real(&real.v, 1.5);
    Int64(&int64.v, 3);
    Bool(&flag.v, true);
    String(&text.v, "abc");
    String(&numberText.v, "12");
    Ref(&ref.v, 0x8000001, 3);
    RValue_MakeNewArray(&array.v);
    RValue_SetMethod(&method.v, Nothing, nullptr);
    makers::Real(&nan.v, std::nan(""));
    makers::Real(&inf.v, -std::numeric_limits<double>::infinity());
    makers::Real(&index.v, 0);
    makers::Real(&missingScript.v, 100000 + 4321);
    struct Case {
        const char* name;
        RValue* v;
        const char* expected;
    } cases[] = {
        {"is_numeric", &ref.v, "1"},        {"is_numeric", &flag.v, "1"},       {"is_numeric", &numberText.v, "0"},
        {"is_real", &int64.v, "0"},         {"is_real", &real.v, "1"},          {"is_int64", &int64.v, "1"},
        {"is_handle", &ref.v, "1"},         {"is_struct", &method.v, "1"},      {"is_method", &method.v, "1"},
        {"is_method", &index.v, "0"},       {"is_callable", &index.v, "1"},     {"is_callable", &method.v, "1"},
        {"is_callable", &missingScript.v, "0"}, {"is_callable", &text.v, "0"}, {"is_array", &array.v, "1"},
        {"is_nan", &text.v, "1"},           {"is_nan", &numberText.v, "0"},     {"is_nan", &array.v, "1"},
        {"is_nan", &nan.v, "1"},            {"is_infinity", &text.v, "0"},      {"is_infinity", &inf.v, "1"},
        {"typeof", &method.v, "method"},    {"typeof", &undefined.v, "undefined"}, {"typeof", &flag.v, "bool"},
        {"typeof", &real.v, "number"},      {"typeof", &ref.v, "ref"},          {"instanceof", &method.v, "function"},
        {"instanceof", &real.v, "undefined"}, {"real", &numberText.v, "12"},   {"bool", &numberText.v, "1"},
        {"int64", &real.v, "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Of(c.name, c.v), c.expected) << c.name;
    EXPECT_FALSE(ErrorOccurred);
    Value unset;
    Unset(&unset.v);
    EXPECT_EQ(ErrorFrom([&] { Call("typeof", {&unset.v}); }), "typeof : argument is unset");
    EXPECT_EQ(ErrorFrom([&] { Call("instanceof", {}); }), "too many arguments to instanceof");
}

TEST_F(TypeTest, InstanceofNamesStructClasses) {
    Value literal, built, global;
    VXObjectBase* plain = new VXObjectBase();
    VXObjectBase* prototype = new VXObjectBase();
    prototype->m_className = "kwl_Script_Point";
    VXObjectBase* point = new VXObjectBase();
    point->m_prototype = prototype;
    plain->m_className = "___struct___12";
    RValue_InitObject(&literal.v, plain);
    RValue_InitObject(&built.v, point);
    EXPECT_EQ(Of("instanceof", &literal.v), "struct");
    EXPECT_EQ(Of("instanceof", &built.v), "Point");
    VXObjectBase* nameless = new VXObjectBase();
    RValue_InitObject(&global.v, nameless);
    EXPECT_EQ(Of("instanceof", &global.v), "<unknown>");
}

TEST_F(TypeTest, CharacterConversions) {
    struct Case {
        const char* name;
        double code;
        const char* expected;
    } cases[] = {{"chr", 65, "A"}, {"chr", 0xE9, "\xC3\xA9"}, {"chr", 0x1F600, "\xF0\x9F\x98\x80"}, {"chr", 0, ""},
                 {"ansi_char", 0xE9, "\xE9"}, {"ansi_char", 0x141, "A"}, {"ansi_char", 0, ""}};
    for (const Case& c : cases) {
        Value code;
        makers::Real(&code.v, c.code);
        EXPECT_EQ(Of(c.name, &code.v), c.expected) << c.name << " " << c.code;
    }
    struct Ord {
        const char* text;
        double code;
    } ords[] = {{"\xC3\xA9", 233}, {"", 0}, {"A", 65}, {"\xC3", 192}, {"\xF0\x9F", 0x1F000}};
    for (const Ord& o : ords) {
        Value text;
        String(&text.v, o.text);
        Call("ord", {&text.v});
        EXPECT_EQ(result.v.real, o.code) << o.text;
    }
}

TEST_F(TypeTest, IsInstanceofFollowsThePrototypeChain) {
    int32_t methodIndex = -1;
    Function_Find("method", &methodIndex);
    VXObjectBase* base = new VXObjectBase();
    base->m_className = "method";  // the name the built-in index names
    VXObjectBase* middle = new VXObjectBase();
    middle->m_prototype = base;
    VXObjectBase* derived = new VXObjectBase();
    derived->m_prototype = middle;
    derived->m_className = "method";  // its own class name is not looked at
    VXObjectBase* literal = new VXObjectBase();
    literal->m_className = "method";
    Value a, b, constructor, none;
    RValue_InitObject(&a.v, derived);
    RValue_InitObject(&b.v, literal);
    makers::Real(&constructor.v, methodIndex);
    makers::Real(&none.v, -1);
    Call("is_instanceof", {&a.v, &constructor.v});
    EXPECT_EQ(Text(result.v), "1");
    Call("is_instanceof", {&b.v, &constructor.v});
    EXPECT_EQ(Text(result.v), "0");
    Call("is_instanceof", {&a.v, &none.v});
    EXPECT_EQ(Text(result.v), "0");
    Call("is_instanceof", {&constructor.v, &constructor.v});
    EXPECT_EQ(Text(result.v), "0");
}

TEST_F(TypeTest, HandleParse) {
    const int32_t savedBuffers = g_BufferSlots.load();
    g_BufferSlots = 4;
    struct Case {
        const char* text;
        const char* expected;  // the printed reference, or "undefined"
    } cases[] = {
        {"ref buffer 3", "ref buffer 3"},       {"ref buffer 4", "ref buffer -1"},
        {"ref buffer -2", "ref buffer -2"},     {"ref instance 5", "ref instance -4"},
        {"ref nothing 1", "undefined"},         {"buffer 3", "undefined"},
        {"ref buffer", "undefined"},            {"ref buffer 3x trailing", "ref buffer 3"},
        {"ref sprite spr_player", "ref sprite -1"}, {"ref buffer 99999999999", "ref buffer -1"},
        {"ref layer 12", "ref layer 12"},       {"", "undefined"},
        {"ref  3", "undefined"},
    };
    for (const Case& c : cases) {
        Value text;
        String(&text.v, c.text);
        Call("handle_parse", {&text.v});
        EXPECT_EQ(Text(result.v), c.expected) << c.text;
    }
    g_BufferSlots = 2;
    Value text;
    String(&text.v, "ref buffer 3");
    Call("handle_parse", {&text.v});
    EXPECT_EQ(Text(result.v), "ref buffer -1");
    Value unset;
    Unset(&unset.v);
    EXPECT_EQ(ErrorFrom([&] { Call("handle_parse", {&unset.v}); }), "<no error>");
    g_BufferSlots = savedBuffers;
}

}  // namespace
