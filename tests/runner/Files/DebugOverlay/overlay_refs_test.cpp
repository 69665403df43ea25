// Debug references made through ref_create: the table's growth, the display names of every
// form, reads that follow another reference, writes, and a reference outliving its object.
#include <gtest/gtest.h>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/DebugOverlay/DbgRef.h"
#include "Files/DebugOverlay/DebugView_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/UI/DebugView_Services.h"
#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"

namespace {

constexpr int32_t kDbgRefTag = 0x4000002;

class RefsTest : public RuntimeTest {
protected:
    BuiltinCall call;

    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        Function_FreeAll();
        Graphics_RegisterBuiltins();
        DebugView_InstallServices(nullptr);
        DebugView_InstallOverlayServices();
    }
    void TearDown() override {
        DebugView_InstallServices(nullptr);
        Function_FreeAll();
        RuntimeTest::TearDown();
    }
    static RValue Object(VXObjectBase* object) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValue_AssignObject(&v, object);
        return v;
    }
    static void Set(VXObjectBase* object, const char* name, RValue value) {
        Variable_SetOnObject(object, Variable_SlotForName(name), ARRAY_INDEX_NONE, &value);
        RValue_Release(&value);
    }
    static RValue Array(std::initializer_list<double> items) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValueArray* record = RValue_MakeNewArray(&v);
        RValueArray_Reserve(record, int64_t(items.size()));
        int32_t k = 0;
        for (double d : items) RValue_InitReal(&record->items[k++], d);
        record->length = k;
        return v;
    }
    // ref_create(args...): the new reference's index (-1 when no reference came back).
    int32_t Ref(std::vector<RValue> args) {
        RValue& r = call.Run("ref_create", std::move(args));
        if (RValue_Kind(&r) != VALUE_REF || Ref_Tag(r.v64) != kDbgRefTag) return -1;
        return int32_t(Ref_Index(r.v64));
    }
    static RValue DbgRef(int32_t index) { return RefValue(kDbgRefTag, index); }
    static std::string Name(int32_t ref) { return DbgRef_Node(ref)->name; }
    // The reference's value as a real, or "fails".
    static std::string Read(int32_t ref) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        bool ok = DbgRef_Get(DbgRef_Node(ref), &v);
        std::string text = ok ? std::to_string(int(RValue_ToReal(&v))) : "fails";
        RValue_Release(&v);
        return text;
    }
};

// First in the file: the table starts empty in this process.
TEST_F(RefsTest, TheTableGrowsByHalvesFromFifteen) {
    auto* holder = new VXObjectBase(OBJECT_KIND_STRUCT);
    Set(holder, "hp", Real(1));
    ASSERT_EQ(DbgRef_Count(), 0);
    for (int i = 0; i < 15; ++i) Ref({Object(holder), TextValue("hp")});
    EXPECT_EQ(g_DbgRefs.capacity, 15);
    Ref({Object(holder), TextValue("hp")});
    EXPECT_EQ(g_DbgRefs.capacity, 22);
    for (int i = 0; i < 7; ++i) Ref({Object(holder), TextValue("hp")});
    EXPECT_EQ(g_DbgRefs.capacity, 33);
    EXPECT_TRUE(Handle_Exists(kDbgRefTag, DbgRef_Count() - 1));
    EXPECT_FALSE(Handle_Exists(kDbgRefTag, DbgRef_Count()));
}

