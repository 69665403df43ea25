// The text forms the error path prints with: number text, the string conversion of values,
// the JSON form, and the error text collector.
#include <string>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Json.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

namespace {

using namespace makers;

class ConvertTest : public RuntimeTest {};

TEST_F(ConvertTest, NumberText) {
    struct {
        double d;
        const char* text;
    } cases[] = {
        {1e21, "1e+21"},      {1.5e21, "1500000000000000000000"}, {0.000001, "0.000001"}, {1.5e-7, "1.5e-7"},
        {123.456, "123.456"}, {100, "100"},                        {-0.5, "-0.5"},         {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0"},         {-kInf, "-Infinity"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        ASSERT_NE(NumberToText(buffer, c.d, 0, sizeof buffer), nullptr) << c.text;
        EXPECT_STREQ(buffer, c.text);
    }
    char small[8];
    EXPECT_EQ(NumberToText(small, 123.456, 0, sizeof small), nullptr);
    char rounded[32];
    NumberToText(rounded, 2.0 / 3.0, 3, sizeof rounded);
    EXPECT_STREQ(rounded, "0.667");
}

TEST_F(ConvertTest, StringConversionOfValues) {
    struct {
        Maker make;
        const char* text;
    } cases[] = {
        {[](RValue* v) { Int32(v, 5); }, "5"},
        {[](RValue* v) { Int64(v, -3); }, "-3"},
        {[](RValue* v) { Real(v, kNaN); }, "NaN"},
        {[](RValue* v) { Real(v, -0.0); }, "0"},
        {[](RValue* v) { Bool(v, true); }, "true"},
        {[](RValue* v) { Undefined(v); }, "undefined"},
        {[](RValue* v) { Null(v); }, "null"},
        {[](RValue* v) { String(v, "s"); }, "s"},
        {[](RValue* v) { Array(v, 1); }, "[[unknown]]"},
    };
    for (const auto& c : cases) {
        Value v, out;
        c.make(&v.v);
        EXPECT_EQ(F_JS_ToString(&out.v, &v.v), CONVERT_DONE);
        EXPECT_STREQ(RValue_StringOrEmpty(&out.v), c.text);
    }
}

TEST_F(ConvertTest, JsonOfTheExceptionStruct) {
    Value exception, json;
    char* lines[] = {MemoryManager_Strdup("a \"quoted\" line"), MemoryManager_Strdup("kwl_Script_x (line 2)")};
    VXKWLException_Create(&exception.v, "bad\tthing", "long", "kwl_Script_x", 2, lines, 2);
    EXPECT_EQ(lines[0], nullptr); // taken over
    json_stringify(&json.v, &exception.v, false);
    std::string text = RValue_StringOrEmpty(&json.v);
    for (const char* part : {"\"message\":\"bad\\tthing\"", "\"line\":2", "\"script\":\"kwl_Script_x\"",
                             "\"stacktrace\":[\"a \\\"quoted\\\" line\",\"kwl_Script_x (line 2)\"]"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

TEST_F(ConvertTest, ErrorStreamGrowsPastItsFirstBlock) {
    TErrStreamConsole stream;
    std::string line(1000, 'x');
    for (int i = 0; i < 150; ++i) stream.Output("%s\n", line.c_str());
    EXPECT_EQ(stream.Length(), 150u * 1001u);
    EXPECT_EQ(std::string(stream.Text()).substr(0, 3), "xxx");
    RunnerInterface_ConsoleOutput("%s", ""); // nothing to print, nothing to break
}

TEST_F(ConvertTest, CheckedReadOfAMissingInstance) {
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Variable_GetChecked(3, 100000, ARRAY_INDEX_NONE, &out.v); }),
              "Unable to find any instance for object index '3' name '<undefined>'");
    ErrorSuppressed = true;
    EXPECT_FALSE(Variable_GetChecked(100005, 100000, 0, &out.v));
}

} // namespace
