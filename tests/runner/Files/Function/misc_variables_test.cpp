// Variables and structs by name and by hash: reading, writing, listing, iterating, removing,
// targets by selector, global variables and static structs.
#include <algorithm>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/MemberValuePool.h"
#include "Files/Code/Code_Method.h"
#include "runner/Files/Function/MiscFixture.h"

namespace {

class MiscVariablesTest : public MiscTest {};

RValue& Plain(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

}  // namespace

TEST_F(MiscVariablesTest, StructReadsWritesAndNameChecks) {
    RValue* s = NewStruct();
    EXPECT_EQ(RValue_Kind(&Call("struct_get", {s, S("missing")})), VALUE_UNDEFINED);
    Call("struct_exists", {s, S("missing")});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 0);

    Call("struct_set", {s, S("@x"), R(3)});
    EXPECT_EQ(Real("struct_get", {s, S("@x")}), 3) << "a single leading @ is allowed";

    struct {
        const char* builtin;
        const char* name;
        const char* error;
    } errors[] = {
        {"struct_set", "@@x", "illegal to use internal names (names that start with @@)"},
        {"struct_set", "", "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_post", "", "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_pre", "", "illegal to use empty names"},
        {"variable_struct_set_pre", "@@y", "illegal to use internal names (names that start with @@)"},
    };
    for (const auto& c : errors) EXPECT_EQ(ErrorFrom([&] { Call(c.builtin, {s, S(c.name), R(1)}); }), c.error) << c.builtin;

    // With errors suppressed the checks fall through and the write happens.
    ErrorSuppressed = true;
    Call("struct_set", {s, S("@@z"), R(9)});
    ErrorSuppressed = false;
    EXPECT_EQ(Real("struct_get", {s, S("@@z")}), 9);

    Call("struct_set", {s, S("a"), R(1)});
    EXPECT_EQ(Real("variable_struct_set_post", {s, S("a"), R(2)}), 1);
    EXPECT_EQ(Real("struct_get", {s, S("a")}), 2);
    EXPECT_EQ(Real("variable_struct_set_pre", {s, S("a"), R(5)}), 5);
    EXPECT_EQ(Real("struct_get", {s, S("a")}), 5);
    EXPECT_EQ(RValue_Kind(&Call("variable_struct_set_post", {s, S("fresh"), R(1)})), VALUE_UNDEFINED)
        << "a new member had no value before";
}

TEST_F(MiscVariablesTest, HashFormsMatchNameForms) {
    RValue* s = NewStruct();
    Call("struct_set", {s, S("a"), R(7)});
    double hash = Real("variable_get_hash", {S("a")});
    EXPECT_GE(hash, VARIABLE_SLOT_USER_BASE);
    EXPECT_EQ(Real("struct_get_from_hash", {s, R(hash)}), Real("struct_get", {s, S("a")}));
    Call("struct_exists_from_hash", {s, R(hash)});
    EXPECT_EQ(result.v.real, 1);
    Call("struct_exists_from_hash", {s, R(-4)});
    EXPECT_EQ(result.v.real, 0) << "a negative hash is false";
    Call("struct_set_from_hash", {s, R(hash), R(8)});
    EXPECT_EQ(Real("struct_get", {s, S("a")}), 8);
    Call("struct_remove_from_hash", {s, R(hash)});
    EXPECT_EQ(Real("struct_names_count", {s}), 0);
    Call("struct_remove_from_hash", {s, R(-1)});
    EXPECT_EQ(Real("variable_get_hash", {S("@@Dispose@@")}), -1);
    double made = Real("variable_get_hash", {S("brand_new_name")});
    EXPECT_EQ(made, Variable_FindSlot("brand_new_name")) << "a new name gets its slot";
}

