// The script table (SCPT chunk, lookups, running by id, preparation), code units, static
// structs and `new` of a script id.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/DataFileWriter.h"
#include "runner/Files/Code/ObjectFixture.h"
#include "runner/Files/Code/ValueMakers.h"

namespace {

using namespace makers;

int g_Calls = 0;
int g_LastArgc = -1;
CInstance* g_LastSelf = nullptr;
const char* g_TraceName = nullptr;
int32_t g_TraceLine = 0;

RValue& Script_Add(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ++g_Calls;
    g_LastArgc = argc;
    g_LastSelf = self;
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i]->real;
    RValue_AssignReal(&result, sum);
    return result;
}
RValue& Script_Shape(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    Constructor_Enter(reinterpret_cast<VXObjectBase*>(self), Script_GetStaticStruct(100002));
    reinterpret_cast<VXObjectBase*>(self)->AddNamedReal("sides", 4, MEMBER_ATTRIBUTES_DATA);
    return result;
}
void Event_Count(CInstance*, CInstance*) { ++g_Calls; }
RValue& GlobalScript_Init(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ++g_Calls;
    g_LastSelf = self;
    return result;
}
void Builtin_Trace(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    g_TraceName = StackTraceHead ? StackTraceHead->name : nullptr;
    g_TraceLine = StackTraceHead ? StackTraceHead->line : 0;
    RValue_AssignReal(&result, argc);
}

CompiledFunctionEntry g_Table[5];

class ScriptTableTest : public ObjectTest {
protected:
    std::vector<uint8_t> image;

    void SetUp() override {
        ObjectTest::SetUp();
        g_Calls = 0;
        g_Table[0].name = "kwl_Script_add";
        g_Table[0].script = Script_Add;
        g_Table[1].name = "kwl_Object_thing_Create_0";
        g_Table[1].event = Event_Count;
        g_Table[2].name = "kwl_Script_shape";
        g_Table[2].script = Script_Shape;
        g_Table[3].name = "kwl_GlobalScript_init";
        g_Table[3].script = GlobalScript_Init;
        g_Table[4].name = "kwl_Script_add";
        g_Table[4].script = Script_Add;
        for (auto& row : g_Table) row.extra = nullptr;
        Code_RegisterCompiledFunctions(g_Table, 5);
    }
    void TearDown() override {
        Code_FreeTable();
        ObjectTest::TearDown();
        GameData_SetImage(nullptr, 0);
        Code_ClearCompiledGame();
        g_GlobalScripts.clear();
        g_CodeExecutionEnabled = true;
    }

    // Scripts {name, code index}; an empty name leaves the index without a script.
    void LoadScripts(const std::vector<std::pair<std::string, int32_t>>& scripts) {
        datafile::Writer w;
        auto& chunk = w.Chunk("SCPT");
        chunk.U32(static_cast<uint32_t>(scripts.size()));
        std::vector<datafile::Label> labels;
        for (const auto& s : scripts) {
            labels.push_back(w.NewLabel());
            if (s.first.empty()) chunk.U32(0);
            else chunk.Ref(labels.back());
        }
        for (size_t i = 0; i < scripts.size(); ++i) {
            if (scripts[i].first.empty()) continue;
            chunk.Place(labels[i]).String(scripts[i].first).I32(scripts[i].second);
        }
        image = w.Build();
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        // Find the chunk in the FORM container.
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "SCPT", 4) == 0) {
                ASSERT_TRUE(Script_LoadChunk(&image[at + 8], length, image.data()));
                return;
            }
            at += 8 + length;
        }
        FAIL() << "no SCPT chunk";
    }
};

TEST_F(ScriptTableTest, ChunkWithAnEmptyIndex) {
    LoadScripts({{"kwl_Script_add", 0}, {"", 0}, {"kwl_Script_shape", 2}});
    EXPECT_EQ(Script_Count(), 3);
    EXPECT_EQ(Script_GetByIndex(1), nullptr);
    EXPECT_STREQ(Script_GetListedName(1), "Missing Func");
    EXPECT_TRUE(Script_Exists(100000));
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_TRUE(Script_Exists(100002));
    EXPECT_TRUE(Script_Exists(2)) << "small values are indexes";
    EXPECT_FALSE(Script_Exists(100003));
    EXPECT_EQ(Script_LookupName("kwl_Script_shape"), 2);
    EXPECT_EQ(Script_LookupName("Missing Func"), -1);
    EXPECT_EQ(Script_LookupName("shape"), -1) << "exact names only";
    std::vector<int32_t> ids;
    Script_GetIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100001, 100002}));
}

