// variable_clone and the instance member copy: sharing and cycles kept, depth limits, methods
// re-bound to copied structs only, the static-struct error, and nothing left behind by an error.
#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Method.h"
#include "runner/Files/Function/MiscFixture.h"

namespace {

class MiscCloneTest : public MiscTest {
protected:
    RValue* Array(std::initializer_list<RValue*> items) {
        RValue* a = Undefined();
        RValue_MakeNewArray(a);
        int32_t i = 0;
        for (RValue* item : items) RValue_WriteIndexed(a, item, nullptr, i++);
        return a;
    }
    RValue* Method(VXObjectBase* bound) {
        RValue* m = Undefined();
        RValue_SetMethod(m, Plain, bound);
        return m;
    }
    VXObjectBase* Member(const RValue* holder, const char* name) {
        RValue* cell = holder->obj->FindOwnMember(Variable_FindSlot(name));
        return cell && RValue_Kind(cell) == VALUE_OBJECT ? cell->obj : nullptr;
    }
    static VXObjectBase* BoundSelf(VXObjectBase* method) { return static_cast<CScriptRef*>(method)->m_boundSelf.obj; }
    static RValue& Plain(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }
    int Warnings() const {
        int n = 0;
        for (const std::string& line : Printed()) n += line.find("Trying to clone unsupported object type") != std::string::npos;
        return n;
    }
};

}  // namespace

TEST_F(MiscCloneTest, CyclesAndSharingAreKept) {
    RValue* s = NewStruct();
    Call("struct_set", {s, S("self_ref"), s});
    Call("variable_clone", {s});
    RValue* copy = Keep();
    ASSERT_NE(copy->obj, s->obj);
    EXPECT_EQ(Member(copy, "self_ref"), copy->obj) << "the cycle closes on the copy";

    RValue* shared = NewStruct();
    RValue* twice = Array({shared, shared});
    Call("variable_clone", {twice});
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
    EXPECT_NE(result.v.arr, twice->arr);
    EXPECT_EQ(result.v.arr->items[0].obj, result.v.arr->items[1].obj);
    EXPECT_NE(result.v.arr->items[0].obj, shared->obj);

    RValue* looped = Array({R(1)});
    RValue_WriteIndexed(looped, looped, nullptr, 1);
    Call("variable_clone", {looped});
    ASSERT_EQ(RValue_Kind(&result.v.arr->items[1]), VALUE_ARRAY);
    EXPECT_EQ(result.v.arr->items[1].arr, result.v.arr) << "an array holding itself";
    EXPECT_EQ(Clone_VisitedCount(), 0);
}

TEST_F(MiscCloneTest, DepthLimitsHowFarCopiesGo) {
    RValue* inner = NewStruct();
    RValue* middle = NewStruct();
    Call("struct_set", {middle, S("inner"), inner});
    RValue* outer = NewStruct();
    Call("struct_set", {outer, S("middle"), middle});
    struct Case {
        RValue* depth;  // null: not passed
        bool middleCopied, innerCopied;
    } cases[] = {{R(0), false, false}, {R(-3), false, false}, {R(1), true, false}, {R(2), true, true}, {nullptr, true, true}};
    for (const Case& c : cases) {
        if (c.depth) Call("variable_clone", {outer, c.depth});
        else Call("variable_clone", {outer});
        ASSERT_NE(result.v.obj, outer->obj);
        VXObjectBase* m = Member(&result.v, "middle");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m != middle->obj, c.middleCopied);
        RValue holder;
        holder.flags = 0;
        RValue_InitObject(&holder, m);
        EXPECT_EQ(Member(&holder, "inner") != inner->obj, c.innerCopied);
    }
}

TEST_F(MiscCloneTest, MethodsFollowTheirStructOnlyWhenItWasCopied) {
    int32_t object = DefineObject("obj_clone");
    CInstance* instance = NewInstance(100010, object);
    RValue* s = NewStruct();
    Call("struct_set", {s, S("own"), Method(s->obj)});
    Call("struct_set", {s, S("theirs"), Method(instance)});
    // A shared instance's method bound to s must not be re-bound: the instance is the source's.
    Call("struct_set", {R(100010), S("back"), Method(s->obj)});
    RValue* holder = Array({s, R(100010)});
    RValue_Release(&holder->arr->items[1]);
    RValue_InitObject(&holder->arr->items[1], instance);

    Call("variable_clone", {holder});
    VXObjectBase* copy = result.v.arr->items[0].obj;
    ASSERT_NE(copy, s->obj);
    RValue copyValue;
    copyValue.flags = 0;
    RValue_InitObject(&copyValue, copy);
    EXPECT_EQ(BoundSelf(Member(&copyValue, "own")), copy);
    EXPECT_NE(Member(&copyValue, "own"), Member(s, "own")) << "the method itself was copied";
    EXPECT_EQ(BoundSelf(Member(&copyValue, "theirs")), instance);
    EXPECT_EQ(result.v.arr->items[1].obj, instance) << "instances are shared";
    RValue instanceValue;
    instanceValue.flags = 0;
    RValue_InitObject(&instanceValue, instance);
    EXPECT_EQ(BoundSelf(Member(&instanceValue, "back")), s->obj) << "nothing of the source changes";
    EXPECT_EQ(BoundSelf(Member(s, "own")), s->obj);
    EXPECT_EQ(Warnings(), 1) << "one warning for the instance met in the array";
    Call("variable_clone", {Array({&instanceValue, &instanceValue})});
    EXPECT_EQ(Warnings(), 3) << "each time an instance is met";
}

