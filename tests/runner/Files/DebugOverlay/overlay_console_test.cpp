// The overlay console: tokenising, argument words, built-in variables, unknown commands, script
// errors with their stack trace, the history and the completion candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Log.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "runner/Files/Object/TestObjects.h"
#include "runner/RuntimeFixture.h"

namespace {

std::vector<std::string> g_Args;
void Record(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_Args.clear();
    for (int i = 0; i < argc; ++i) {
        const RValue* a = &args[i];
        switch (RValue_Kind(a)) {
        case VALUE_STRING: g_Args.push_back("s:" + std::string(RValue_StringOrEmpty(a))); break;
        case VALUE_REAL: g_Args.push_back("r:" + std::to_string(int64_t(a->real))); break;
        case VALUE_BOOL: g_Args.push_back(a->real != 0 ? "b:true" : "b:false"); break;
        case VALUE_OBJECT: g_Args.push_back(a->obj == GlobalObject ? "global" : "object"); break;
        case VALUE_REF: g_Args.push_back("ref:" + std::to_string(Ref_Index(a->v64))); break;
        default: g_Args.push_back("?"); break;
        }
    }
    RValue_InitReal(&result, 42);
}
void Fail(RValue&, CInstance*, CInstance*, int, RValue*) { RaiseRuntimeError("it went wrong"); }

class ConsoleTest : public RuntimeTest {
protected:
    ConsoleState state;
    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        Function_FreeAll();
        Resource_RegisterBuiltins();
        Function_Add("console_record", Record, -1, false);
        Function_Add("console_fail", Fail, 0, false);
        BuiltinVariables_Init();
        BuiltinVariables_RegisterInstance();
        BuiltinVariables_RegisterGlobal();
        test_objects::Reset();
        Object_Define("obj_thing", {});
        DebugOverlay_ClearLog();
        ConsoleRouting_SetOverlaySink(DebugOverlay_AppendLog);
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        Console_ClearHistory(state);
        DebugOverlay_ClearLog();
        test_objects::Reset();
        Function_FreeAll();
        RuntimeTest::TearDown();
    }
    static std::vector<std::string> Words(std::string line) {
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        int32_t count = 0;
        char** words = nullptr;
        Console_Tokenise(buffer.data(), int32_t(buffer.size()), &count, &words);
        std::vector<std::string> out(words, words + count);
        MemoryManager_Free(words);
        return out;
    }
    // What a line prints on the console (its echo included).
    std::string Run(const char* line) {
        DebugOverlay_ClearLog();
        Console_RunLine(state, line);
        return DebugOverlay_CopyLog();
    }
};

TEST_F(ConsoleTest, WordsKeepTheirQuotesAndAnUnclosedQuoteRunsToTheEnd) {
    const struct {
        const char* line;
        std::vector<std::string> words;
    } kCases[] = {
        {"a  b\tc", {"a", "b", "c"}},
        {"say \"two words\" x", {"say", "\"two words\"", "x"}},
        {"say \"open to  the end", {"say", "\"open to  the end"}},
        {"a\"b c\"d e", {"a\"b c\"d", "e"}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto& c : kCases) EXPECT_EQ(Words(c.line), c.words) << c.line;
}

TEST_F(ConsoleTest, ArgumentWordsBecomeValuesOfTheirKind) {
    const char* line = "console_record obj_thing global true false 0x1F 0b101 0x1_0 7.5 hello \"two words\" \"";
    std::string out = Run(line);
    EXPECT_EQ(out.rfind(">" + std::string(line) + "\n", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 3), "42\n") << "the result printed";
    EXPECT_EQ(g_Args, (std::vector<std::string>{"ref:0", "global", "b:true", "b:false", "r:31", "r:5", "r:16", "r:7",
                                                "s:hello", "s:two words", "s:"}));
}

TEST_F(ConsoleTest, VariablesPrintTheirValueAndUnknownWordsAnError) {
    EXPECT_EQ(Run("fps_real and more words"), ">fps_real and more words\n0\n");
    EXPECT_EQ(Run("no_such_thing 1"), ">no_such_thing 1\nERROR : unknown command \"no_such_thing\"\n");
    EXPECT_EQ(Run("    "), "") << "nothing runs";
    EXPECT_EQ(state.historyTail->text, std::string("no_such_thing 1"));
}

TEST_F(ConsoleTest, AScriptErrorPrintsItsMessageAndStackTrace) {
    std::string out = Run("console_fail");
    EXPECT_EQ(out.rfind(">console_fail\nERROR : ", 0), 0u) << out;
    EXPECT_NE(out.find("it went wrong"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n") << "the block ends with an empty line";
}

TEST_F(ConsoleTest, HistoryWrapsBothWays) {
    EXPECT_EQ(Console_HistoryStep(state, true), nullptr) << "no history";
    Run("console_record 1");
    EXPECT_STREQ(Console_HistoryStep(state, true), "console_record 1");
    EXPECT_STREQ(Console_HistoryStep(state, true), "console_record 1") << "one line both times";
    Run("console_record 2");
    Run("console_record 3");
    EXPECT_STREQ(Console_HistoryStep(state, true), "console_record 3");
    EXPECT_STREQ(Console_HistoryStep(state, true), "console_record 2");
    EXPECT_STREQ(Console_HistoryStep(state, true), "console_record 1");
    EXPECT_STREQ(Console_HistoryStep(state, true), "console_record 3") << "past the oldest to the newest";
    EXPECT_STREQ(Console_HistoryStep(state, false), "console_record 1") << "past the newest to the oldest";
}

TEST_F(ConsoleTest, CandidatesPutPrefixesFirstThenShorterThenBytewise) {
    Console_BuildCandidates(state, "ect");
    ASSERT_FALSE(state.candidates.empty());
    std::vector<std::string> got(state.candidates.begin(), state.candidates.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), "obj_thing"), got.end());
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_FALSE(Console_CompareCandidates("ect", got[i].c_str(), got[i - 1].c_str())) << got[i - 1] << " " << got[i];
    EXPECT_TRUE(Console_CompareCandidates("ab", "abz", "xab"));
    EXPECT_TRUE(Console_CompareCandidates("ab", "abc", "abcd"));
    EXPECT_TRUE(Console_CompareCandidates("ab", "abC", "abc"));
    EXPECT_FALSE(Console_CompareCandidates("ab", "ab\xC3", "abc")) << "bytes compare unsigned";

    Console_BuildCandidates(state, "thin");
    EXPECT_EQ(std::vector<std::string>(state.candidates.begin(), state.candidates.end()),
              (std::vector<std::string>{"obj_thing"}));
    const char* line = "console_record obj_th";
    EXPECT_EQ(Console_WordStart(line, int32_t(std::strlen(line))), 15) << "the space before the word stays";
    EXPECT_EQ(Console_WordStart("obj", 3), 0);
}

}  // namespace
