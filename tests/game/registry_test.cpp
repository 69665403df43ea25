// Registering the game's compiled functions by name, and binding them from a data file.
#include <algorithm>
#include <cstring>

#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Code/Code_RefTypes.h"
#include "Game_Asset_room.h"
#include "Game_Registry.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/Files/Runner/LoadFixture.h"

namespace {

using namespace makers;

// What each function saw of the stack-trace list while it ran.
std::vector<std::string> g_TraceNames;
void NoteTrace() { g_TraceNames.emplace_back(StackTraceHead ? StackTraceHead->name : "<none>"); }

KWL_VARIABLE(test_hp);
KWL_VARIABLE(test_armour);
KWL_BUILTIN_VARIABLE(x);
KWL_BUILTIN(test_builtin_twice);

} // namespace

KWL_EVENT(obj_registry_probe, Step, 1) { NoteTrace(); }
KWL_EVENT(obj_registry_probe, Other, 12) { NoteTrace(); }
KWL_COLLISION(obj_registry_probe, par_registry_weapon) { NoteTrace(); }
KWL_ROOM_CREATE(rm_registry_probe) { NoteTrace(); }
KWL_ROOMCC(rm_registry_probe, 0, PreCreate) { NoteTrace(); }
KWL_ROOMCC(rm_registry_probe, 0, Create) { NoteTrace(); }

KWL_SCRIPT(registry_double) {
    NoteTrace();
    frame.Line(1);
    RValue_AssignReal(&result, 2 * RValue_AsReal(Arg(argc, args, 0)));
    return result;
}
KWL_SCRIPT_AT(kwl_Script_probe_40_kwl_Object_obj_registry_probe_Create_0,
              "kwl_Script_probe@kwl_Object_obj_registry_probe_Create_0") {
    NoteTrace();
    return result;
}
KWL_SCRIPT_IN(helper, kwl_Room_rm_registry_probe_Create) {
    NoteTrace();
    return result;
}
KWL_STRUCT_LITERAL(7, kwl_Object_obj_registry_probe_Create_0) {
    NoteTrace();
    return result;
}
KWL_SCRIPT_ANON(scr_probe_method, 120, scr_probe, scr_registry_file) {
    NoteTrace();
    return result;
}
KWL_GLOBAL_SCRIPT(registry_game_b, Game, 0) { return result; }
int g_GlobalRuns = 0;
KWL_GLOBAL_SCRIPT(registry_game_a, Game, 0) {
    ++g_GlobalRuns;
    return result;
}
KWL_GLOBAL_SCRIPT(registry_input, InputLibrary, 0) { return result; }
KWL_GLOBAL_SCRIPT(registry_text_late, TextLibrary, 1) { return result; }
KWL_GLOBAL_SCRIPT(registry_text_zz, TextLibrary, 0) { return result; }

KWL_SCRIPT_STANDIN(registry_unbuilt);

namespace {

class RegistryTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        g_TraceNames.clear();
    }
    void TearDown() override {
        Code_FreeTable();
        g_GlobalScripts.clear();
        BuiltinVariables_Free();
        LoadTest::TearDown();
    }
    static const KwlRow* Row(const char* name) {
        for (const KwlRow& row : Kwl_FunctionRows())
            if (!std::strcmp(row.name, name)) return &row;
        return nullptr;
    }
};