TEST_F(ScriptTableTest, NamesAndIds) {
    LoadScripts({{"kwl_Script_add", 0}, {"plain", 1}, {"kwl_Script_add", 4}, {"", 0}});
    EXPECT_EQ(Script_FindId("add"), 100002) << "the higher index wins";
    EXPECT_EQ(Script_FindId("plain"), 100001);
    EXPECT_EQ(Script_FindId("none"), -1);
    EXPECT_STREQ(Script_GetName(100000), "add");
    EXPECT_STREQ(Script_GetName(1), "plain");
    EXPECT_STREQ(Script_GetName(100003), "<undefined>");
    EXPECT_STREQ(Script_GetName(-5), "<undefined>");
    // Function ids resolve to scripts before built-ins of the same name.
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("kwl_Script_add", &id));
    EXPECT_EQ(id, 100002);
}

TEST_F(ScriptTableTest, ExecuteScriptsAndBuiltinsById) {
    LoadScripts({{"kwl_Script_add", 0}, {"", 0}});
    ASSERT_TRUE(Script_Prepare());
    ASSERT_NE(FunctionPrototype, nullptr);
    RValue args[2];
    Real(&args[0], 2);
    Real(&args[1], 5);
    RValue callerArgs[1];
    VMCurrentArgs = callerArgs;
    VMCurrentArgCount = 1;
    Value result;
    EXPECT_TRUE(Script_Execute(100000, nullptr, nullptr, 2, &result.v, args));
    EXPECT_EQ(result.v.real, 7);
    EXPECT_EQ(g_LastArgc, 2);
    EXPECT_FALSE(Script_Execute(100001, nullptr, nullptr, 2, &result.v, args));
    EXPECT_EQ(VMCurrentArgs, callerArgs) << "the caller's arguments are back";
    EXPECT_EQ(VMCurrentArgCount, 1);
    EXPECT_FALSE(Script_Execute(500000, nullptr, nullptr, 0, &result.v, args));
    EXPECT_FALSE(Script_Execute(-1, nullptr, nullptr, 0, &result.v, args));

    Function_Add("trace_me", Builtin_Trace, -1, false);
    int32_t id = -1;
    Function_Find("trace_me", &id);
    EXPECT_TRUE(Script_Execute(id, nullptr, nullptr, 2, &result.v, args));
    EXPECT_STREQ(g_TraceName, "trace_me");
    EXPECT_EQ(g_TraceLine, -1);
    EXPECT_EQ(StackTraceHead, nullptr);
    EXPECT_EQ(CurrentBuiltin, nullptr);
    VMCurrentArgs = nullptr;
    VMCurrentArgCount = 0;
}

TEST_F(ScriptTableTest, PreparationRunsGlobalInitialisationWithTheGlobalObject) {
    LoadScripts({{"kwl_Script_add", 0}});
    g_GlobalScripts = {3};
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_Calls, 1);
    EXPECT_EQ(g_LastSelf, reinterpret_cast<CInstance*>(GlobalObject));
}

TEST_F(ScriptTableTest, PreparationFailsForAScriptWithoutCode) {
    LoadScripts({{"kwl_Script_gone", 99}});
    EXPECT_EQ(ErrorFrom([] { Script_Prepare(); }), "COMPILATION ERROR in Script: kwl_Script_gone\n");
}