TEST_F(MiscCloneTest, PlainValuesAndUnsetMembers) {
    Call("variable_clone", {R(2.5)});
    EXPECT_EQ(result.v.real, 2.5);
    RValue* text = S("shared text");
    Call("variable_clone", {text});
    EXPECT_EQ(result.v.str, text->str) << "strings share their record";
    RValue* s = NewStruct();
    Call("struct_set", {s, S("kept"), R(1)});
    Call("struct_set", {s, S("gone"), R(2)});
    RValue* gone = s->obj->FindOwnMember(Variable_FindSlot("gone"));
    RValue_Release(gone);
    RValue_InitUnset(gone);
    Call("variable_clone", {s});
    EXPECT_NE(result.v.obj->FindOwnMember(Variable_FindSlot("kept")), nullptr);
    EXPECT_EQ(result.v.obj->FindOwnMember(Variable_FindSlot("gone")), nullptr);
    EXPECT_EQ(result.v.obj->m_prototype, s->obj->m_prototype) << "the prototype is shared";
    EXPECT_STREQ(result.v.obj->m_className, s->obj->m_className);
}

TEST_F(MiscCloneTest, ErrorsLeaveNothingBehind) {
    // What static_get answers for a plain struct: its prototype.
    Call("static_get", {NewStruct()});
    RValue* statics = Keep();
    ASSERT_EQ(statics->obj->m_objectKind, OBJECT_KIND_PROTOTYPE);
    EXPECT_EQ(ErrorFrom([&] { Call("variable_clone", {statics}); }), "variable_clone(): Unable to clone a static structure");
    // The error met deep inside a value that was partly copied already.
    RValue* s = NewStruct();
    RValue* list = Array({R(1), R(2)});
    Call("struct_set", {s, S("list"), list});
    Call("struct_set", {s, S("statics"), statics});
    RValue* holder = Array({list, s});
    EXPECT_EQ(ErrorFrom([&] { Call("variable_clone", {holder}); }), "variable_clone(): Unable to clone a static structure");
    EXPECT_EQ(Clone_VisitedCount(), 0);
    Call("variable_clone", {list});
    EXPECT_NE(result.v.arr, list->arr);
    EXPECT_EQ(result.v.arr->length, 2);

    ErrorSuppressed = true;
    Call("variable_clone", {statics});
    ErrorSuppressed = false;
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    RValue unset;
    unset.flags = 0;
    RValue_InitUnset(&unset);
    EXPECT_EQ(ErrorFrom([&] { Call("variable_clone", {&unset}); }), "variable_clone :: argument is unset");
}

TEST_F(MiscCloneTest, InstanceCopiesGetTheirOwnMembers) {
    int32_t object = DefineObject("obj_copy");
    CInstance* source = NewInstance(100020, object);
    CInstance* target = NewInstance(100021, object);
    RValue* s = NewStruct();
    Call("struct_set", {R(100020), S("data"), s});
    Call("struct_set", {R(100020), S("act"), Method(source)});
    Call("struct_set", {R(100020), S("n"), R(4)});
    Call("struct_set", {R(100021), S("n"), R(9)});
    RValue* replaced = target->FindOwnMember(Variable_FindSlot("n"));
    target->CopyFrom(source, false);
    EXPECT_EQ(target->FindOwnMember(Variable_FindSlot("n")), replaced)
        << "the replaced member's cell went back to the pool, which hands out the last cell freed first";
    RValue targetValue;
    targetValue.flags = 0;
    RValue_InitObject(&targetValue, target);
    EXPECT_NE(Member(&targetValue, "data"), s->obj) << "one level deep";
    EXPECT_EQ(BoundSelf(Member(&targetValue, "act")), target) << "methods bound to the source follow the copy";
    EXPECT_EQ(Real("struct_get", {R(100021), S("n")}), 4);
    EXPECT_EQ(Clone_VisitedCount(), 0);
}