TEST_F(RegistryTest, EachNameIsBuiltFromItsFieldsAndIsItsTraceName) {
    struct Case {
        const char* name;
        KwlRowKind kind;
        int32_t type, subtype;
    } cases[] = {
        {"kwl_Object_obj_registry_probe_Step_1", KwlRowKind::Event, kwl_event::Step, 1},
        {"kwl_Object_obj_registry_probe_Other_12", KwlRowKind::Event, kwl_event::Other, 12},
        {"kwl_Object_obj_registry_probe_Collision_par_registry_weapon", KwlRowKind::Event, kwl_event::Collision, -1},
        {"kwl_Room_rm_registry_probe_Create", KwlRowKind::RoomCreate, -1, -1},
        {"kwl_RoomCC_rm_registry_probe_0_PreCreate", KwlRowKind::RoomPreCreate, -1, -1},
        {"kwl_RoomCC_rm_registry_probe_0_Create", KwlRowKind::RoomInstanceCreate, -1, -1},
        {"kwl_Script_registry_double", KwlRowKind::Script, -1, -1},
        {"kwl_Script_probe@kwl_Object_obj_registry_probe_Create_0", KwlRowKind::Script, -1, -1},
        {"kwl_Script_helper@kwl_Room_rm_registry_probe_Create", KwlRowKind::Script, -1, -1},
        {"kwl_Script____struct___7@kwl_Object_obj_registry_probe_Create_0", KwlRowKind::Script, -1, -1},
        {"kwl_Script_scr_probe_method@anon@120@scr_probe@scr_registry_file", KwlRowKind::Script, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KwlRow* row = Row(c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_EQ(row->eventType, c.type);
        EXPECT_EQ(row->eventSubtype, c.subtype);
        EXPECT_EQ(Kwl_NameFromFields(*row), c.name);
        g_TraceNames.clear();
        Value result, argument;
        Real(&argument.v, 1);
        RValue* args[] = {&argument.v};
        if (row->script) row->script(nullptr, nullptr, result.v, 1, args);
        else row->event(nullptr, nullptr);
        EXPECT_EQ(g_TraceNames, std::vector<std::string>{c.name});
        EXPECT_EQ(StackTraceHead, nullptr);
    }
    const KwlRow* collision = Row("kwl_Object_obj_registry_probe_Collision_par_registry_weapon");
    EXPECT_STREQ(collision->object, "obj_registry_probe");
    EXPECT_STREQ(collision->collisionWith, "par_registry_weapon");
    const KwlRow* instance = Row("kwl_RoomCC_rm_registry_probe_0_Create");
    EXPECT_STREQ(instance->room, "rm_registry_probe");
    EXPECT_EQ(instance->instance, 0);
    // The C++ symbol of an "@" name, the name of its reference entry, writes "@" as "_40_".
    EXPECT_STREQ(Row("kwl_Script_probe@kwl_Object_obj_registry_probe_Create_0")->symbol,
                 "kwl_Script_probe_40_kwl_Object_obj_registry_probe_Create_0");
    EXPECT_STREQ(Row("kwl_Script____struct___7@kwl_Object_obj_registry_probe_Create_0")->symbol,
                 "kwl_Script____struct___7_40_kwl_Object_obj_registry_probe_Create_0");
}

TEST_F(RegistryTest, TheTableIsSortedUniqueAndSound) {
    const std::vector<KwlRow>& rows = Kwl_FunctionRows();
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(std::strcmp(rows[i - 1].name, rows[i].name), 0) << rows[i].name;
    EXPECT_EQ(Kwl_CheckTables(), std::vector<std::string>{});

    // The check sees a row whose fields do not give its name, and a wrong symbol.
    KwlRow bad = *Row("kwl_Object_obj_registry_probe_Step_1");
    bad.eventSubtype = 2;
    EXPECT_EQ(Kwl_NameFromFields(bad), "kwl_Object_obj_registry_probe_Step_2");
    bad.eventType = 11; // no event type
    EXPECT_EQ(Kwl_NameFromFields(bad), "");
}

TEST_F(RegistryTest, GlobalScriptsRunByLibraryThenRankThenName) {
    std::vector<std::string> order;
    for (const KwlRow* row : Kwl_GlobalScriptOrder())
        if (std::strstr(row->name, "registry_")) order.emplace_back(row->name);
    EXPECT_EQ(order, (std::vector<std::string>{"kwl_GlobalScript_registry_input", "kwl_GlobalScript_registry_text_zz",
                                               "kwl_GlobalScript_registry_text_late",
                                               "kwl_GlobalScript_registry_game_a",
                                               "kwl_GlobalScript_registry_game_b"}));
}

TEST_F(RegistryTest, StandInWarnsOnceAndReturnsUndefined) {
    const KwlRow* row = Row("kwl_Script_registry_unbuilt");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->standIn);
    EXPECT_FALSE(Row("kwl_Script_registry_double")->standIn);
    for (int call = 0; call < 2; ++call) {
        Value result;
        Real(&result.v, 5);
        row->script(nullptr, nullptr, result.v, 0, nullptr);
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    }
    const std::string warning = "kwl_Script_registry_unbuilt is not built yet\n";
    size_t first = Log().find(warning);
    ASSERT_NE(first, std::string::npos) << Log();
    EXPECT_EQ(Log().find(warning, first + 1), std::string::npos) << "reported once";
}

TEST_F(RegistryTest, VariablesAreNumberedOverTheSortedUserNames) {
    CompiledVariableRef** refs = Kwl_VariableRefs();
    std::vector<std::string> users;
    int32_t k = 0;
    for (; refs[k] && refs[k]->slot >= 100000; ++k) {
        EXPECT_EQ(refs[k]->slot, 100000 + k);
        users.emplace_back(refs[k]->name);
    }
    EXPECT_EQ(k, Kwl_UserVariableCount());
    EXPECT_TRUE(std::is_sorted(users.begin(), users.end()));
    EXPECT_LT(kwl_var_test_armour.slot, kwl_var_test_hp.slot);
    EXPECT_EQ(kwl_var_x.slot, -1) << "built-in names wait for the loader";
}

TEST_F(RegistryTest, AssetValuesAreTaggedReferences) {
    Value v;
    String(&v.v, "replaced"); // a counted payload is released first
    Kwl_AssetRef(&v.v, asset::room::tst_Basic_Test_0);
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_REF);
    EXPECT_EQ(Ref_Tag(v.v.v64), 0x1000003);
    EXPECT_EQ(Ref_Index(v.v.v64), 364);
    Kwl_AssetRef(&v.v, asset::Sound, 107);
    EXPECT_EQ(Ref_Tag(v.v.v64), 0x1000002);
    EXPECT_EQ(Ref_Index(v.v.v64), 107);
}

