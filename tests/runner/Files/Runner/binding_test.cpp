// Binding bytecode references and compiled code to the runner by name.
#include "Files/Code/Code_Variable.h"
#include "runner/Files/Runner/LoadFixture.h"

using datafile::Label;
using datafile::Writer;

namespace {

class BindingTest : public LoadTest {};

void TestBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

} // namespace

TEST_F(BindingTest, VariableChainsArePatchedInPlace) {
    Writer w;
    Label a = w.NewLabel(), b = w.NewLabel();
    auto& code = w.Chunk("CODE");
    code.U32(0);
    size_t aAt = code.Size();
    code.Place(a).U32(0xC0000000).U32(0xA0000000u | 16); // distance 16 to the next occurrence
    code.Zeros(8);
    code.Place(b).U32(0xC0000000).U32(0xA0000000u);
    (void)aAt;
    w.Variables(1, 1, 0, {{"score", -1, 5, 2, a}});
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    int32_t slot = Variable_FindSlot("score");
    ASSERT_GE(slot, 100000);
    size_t first = ChunkAt("CODE") + 8 + 4;
    EXPECT_EQ(GetU32(first + 4), 0xA0000000u | (static_cast<uint32_t>(slot) & 0x07FFFFFF)) << "top 5 bits kept";
    EXPECT_EQ(GetU32(first + 16 + 4), 0xA0000000u | (static_cast<uint32_t>(slot) & 0x07FFFFFF));
}

TEST_F(BindingTest, VariableChainLeavingTheFileFailsTheLoad) {
    Writer w;
    Label a = w.NewLabel();
    auto& code = w.Chunk("CODE");
    code.U32(0).Place(a).U32(0).U32(0x00FFFFF0); // the next occurrence lies far outside
    w.Variables(1, 1, 0, {{"lives", -1, 5, 2, a}});
    Use(w);
    EXPECT_NE(PreScan().find("Error attempting to load wad file"), std::string::npos);
}

TEST_F(BindingTest, FunctionChainsGetTheIdAndTheMarkAfter0xFFF5) {
    Function_Add("test_builtin", TestBuiltin, 0, false);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("test_builtin", &id));
    Writer w;
    Label a = w.NewLabel();
    auto& code = w.Chunk("CODE");
    code.U32(0).U16(0xFFF5).U16(0).Place(a).U32(12); // next occurrence 12 bytes on
    code.U32(0).U32(0).U32(0);
    w.Functions({{"test_builtin", 2, a}});
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_TRUE(Load());
    size_t first = ChunkAt("CODE") + 8 + 8;
    EXPECT_EQ(GetU32(first), static_cast<uint32_t>(id) | 0x5000000u);
    EXPECT_EQ(GetU32(first + 12), static_cast<uint32_t>(id));
}

TEST_F(BindingTest, UnknownFunctionNameIsAFatalLoadError) {
    Writer w;
    w.Functions({{"no_such_function", 0, {}}});
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_EQ(ErrorFrom([&] { Load(); }), "Error on load\nUnable to find function no_such_function\n");
}

TEST_F(BindingTest, OldCodeComparisonsBecomeOpcode21WithTheirKind) {
    Writer w;
    w.header.version = 13;
    Label entry = w.NewLabel();
    auto& code = w.Chunk("CODE");
    code.U32(1).Ref(entry);
    code.Place(entry).U32(0).U32(12);
    code.U32(0x13000000);           // old comparison 19: kind 3
    code.U32(0x41020000).U32(1234); // old opcode 1 with an int32 operand, skipped
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_TRUE(Load());
    size_t at = ChunkAt("CODE") + 8 + 8 + 8;
    EXPECT_EQ(GetU32(at), (21u << 24) | (3u << 8));
    EXPECT_EQ(GetU32(at + 4), (5u << 24) | 0x00020000u | 0x40000000u);
    EXPECT_EQ(GetU32(at + 8), 1234u) << "operands are not converted";
}

TEST_F(BindingTest, CompiledCodeIsBoundByNameAndTheLookupIsCounted) {
    Function_Add("compiled_builtin", TestBuiltin, 0, false);
    static CompiledVariableRef globalVar{"g_counter", -1};
    static CompiledVariableRef instanceVar{"speed_x", -1};
    static CompiledVariableRef* variables[] = {&globalVar, &instanceVar, nullptr};
    static CompiledBuiltinRef known{"compiled_builtin", -9}, unknown{"missing_builtin", -9};
    static CompiledBuiltinRef* builtins[] = {&known, &unknown, nullptr};
    static CompiledFunctionExtra extra{0, 0, -1};
    static CompiledFunctionEntry functions[] = {{"kwl_Object_obj_Create_0", {nullptr}, nullptr},
                                                {"compiled_builtin", {nullptr}, &extra}};
    Code_RegisterCompiledFunctions(functions, 2);
    Code_RegisterCompiledReferences(5, 3, variables, builtins); // 5 is cut to the 2 rows
    g_CompiledCodeInfo = new CompiledCodeInfo{};
    Code_FillCompiledCodeInfo(g_CompiledCodeInfo);
    EXPECT_EQ(g_CompiledCodeInfo->globalVariableCount, 2);
    Writer w;
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_TRUE(Load());
    EXPECT_GE(globalVar.slot, 100000);
    EXPECT_GE(instanceVar.slot, 0);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("compiled_builtin", &id));
    EXPECT_EQ(known.index, id);
    EXPECT_LT(unknown.index, 0) << "an unknown built-in keeps a negative index";
    EXPECT_EQ(extra.functionId, id > 0 ? id : -1);
    EXPECT_TRUE(Logged(" ms with 2 userfuncs 2 patched funcs 2 vars\n"));
    EXPECT_EQ(Code_FindCompiledFunction("kwl_Object_obj_Create_0"), 0);
    EXPECT_EQ(Code_GetCompiledFunction(1)->extra, &extra);
    EXPECT_EQ(Code_GetCompiledFunction(-1), nullptr);
}

