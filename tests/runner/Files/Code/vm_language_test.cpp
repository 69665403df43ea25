// The object language's pieces that need a bytecode frame: code units in bytecode mode, the
// try hooks with a finally region, instanceof with an unset left side, and statics.
#include <cstring>

#include "Files/Code/Code_Unit.h"
#include "runner/Files/Code/VmFixture.h"

namespace {

void F_Unset(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Release(&result);
    RValue_InitUnset(&result);
}

class VmLanguage : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        Function_Add("unset_value", F_Unset, 0, false);
    }
};

TEST_F(VmLanguage, CodeUnitsInBytecodeModeRunThroughCodeRun) {
    ASSERT_TRUE(Load(".unit main\n  push.d 2.5\n  conv.d.v\n  ret.v\n"));
    Value out;
    EXPECT_TRUE(Code_Run(nullptr, nullptr, program->Code("main"), &out.v, 0));
    EXPECT_EQ(out.v.real, 2.5);
}

TEST_F(VmLanguage, InstanceofWithAnUnsetLeftSideThrowsAReferenceError) {
    ASSERT_TRUE(Load(R"(
.unit main
  push.i -1
  conv.i.v
  push.i @catch
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i unset_value 0
  call.i undef 0
  call.i @@instanceof@@ 2
  ret.v
catch:
  call.i @@finish_catch@@ 0
  popz.v
  ret.v
)"));
    Value out;
    Exec("main", &out.v);
    ASSERT_EQ(RValue_Kind(&out.v), VALUE_OBJECT);
    RValue* name = VXObjectBase_FindNamedMember(out.v.obj, "name");
    RValue* message = VXObjectBase_FindNamedMember(out.v.obj, "message");
    ASSERT_TRUE(name && message);
    EXPECT_STREQ(RValue_StringOrEmpty(name), "ReferenceError");
    EXPECT_STREQ(RValue_StringOrEmpty(message), "lhs of instanceof does not exist");
}

TEST_F(VmLanguage, AFinallyRegionPassesTheExceptionOn) {
    ASSERT_TRUE(Load(R"(
.unit main
  push.i @finally
  conv.i.v
  push.i -1
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i boom 0
  ret.v
finally:
  push.d 1
  conv.d.v
  pop.v.v global.finally_ran
  call.i @@try_unhook@@ 0
  popz.v
  call.i @@finish_finally@@ 0
  ret.v
)"));
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Exec("main", &out.v); }), "boom");
    RValue* ran = GlobalObject->FindOwnMember(Variable_SlotForName("finally_ran"));
    ASSERT_NE(ran, nullptr);
    EXPECT_EQ(ran->real, 1);
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

TEST_F(VmLanguage, StaticsInitialiseOncePerUnit) {
    ASSERT_TRUE(Load(R"(
.script counter
  isstaticok
  bt ready
  setstatic
  push.d 0
  conv.d.v
  pop.v.v static.count
ready:
  push.v static.count
  push.d 1
  conv.d.v
  add.v.v
  dup.v 0
  pop.v.v static.count
  ret.v
.unit main
  call.i counter 0
  popz.v
  call.i counter 0
  ret.v
)"));
    Value out;
    Exec("main", &out.v);
    EXPECT_EQ(out.v.real, 2);
    CCode* code = program->Code("counter");
    ASSERT_NE(code->m_staticStruct, nullptr);
    EXPECT_EQ(Script_GetByIndex(0)->m_staticStruct, code->m_staticStruct);
}

} // namespace

#include "Files/Runner/Runner_Form.h"

namespace {

TEST_F(VmLanguage, AssembledChainsBindLikeTheDataFile) {
    vmasm::Program p;
    ASSERT_TRUE(p.Assemble(R"(
.unit main
  push.v self.alpha
  pop.v.v global.beta
  push.v self.alpha[]+e
  popz.v
  call.i sum 0
  popz.v
  call.i sum 0
  ret.v
)")) << p.Error();
    vmasm::DataImage data = p.MakeDataImage();
    std::vector<uint8_t> before = data.image;
    g_NewReferenceFormat = true;
    GameData_SetImage(data.image.data(), static_cast<uint32_t>(data.image.size()));
    EXPECT_TRUE(BindVariableReferences(data.vari.data(), static_cast<uint32_t>(data.vari.size()), data.image.data()));
    EXPECT_TRUE(BindFunctionReferences(data.func.data(), static_cast<uint32_t>(data.func.size()), data.image.data()));
    uint32_t base = data.unitOffsets["main"];
    auto word = [&](const std::vector<uint8_t>& image, uint32_t at) {
        uint32_t w;
        std::memcpy(&w, image.data() + at, 4);
        return w;
    };
    ASSERT_EQ(p.VariableReferences().size(), 3u);
    for (const vmasm::NameReference& r : p.VariableReferences()) {
        uint32_t at = base + static_cast<uint32_t>(r.offset) + 4;
        EXPECT_EQ(static_cast<int32_t>(word(data.image, at) & 0x7FFFFFF), Variable_SlotForName(r.name.c_str())) << r.name;
        EXPECT_EQ(word(data.image, at) >> 28, word(before, at) >> 28) << r.name; // the reference's flags survive
    }
    int32_t sum = -1;
    ASSERT_TRUE(Function_Find("sum", &sum));
    ASSERT_EQ(p.FunctionReferences().size(), 2u);
    for (const vmasm::NameReference& r : p.FunctionReferences())
        EXPECT_EQ(static_cast<int32_t>(word(data.image, base + static_cast<uint32_t>(r.offset))), sum);
    GameData_SetImage(nullptr, 0);
    g_NewReferenceFormat = false;
}

} // namespace