// The game's tables, registered as the program's entry does, bound by name on a data file
// made with the writer: scripts by their SCPT names, variables and built-ins by theirs.
TEST_F(RegistryTest, TheLoaderBindsTheRegisteredTablesByName) {
    Function_Add("test_builtin_twice", [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, 2); },
                 0, false);
    BuiltinVariables_Init();
    BuiltinVariables_RegisterInstance();
    Game_RegisterTables();
    g_CompiledCodeInfo = new CompiledCodeInfo{};
    Code_FillCompiledCodeInfo(g_CompiledCodeInfo);
    int32_t row = Code_FindCompiledFunction("kwl_Script_registry_double");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Code_FindCompiledFunction("kwl_Object_obj_registry_probe_Step_1") >= 0, true);

    datafile::Writer w;
    auto& chunk = w.Chunk("SCPT");
    datafile::Label record = w.NewLabel();
    chunk.U32(1).Ref(record);
    chunk.Place(record).String("kwl_Script_registry_double").I32(row);
    w.CodeList("GLOB", {Code_FindCompiledFunction("kwl_GlobalScript_registry_game_a")});
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    ASSERT_TRUE(Load());
    g_GlobalRuns = 0;
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_GlobalRuns, 1) << "the global script ran by its code id";

    int32_t id = -1;
    ASSERT_TRUE(Function_Find("kwl_Script_registry_double", &id));
    EXPECT_EQ(id, 100000);
    EXPECT_EQ(Code_GetCompiledFunction(row)->extra->functionId, id) << "the row's reference entry has its id";
    Value argument, result;
    Real(&argument.v, 21);
    RValue args[] = {argument.v};
    ASSERT_TRUE(Script_Execute(id, nullptr, nullptr, 1, &result.v, args));
    EXPECT_EQ(result.v.real, 42);

    EXPECT_EQ(Variable_FindSlot("test_hp"), kwl_var_test_hp.slot);
    EXPECT_EQ(kwl_var_x.slot, BuiltinVariable_Find("x")) << "a built-in variable";
    int32_t builtin = -1;
    ASSERT_TRUE(Function_Find("test_builtin_twice", &builtin));
    EXPECT_EQ(kwl_fn_test_builtin_twice.index, builtin);
    Value twice;
    CallBuiltin(kwl_fn_test_builtin_twice, nullptr, nullptr, &twice.v, {});
    EXPECT_EQ(twice.v.real, 2);
}

} // namespace