TEST_F(RefsTest, ElementsByNumberOrByAnotherReference) {
    auto* holder = new VXObjectBase(OBJECT_KIND_STRUCT);
    Set(holder, "list", Array({10, 20, 30, 40, 50}));
    Set(holder, "i", Real(3));
    int32_t second = Ref({Object(holder), TextValue("list"), Real(2)});
    EXPECT_EQ(Name(second), "list@2");
    EXPECT_EQ(Read(second), "30");
    int32_t i = Ref({Object(holder), TextValue("i")});
    int32_t byI = Ref({Object(holder), TextValue("list"), DbgRef(i)});
    EXPECT_EQ(Name(byI), "list@i");
    EXPECT_EQ(Read(byI), "40");
    Set(holder, "i", Real(4));
    EXPECT_EQ(Read(byI), "50") << "follows i";
    Set(holder, "i", Real(9));
    EXPECT_EQ(Read(byI), "fails") << "past the end";

    // The parent forms: itself, an element, a join with another reference.
    int32_t list = Ref({Object(holder), TextValue("list")});
    int32_t same = Ref({DbgRef(list)});
    EXPECT_EQ(Name(same), "list");
    int32_t third = Ref({DbgRef(list), Real(1)});
    EXPECT_EQ(Name(third), "list@1");
    EXPECT_EQ(Read(third), "20");
    Set(holder, "i", Real(0));
    int32_t joined = Ref({DbgRef(list), DbgRef(i)});
    EXPECT_EQ(Name(joined), "list@i");
    EXPECT_EQ(Read(joined), "10");
}

TEST_F(RefsTest, MembersOfTheStructAReferenceDesignates) {
    auto* outer = new VXObjectBase(OBJECT_KIND_STRUCT);
    auto* inner = new VXObjectBase(OBJECT_KIND_STRUCT);
    Set(inner, "x", Real(7));
    Set(inner, "xs", Array({1, 2, 3}));
    Set(outer, "inner", Object(inner));
    int32_t r = Ref({Object(outer), TextValue("inner")});
    int32_t x = Ref({DbgRef(r), TextValue("x")});
    EXPECT_EQ(Name(x), "inner");
    EXPECT_EQ(Read(x), "7");
    int32_t xs = Ref({DbgRef(r), TextValue("xs"), Real(2)});
    EXPECT_EQ(Name(xs), "inner@2");
    EXPECT_EQ(Read(xs), "3");

    RValue nine = Real(9);
    EXPECT_TRUE(DbgRef_Set(DbgRef_Node(x), &nine));
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(inner, "x")), 9.0);
    int32_t number = Ref({Object(outer), TextValue("n")});
    EXPECT_EQ(Read(number), "fails") << "no such member yet";
    EXPECT_TRUE(DbgRef_Set(DbgRef_Node(number), &nine));
    EXPECT_EQ(Read(number), "9");
    int32_t notStruct = Ref({DbgRef(number), TextValue("x")});
    EXPECT_EQ(Read(notStruct), "fails") << "9 has no members";
    EXPECT_FALSE(DbgRef_Set(DbgRef_Node(notStruct), &nine));
}

TEST_F(RefsTest, AReferenceFailsOnceItsObjectIsCollected) {
    auto* holder = new VXObjectBase(OBJECT_KIND_STRUCT);
    Set(holder, "hp", Real(5));
    int32_t hp = Ref({Object(holder), TextValue("hp")});
    EXPECT_EQ(Read(hp), "5");
    GC_CollectAll();  // nothing refers to the struct: the reference does not keep it
    EXPECT_EQ(Read(hp), "fails");
    RValue one = Real(1);
    EXPECT_FALSE(DbgRef_Set(DbgRef_Node(hp), &one));
    EXPECT_TRUE(Handle_Exists(kDbgRefTag, hp)) << "the reference itself stays valid";
}

TEST_F(RefsTest, ForeignReferencesAreRefused) {
    auto* holder = new VXObjectBase(OBJECT_KIND_STRUCT);
    Set(holder, "hp", Real(5));
    int32_t hp = Ref({Object(holder), TextValue("hp")});
    EXPECT_EQ(ErrorFrom([&] { Ref({DbgRef(hp), RefValue(0x2000001, 0)}); }),
              "argument 1 invalid handle, expecting dbgref got " + std::string(RefType_GetName(0x2000001)));
    EXPECT_NE(ErrorFrom([&] { Ref({DbgRef(DbgRef_Count() + 5)}); }).find("invalid reference"), std::string::npos);
}

}  // namespace