TEST_F(MiscVariablesTest, NamesComeInMemberMapOrderAndRemovalDropsThem) {
    RValue* s = NewStruct();
    EXPECT_EQ(Real("struct_names_count", {s}), 0);
    Call("struct_get_names", {s});
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
    EXPECT_EQ(result.v.arr->length, 0);

    const char* names[] = {"m_one", "m_two", "m_three", "m_four"};
    for (const char* n : names) Call("struct_set", {s, S(n), R(1)});
    // Listing walks the map's index array: home index (slot + 1) & (capacity - 1).
    std::vector<std::pair<int32_t, std::string>> expected;
    int32_t mask = s->obj->m_members->capacity - 1;
    for (const char* n : names) expected.emplace_back((Variable_FindSlot(n) + 1) & mask, n);
    std::sort(expected.begin(), expected.end());
    Call("struct_get_names", {s});
    ASSERT_EQ(result.v.arr->length, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(RValue_StringOrEmpty(&result.v.arr->items[i]), expected[i].second);

    Call("struct_remove", {s, S("m_two")});
    Call("struct_remove", {s, S("never_used_name")});
    Call("variable_struct_remove", {s, S("m_four")});
    Call("struct_get_names", {s});
    EXPECT_EQ(result.v.arr->length, 2);
    EXPECT_EQ(Real("struct_names_count", {s}), 2);
    EXPECT_EQ(RValue_Kind(&Call("struct_get", {s, S("m_two")})), VALUE_UNDEFINED);
    EXPECT_EQ(Real("struct_get", {s, S("m_three")}), 1) << "the run after a removed member is still found";
}

TEST_F(MiscVariablesTest, ForeachSeesChangesMadeDuringTheWalk) {
    static std::vector<std::string> seen;
    static RValue* target = nullptr;
    seen.clear();
    RValue* s = NewStruct();
    target = s;
    for (const char* n : {"f_a", "f_b", "f_c"}) Call("struct_set", {s, S(n), R(1)});
    // The first member visited removes every other one.
    RValue function;
    function.flags = 0;
    RValue_InitUndefined(&function);
    RValue_SetMethod(&function, [](CInstance*, CInstance*, RValue& r, int argc, RValue** args) -> RValue& {
        seen.push_back(RValue_StringOrEmpty(args[0]));
        EXPECT_EQ(argc, 2);
        for (const char* n : {"f_a", "f_b", "f_c"}) {
            if (seen.back() == n) continue;
            int32_t slot = Variable_FindSlot(n);
            if (RValue* cell = target->obj->m_members->Remove(slot)) {
                RValue_Release(cell);
                MemberValuePool_Free(cell, nullptr);
            }
        }
        return r;
    }, nullptr);
    Call("struct_foreach", {s, &function});
    RValue_Release(&function);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(ErrorFrom([&] { Call("struct_foreach", {R(3), R(0)}); }),
              "struct_foreach :: argument 0 should be of type struct");
    EXPECT_EQ(ErrorFrom([&] { Call("struct_foreach", {s, S("no")}); }),
              "struct_foreach :: argument 1 is neither a method or a function");
}

TEST_F(MiscVariablesTest, InstanceTargetsBySelector) {
    int32_t object = DefineObject("obj_holder");
    int32_t other = DefineObject("obj_other");
    CInstance* first = NewInstance(100001, object);
    CInstance* second = NewInstance(100002, object);
    CInstance* unrelated = NewInstance(100003, other);
    Call("variable_instance_set", {R(100002), S("hp"), R(4)});
    Call("variable_instance_set", {R(100001), S("x"), R(12)});
    EXPECT_EQ(first->x, 12) << "built-in variables go through their setter";
    EXPECT_EQ(Real("variable_instance_get", {R(100001), S("x")}), 12);
    EXPECT_EQ(Real("variable_instance_get", {R(100002), S("hp")}), 4);

    struct Case {
        double target;
        bool exists;
    } cases[] = {{100002, true}, {100001, false}, {static_cast<double>(object), true},
                 {static_cast<double>(other), false}, {100099, false}, {-4, false}};
    for (const Case& c : cases) {
        Call("variable_instance_exists", {R(c.target), S("hp")});
        EXPECT_EQ(result.v.real, c.exists ? 1 : 0) << c.target;
    }
    second->instanceFlags |= INSTANCE_DEACTIVATED;
    Call("variable_instance_exists", {R(object), S("hp")});
    EXPECT_EQ(result.v.real, 0) << "deactivated instances are skipped";

    EXPECT_EQ(RValue_Kind(&Call("variable_instance_get", {R(100099), S("hp")})), VALUE_UNDEFINED);
    EXPECT_EQ(Real("variable_instance_names_count", {R(100099)}), -1);
    EXPECT_EQ(RValue_Kind(&Call("struct_get", {Undefined(), S("hp")})), VALUE_UNDEFINED);
    // Self and other.
    Call("struct_set", {R(-1), S("mine"), R(6)}, unrelated);
    EXPECT_EQ(Real("struct_get", {R(-1), S("mine")}, unrelated), 6);
    EXPECT_EQ(Real("struct_names_count", {R(-1)}, unrelated), 1);
}

TEST_F(MiscVariablesTest, GlobalVariables) {
    Call("variable_global_set", {S("g_score"), R(10)});
    EXPECT_EQ(Real("variable_global_get", {S("g_score")}), 10);
    Call("variable_global_exists", {S("g_score")});
    EXPECT_EQ(result.v.real, 1);
    Call("variable_global_exists", {S("g_nothing_here")});
    EXPECT_EQ(result.v.real, 0);
    EXPECT_EQ(RValue_Kind(&Call("variable_global_get", {S("g_nothing_here")})), VALUE_UNDEFINED);
    RValue* member = GlobalObject->FindOwnMember(Variable_FindSlot("g_score"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->flags, MEMBER_ATTRIBUTES_DATA);

    // An instance built-in reads undefined on the global object and cannot be written there.
    EXPECT_EQ(RValue_Kind(&Call("variable_global_get", {S("x")})), VALUE_UNDEFINED);
    Call("variable_global_set", {S("x"), R(3)});
    EXPECT_EQ(GlobalObject->FindOwnMember(0), nullptr);
    // A global built-in goes through its getter and setter.
    Call("variable_global_set", {S("global_test"), R(21)});
    EXPECT_EQ(GlobalTest(), 21);
    EXPECT_EQ(Real("variable_global_get", {S("global_test")}), 21);
}

TEST_F(MiscVariablesTest, StaticStructs) {
    RValue* a = NewStruct();
    RValue* b = NewStruct();
    Call("static_set", {a, b});
    Call("static_get", {a});
    EXPECT_EQ(result.v.obj, b->obj);
    EXPECT_EQ(ErrorFrom([&] { Call("static_set", {b, a}); }), "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(b->obj->m_prototype, GetRootStructPrototype()) << "nothing changed";
    EXPECT_EQ(ErrorFrom([&] { Call("static_set", {a, a}); }), "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(ErrorFrom([&] { Call("static_set", {a, R(2)}); }),
              "static_set argument 2 incorrect type (number) needs to be a struct");

    // Methods give their function's static struct; function ids below 100000 have none.
    RValue* method = Undefined();
    RValue_SetMethod(method, Plain, nullptr);
    VXObjectBase* statics = StaticStruct_Create();
    static_cast<CScriptRef*>(method->obj)->m_staticStruct = statics;
    Call("static_get", {method});
    EXPECT_EQ(result.v.obj, statics);
    EXPECT_EQ(RValue_Kind(&Call("static_get", {R(12)})), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(&Call("static_get", {Undefined()})), VALUE_UNDEFINED);
}

TEST_F(MiscVariablesTest, DirectCallForms) {
    RValue* s = NewStruct();
    Fast_variable_struct_set(nullptr, nullptr, s, S("d"), R(2));
    EXPECT_EQ(Real("struct_get", {s, S("d")}), 2);
    Fast_variable_struct_remove(nullptr, nullptr, s, S("d"));
    EXPECT_EQ(Real("struct_names_count", {s}), 0);
}