// Every count read from VARI, FUNC and CODE is checked against what the file can hold before
// anything is allocated or walked from it. A count that cannot be true fails the pre-scan with
// a script error naming it, or the dispatcher's load.
TEST_F(BindingTest, CountsThatCannotBeTrueFailTheLoad) {
    struct Case {
        const char* name;
        uint8_t version;
        void (*damage)(LoadTest& t);
        const char* preScanError; // null: the pre-scan passes and the load fails
    };
    const Case cases[] = {
        // A 360-byte file whose VARI header claims half a billion globals once asked the name
        // tables for 4 GB.
        {"VARI global count", 17, [](LoadTest& t) { t.PutU32(t.ChunkAt("VARI") + 8, 0x20000000); },
         "the global variable count at offset"},
        {"VARI instance count", 17, [](LoadTest& t) { t.PutU32(t.ChunkAt("VARI") + 8 + 4, 0xFFFFFFFF); },
         "the instance variable count at offset"},
        {"VARI local count", 17, [](LoadTest& t) { t.PutU32(t.ChunkAt("VARI") + 8 + 8, 0x7FFFFFFF); },
         "the local variable count at offset"},
        {"VARI occurrence count", 17, [](LoadTest& t) { t.PutU32(t.ChunkAt("VARI") + 8 + 12 + 12, 0x40000000); },
         "a variable's occurrence count at offset"},
        {"old VARI occurrence count", 14, [](LoadTest& t) { t.PutU32(t.ChunkAt("VARI") + 8 + 4, 0x40000000); },
         "a variable's occurrence count at offset"},
        {"FUNC count", 17, [](LoadTest& t) { t.PutU32(t.ChunkAt("FUNC") + 8, 0x10000000); }, nullptr},
        {"FUNC occurrence count", 17, [](LoadTest& t) { t.PutU32(t.ChunkAt("FUNC") + 8 + 4 + 4, 0x40000000); }, nullptr},
        {"old CODE entry count", 14, [](LoadTest& t) { t.PutU32(t.ChunkAt("CODE") + 8, 0x3FFFFFFF); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData_ResetLoadState();
        Function_FreeAll();
        Function_Add("test_builtin", TestBuiltin, 0, false);
        Writer w;
        w.header.version = c.version;
        Label operand = w.NewLabel(), entry = w.NewLabel();
        auto& code = w.Chunk("CODE");
        code.U32(1).Ref(entry);
        code.Place(entry).U32(0).U32(8).Place(operand).U32(0).U32(0);
        if (c.version >= 15) {
            w.Variables(1, 1, 0, {{"score", -1, 5, 1, operand}});
            w.Functions({{"test_builtin", 1, operand}});
        } else {
            w.Chunk("VARI").String("score").U32(1).Ref(operand);
        }
        Use(w);
        c.damage(*this);
        std::string error = PreScan();
        if (c.preScanError) {
            EXPECT_NE(error.find("Error attempting to load wad file: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.preScanError), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(error, "<no error>");
        EXPECT_FALSE(Load());
    }
}

// The occurrences of all the entries of a chunk share one budget, the words of the file: a
// chunk whose chains each fit but together do not is refused before the later chain is walked.
TEST_F(BindingTest, OccurrenceCountsTogetherCannotExceedTheFile) {
    Function_FreeAll(); // the corpus replay keeps the built-ins registered
    Function_Add("test_builtin", TestBuiltin, 0, false);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("test_builtin", &id));
    ASSERT_EQ(id, 0) << "the first chain stays on its word only while the id it stores is 0";
    Writer w;
    Label first = w.NewLabel(), second = w.NewLabel();
    w.Chunk("CODE").U32(0).Place(first).U32(0).U32(0).Place(second).U32(7);
    w.Functions({{"test_builtin", 1, first}, {"test_builtin", 1, second}});
    Use(w);
    uint32_t words = static_cast<uint32_t>(image.size() / 4);
    size_t func = ChunkAt("FUNC") + 8 + 4;
    PutU32(func + 4, words - 1); // walks the first word again and again
    PutU32(func + 12 + 4, 2);    // one more than is left
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_FALSE(Load());
    EXPECT_EQ(GetU32(ChunkAt("CODE") + 8 + 12), 7u) << "the second chain is not walked";
}

// Old-format code entries never share bytecode (a word converted twice would be garbled), so
// entries that together are longer than the file are refused.
TEST_F(BindingTest, OldCodeEntriesTogetherCannotBeLongerThanTheFile) {
    for (uint32_t entries : {1u, 2u}) {
        SCOPED_TRACE(entries);
        GameData_ResetLoadState();
        Writer w;
        w.header.version = 14;
        Label entry = w.NewLabel();
        auto& code = w.Chunk("CODE");
        code.U32(entries);
        for (uint32_t i = 0; i < entries; ++i) code.Ref(entry);
        code.Place(entry).U32(0).U32(4096).Zeros(4096);
        Use(w);
        EXPECT_EQ(PreScan(), "<no error>");
        EXPECT_EQ(Load(), entries == 1);
    }
}