TEST_F(ScriptTableTest, CodeUnits) {
    g_CodeChunkUnitCount = 2;
    EXPECT_EQ(Code_Add(1, 0), 0);
    EXPECT_EQ(Code_Add(-1, 0), 1);
    EXPECT_EQ(Code_Add(3, 0), 2) << "the table grows past the chunk's count";
    EXPECT_EQ(Code_GetByIndex(1), nullptr);
    EXPECT_EQ(Code_GetByIndex(3), nullptr);
    CCode* event = Code_GetByIndex(0);
    CCode* global = Code_GetByIndex(2);
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->m_name, "kwl_Object_thing_Create_0");
    EXPECT_EQ(event->m_scriptFlagOrStart, 0);
    EXPECT_EQ(global->m_scriptFlagOrStart, 1) << "kwl_GlobalScript names run as scripts";
    EXPECT_EQ(Code_FindByCodeIndex(3), global);

    Value result;
    EXPECT_TRUE(Code_Run(nullptr, nullptr, event, &result.v, 0));
    EXPECT_TRUE(Code_Run(nullptr, nullptr, global, &result.v, 0));
    EXPECT_EQ(g_Calls, 2);
    g_CodeExecutionEnabled = false; // -oldexec
    EXPECT_TRUE(Code_Run(nullptr, nullptr, event, &result.v, 0));
    EXPECT_EQ(g_Calls, 2);
    g_CodeExecutionEnabled = true;

    // A kind-3 unit hands out copies of its value and keeps its own reference.
    CCode stored(-1, 2);
    RValue_SetString(&stored.m_value, "kept");
    Value a, b;
    Code_Run(nullptr, nullptr, &stored, &a.v, 0);
    Code_Run(nullptr, nullptr, &stored, &b.v, 0);
    EXPECT_EQ(Text(&a.v), "kept");
    EXPECT_EQ(a.v.str, stored.m_value.str);
    EXPECT_EQ(stored.m_value.str->refCount, 3);
}

TEST_F(ScriptTableTest, MethodsOfOneScriptShareItsStaticStruct) {
    LoadScripts({{"kwl_Script_add", 0}, {"", 0}, {"kwl_Script_shape", static_cast<int32_t>(0x80000002u)}});
    ASSERT_TRUE(Script_Prepare());
    Value m1, m2;
    RValue_SetMethod(&m1.v, Script_Add, nullptr);
    RValue_SetMethod(&m2.v, Script_Add, GlobalObject);
    auto* a = static_cast<CScriptRef*>(m1.v.obj);
    auto* b = static_cast<CScriptRef*>(m2.v.obj);
    ASSERT_NE(a->m_staticStruct, nullptr);
    EXPECT_EQ(a->m_staticStruct, b->m_staticStruct);
    EXPECT_STREQ(a->m_staticStruct->m_className, "kwl_Script_add");
    EXPECT_EQ(a->m_staticStruct, Script_GetStaticStruct(100000));
    EXPECT_EQ(Script_GetStaticStruct(99999), nullptr);
    EXPECT_FALSE(a->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    EXPECT_EQ(b->m_boundSelf.obj, GlobalObject);

    Value shape;
    RValue_SetMethod(&shape.v, Script_Shape, nullptr);
    EXPECT_TRUE(shape.v.obj->m_flags & OBJECT_FLAG_CONSTRUCTOR) << "a negative code index marks a constructor";

    // The function prototype's toString names the function.
    Value text;
    Function_ToString(text.v, reinterpret_cast<CInstance*>(a), nullptr, 0, nullptr);
    EXPECT_EQ(Text(&text.v), "function add");
}

TEST_F(ScriptTableTest, NewOfAScriptIdMakesAndReusesTheGlobal) {
    LoadScripts({{"kwl_Script_add", 0}, {"", 0}, {"kwl_Script_shape", static_cast<int32_t>(0x80000002u)}});
    ASSERT_TRUE(Script_Prepare());
    RValue id;
    Real(&id, 100002);
    Value first, second;
    Call("@@NewKWLObject@@", &first.v, 1, &id);
    RValue* global = VXObjectBase_FindNamedMember(GlobalObject, "shape");
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(JS_IsCallable(global));
    VXObjectBase* method = global->obj;
    EXPECT_EQ(VXObjectBase_FindNamedMember(first.v.obj, "sides")->real, 4);
    EXPECT_EQ(first.v.obj->m_prototype, Script_GetStaticStruct(100002));

    Call("@@NewKWLObject@@", &second.v, 1, &id);
    EXPECT_EQ(VXObjectBase_FindNamedMember(GlobalObject, "shape")->obj, method) << "reused";
    EXPECT_EQ(PendingNewCount, 0);
}

} // namespace
