// Slot ids and name tables, instance look-ups, selector iteration and variable access.
#include <cstring>
#include <string>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_Names.h"
#include "runner/Files/Base/InstanceTestUtil.h"

namespace {

struct Real : Value {
    explicit Real(double d) { RValue_InitReal(&v, d); }
};
bool GetX(CInstance* self, int32_t, RValue* out) {
    RValue_InitReal(out, self->x);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
    self->SetPosition(static_cast<float>(RValue_ToReal(value)), self->y);
    return true;
}
bool GetConst(CInstance*, int32_t, RValue* out) {
    RValue_InitReal(out, 7);
    return true;
}

class VariableTest : public InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        BuiltinVariables_Init();
        BuiltinVariable_Add("x", GetX, SetX);
        BuiltinVariable_Add("instance_count", GetConst, nullptr);
        FirstGlobalBuiltinVariable = BuiltinVariableCount;
        BuiltinVariable_Add("room", GetConst, nullptr);
        VariableTables_Init(0, 0, 0);
        Variable_Global_Init();
        savedFormat = g_NewReferenceFormat;
        g_NewReferenceFormat = true;
    }
    void TearDown() override {
        InstanceTest::TearDown();
        BuiltinVariables_Free();
        VariableTables_Free();
        g_NewReferenceFormat = savedFormat;
    }
    bool savedFormat = false;
};

std::string Read(int32_t selector, int32_t slot) {
    Value out;
    std::string error = ErrorFrom([&] { Variable_GetOnId(selector, slot, ARRAY_INDEX_NONE, &out.v); });
    if (error != "<no error>") return error;
    return RValue_Kind(&out.v) == VALUE_REAL ? std::to_string(static_cast<int>(out.v.real)) : RValue_KindName(&out.v);
}

} // namespace

TEST_F(VariableTest, BuiltinRegistryStopsAt500) {
    EXPECT_EQ(BuiltinVariable_Find("x"), 0);
    EXPECT_EQ(BuiltinVariable_Find("room"), 2);
    EXPECT_STREQ(BuiltinVariable_GetName(1), "instance_count");
    EXPECT_STREQ(BuiltinVariable_GetName(3), "<unknown built-in variable>");
    EXPECT_TRUE(BuiltinVariableTable[0].settable);
    EXPECT_FALSE(BuiltinVariableTable[1].settable);
    Value out;
    EXPECT_FALSE(BuiltinVariable_Get(nullptr, 99, 0, &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNSET);
    EXPECT_FALSE(BuiltinVariable_Set(nullptr, 1, 0, &out.v)) << "no setter";

    static std::vector<std::string> names;
    names.clear();
    for (int32_t i = BuiltinVariableCount; i < 501; ++i) names.push_back("v" + std::to_string(i));
    for (const std::string& n : names) BuiltinVariable_Add(n.c_str(), GetConst, nullptr);
    EXPECT_EQ(BuiltinVariableCount, 500);
    EXPECT_EQ(BuiltinVariable_Find("v499"), 499);
    EXPECT_EQ(BuiltinVariable_Find("v500"), -1) << "the 501st stays unregistered";
}

TEST_F(VariableTest, UserSlotsAndNames) {
    int32_t hp = Variable_SlotForName("hp");
    EXPECT_EQ(hp, 100000);
    EXPECT_EQ(Variable_SlotForName("hp"), hp);
    EXPECT_EQ(UserNameTableCount, 1);
    EXPECT_EQ(Variable_SlotForName("x"), 0) << "a built-in name adds no user name";
    EXPECT_EQ(UserNameTableCount, 1);
    EXPECT_EQ(Variable_FindSlot("x"), -1);
    EXPECT_EQ(Variable_LookupSlot("x"), 0);
    EXPECT_EQ(Variable_LookupSlot("nothing"), -1);
    EXPECT_STREQ(Variable_NameOfSlot(hp), "hp");
    EXPECT_STREQ(Variable_NameOfSlot(0), "x");
    EXPECT_EQ(Variable_SlotForNameOfKind("hp", 3), -1) << "kind 3 finds built-ins only";
    EXPECT_EQ(Variable_SlotForNameOfKind("room", 3), 2);
    EXPECT_EQ(Variable_SlotForNameOfKind("hp", 1), hp);

    VariableTables_Init(0, 0, 0);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 6; ++i) {
        Variable_SlotForName(("n" + std::to_string(i)).c_str());
        capacities.push_back(UserNameTableCapacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 7, 7}));

    // Slots recorded by the binding leave gaps in the table.
    Variable_AddNameSlot("bound", 100020);
    EXPECT_EQ(Variable_FindSlot("bound"), 100020);
    EXPECT_STREQ(Variable_NameOfSlot(100020), "bound");
    EXPECT_EQ(Variable_NameOfSlot(100015), nullptr) << "an entry never filled";
    EXPECT_STREQ(Variable_NameOfSlot(100500), "<unknown variable>");
    g_NewReferenceFormat = false;
    EXPECT_STREQ(Variable_NameOfSlot(100020), "bound") << "the older format names from the instance table";
    EXPECT_EQ(Variable_NameOfSlot(100015), nullptr) << "a gap in the instance table";
    EXPECT_STREQ(Variable_NameOfSlot(100500), "<unknown variable>");

    EXPECT_EQ(Variable_InstanceSlotForName("x"), 0);
    int32_t speedSlot = Variable_InstanceSlotForName("speedy");
    EXPECT_EQ(Variable_InstanceSlotForName("speedy"), speedSlot);

    int32_t global = Variable_GlobalSlotForName("score", 1, 1);
    EXPECT_EQ(global, Variable_FindSlot("score"));
    EXPECT_STREQ(GlobalNameTable[GlobalNameTableCount - 1], "score");
    GlobalFlags[global - 100000] = 1; // as a global-variable snapshot sets it
    EXPECT_EQ(GlobalFlags_Get(global), 1);
    EXPECT_EQ(GlobalFlags_Get(hp + 9999999), 0);
    EXPECT_EQ(GlobalFlags_Get(5), 0);
}

TEST_F(VariableTest, HashStrMapReplacesAndGrows) {
    HashStrMap* map = HashStrMap::Create();
    const char* keys[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) map->Insert(keys[i], i);
    EXPECT_EQ(map->capacity, 8);
    std::string again = "c";
    map->Insert(again.c_str(), 42);
    EXPECT_EQ(map->count, 5);
    EXPECT_EQ(map->Find("c")->value, 42);
    EXPECT_EQ(map->Find("c")->key, again.c_str()) << "the new key pointer is kept";
    map->Insert("f", 6);
    EXPECT_EQ(map->capacity, 16) << "5 > int(8 * 0.6): the insert doubles first";
    for (int i = 0; i < 5; ++i) EXPECT_NE(map->Find(keys[i]), nullptr);
    EXPECT_EQ(map->Find("zz"), nullptr);
    // Many keys stay findable through rehashes.
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back("key" + std::to_string(i));
    for (int i = 0; i < 300; ++i) map->Insert(many[i].c_str(), i);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(map->Find(many[i].c_str())->value, i);
    HashStrMap::Destroy(map);
    EXPECT_EQ(HashMurmur3("", 0, 0), 0u);
    EXPECT_EQ(HashMurmur3("hello", 5, 0), 0x248bfa47u);
}

TEST_F(VariableTest, InstanceMapAndLookups) {
    CInstance* a = NewInstance(5, -1);
    CInstance* b = NewInstance(517, -1);
    EXPECT_EQ(Instance_FindById(5), a);
    EXPECT_EQ(Instance_FindById(517), b) << "same bucket, told apart";
    EXPECT_EQ(Instance_FindById(-1), nullptr);
    EXPECT_EQ(Instance_FindById(-4), nullptr);
    a->instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_EQ(Instance_FindById(5), a) << "whatever its flags";

    Value s, real, scriptId, extension;
    RValue_SetString(&s.v, "1");
    RValue_InitReal(&real.v, 0);
    RValue_InitReal(&scriptId.v, 100000);
    RValue_InitReal(&extension.v, 500001);
    EXPECT_FALSE(RValue_IsFunctionRef(&s.v));
    EXPECT_EQ(RValue_IsFunctionRef(&real.v), g_BuiltinFunctionCount > 0);
    EXPECT_FALSE(RValue_IsFunctionRef(&scriptId.v)) << "no script 0";
    EXPECT_FALSE(RValue_IsFunctionRef(&extension.v));
    Value structValue;
    RValue_NewPlainStruct(&structValue.v);
    EXPECT_FALSE(RValue_IsFunctionRef(&structValue.v));
}

TEST_F(VariableTest, ArraysCompareElementByElement) {
    auto make = [](Value& v, std::initializer_list<double> items) {
        RValue_MakeNewArray(&v.v);
        int32_t i = 0;
        for (double d : items) RValue_InitReal(RValue_ArrayElementForWrite(&v.v, i++), d);
    };
    Value empty1, empty2, one, oneTwo, nested1, nested2, text;
    RValue_MakeNewArray(&empty1.v);
    RValue_MakeNewArray(&empty2.v);
    make(one, {1});
    make(oneTwo, {1, 2});
    EXPECT_EQ(RValueArray_Compare(empty1.v.arr, empty2.v.arr), 0);
    EXPECT_NE(RValueArray_Compare(one.v.arr, oneTwo.v.arr), 0);
    for (Value* n : {&nested1, &nested2}) {
        make(*n, {1});
        Value inner;
        make(inner, {2, 3});
        RValue_Assign(RValue_ArrayElementForWrite(&n->v, 1), &inner.v);
    }
    EXPECT_EQ(RValueArray_Compare(nested1.v.arr, nested2.v.arr), 0);
    EXPECT_EQ(RValueArray_Compare(nested1.v.arr, nested1.v.arr), 0) << "an identical pair needs no recursion";
    RValue_SetString(&text.v, "2");
    RValue_Assign(RValue_ArrayElementForWrite(&nested2.v, 1), &text.v);
    EXPECT_NE(RValueArray_Compare(nested1.v.arr, nested2.v.arr), 0);
}

TEST_F(VariableTest, IteratorWalksSelectors) {
    int32_t parent = DefineObject("o_parent");
    int32_t child = DefineObject("o_child", 0, parent);
    int32_t other = DefineObject("o_other");
    CInstance* p = NewInstance(100001, parent);
    CInstance* c = NewInstance(100002, child);
    CInstance* o = NewInstance(100003, other);
    CInstance* off = NewInstance(100004, child);
    off->Deactivate();
    auto collect = [](int32_t selector, bool withDeactivated, CInstance* self = nullptr, CInstance* oth = nullptr) {
        std::vector<int32_t> ids;
        InstanceIterator it;
        for (it.Init(selector, self, oth, withDeactivated); it.Current(); it.Next())
            ids.push_back(it.Current()->m_objectKind == OBJECT_KIND_INSTANCE ? it.Current()->id : -5);
        return ids;
    };
    // Raw candidates: callers skip instances that are not live themselves. The deactivated
    // instance stays in the object's lists until the change is applied.
    EXPECT_EQ(collect(parent, false), (std::vector<int32_t>{100001, 100002, 100004})) << "descendants included";
    EXPECT_EQ(collect(child, false), (std::vector<int32_t>{100002, 100004}));
    EXPECT_EQ(collect(100004, false), (std::vector<int32_t>{100004}));
    EXPECT_EQ(collect(-1, false, o, p), (std::vector<int32_t>{100003}));
    EXPECT_EQ(collect(-2, false, o, p), (std::vector<int32_t>{100001}));
    EXPECT_EQ(collect(-5, false), (std::vector<int32_t>{-5}));
    EXPECT_EQ(collect(-4, false), (std::vector<int32_t>{}));
    EXPECT_EQ(collect(77, false), (std::vector<int32_t>{})) << "no such object";

    // An instance changed into a descendant this step is found through the changed list.
    o->ChangeObject(child);
    EXPECT_EQ(collect(parent, false), (std::vector<int32_t>{100001, 100002, 100004, 100003}));
    (void)c;
}

TEST_F(VariableTest, AccessBySelectorAndTarget) {
    int32_t object = DefineObject("o_thing");
    CInstance* a = NewInstance(100001, object, 11, 0);
    int32_t hp = Variable_SlotForName("hp");
    Real five(5);
    EXPECT_TRUE(Variable_SetOnId(100001, hp, ARRAY_INDEX_NONE, &five.v));
    EXPECT_EQ(Read(100001, hp), "5");
    EXPECT_EQ(Read(object, hp), "5");
    EXPECT_EQ(Read(100001, 0), "11") << "x through its getter";
    Real twenty(20);
    EXPECT_TRUE(Variable_SetOnId(object, 0, ARRAY_INDEX_NONE, &twenty.v));
    EXPECT_EQ(a->x, 20.0f) << "the built-in setter ran";
    EXPECT_EQ(ErrorFrom([&] { Variable_SetOnId(100001, 1, ARRAY_INDEX_NONE, &twenty.v); }),
              "unable to set built in variable instance_count\n");

    // A struct gets a plain member for a built-in instance slot.
    Value st;
    RValue_NewPlainStruct(&st.v);
    EXPECT_TRUE(Variable_SetOnTarget(&st.v, 0, ARRAY_INDEX_NONE, &twenty.v));
    EXPECT_EQ(st.v.obj->FindOwnMember(0)->real, 20.0);

    // noone reads undefined and writes nothing, without reports.
    EXPECT_EQ(Read(-4, hp), "undefined");
    EXPECT_FALSE(Variable_SetOnId(-4, hp, ARRAY_INDEX_NONE, &five.v));

    // A destroyed instance: by id the read succeeds and leaves out alone; by object value it reads.
    a->instanceFlags |= INSTANCE_DESTROYED;
    Real out(-1);
    EXPECT_TRUE(Variable_GetOnId(100001, hp, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out.v.real, -1.0);
    Value target;
    RValue_InitObject(&target.v, a);
    EXPECT_TRUE(Variable_GetOnTargetChecked(&target.v, hp, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out.v.real, 5.0);
    a->instanceFlags &= ~INSTANCE_DESTROYED;

    // Failures report.
    EXPECT_EQ(Read(55, hp), "Unable to find any instance for object index '55' name '<undefined>'");
    int32_t missing = Variable_SlotForName("missing");
    EXPECT_EQ(Read(100001, missing), "Variable Get 100001 (" + std::to_string(missing) + ", -2147483648)");
    EXPECT_EQ(ErrorFrom([&] { Variable_SetOnId(100999, hp, ARRAY_INDEX_NONE, &five.v); }),
              "Unable to find any instance for object index '100999'");
    a->Deactivate();
    EXPECT_EQ(ErrorFrom([&] { Variable_SetOnId(object, hp, ARRAY_INDEX_NONE, &five.v); }), "<no error>")
        << "an instance in the activation set is met: no report";
    Instance_PendingActivationSet().clear();
    EXPECT_EQ(ErrorFrom([&] { Variable_SetOnId(object, hp, ARRAY_INDEX_NONE, &five.v); }),
              "Unable to find any instance for object index '0' name 'o_thing'");
    EXPECT_EQ(ErrorFrom([&] { Variable_SetOnId(77, hp, ARRAY_INDEX_NONE, &five.v); }),
              "Unable to find any instance for object index '77' name '(null)'");
    EXPECT_EQ(ErrorFrom([&] { Instance_FindByIdOrObject(77); }),
              "Unable to find any instance for object index '77' name '(null)'");
    EXPECT_EQ(Instance_FindByIdOrObject(100001), a) << "by id whatever its flags";
}

TEST_F(VariableTest, PlainMemberWritesSkipTheActivationSet) {
    int32_t object = DefineObject("o_member");
    CInstance* a = NewInstance(100001, object);
    a->Deactivate(); // only in the pending set now
    int32_t hp = Variable_SlotForName("hp");
    Real one(1);
    EXPECT_TRUE(Variable_SetMemberOnSelector(object, hp, ARRAY_INDEX_NONE, &one.v));
    EXPECT_EQ(a->FindOwnMember(hp), nullptr);
    a->Activate();
    EXPECT_TRUE(Variable_SetMemberOnSelector(object, 0, ARRAY_INDEX_NONE, &one.v));
    EXPECT_EQ(a->FindOwnMember(0)->real, 1.0) << "a plain member, not the built-in";
    EXPECT_EQ(a->x, 0.0f);
}

TEST_F(VariableTest, GlobalsAndOwnerNames) {
    int32_t score = Variable_SlotForName("score");
    Real ten(10);
    Global_SetVariable(score, ARRAY_INDEX_NONE, &ten.v);
    EXPECT_EQ(GlobalObject->FindOwnMember(score)->flags, MEMBER_ATTRIBUTES_DATA);
    Value out;
    EXPECT_TRUE(Global_GetVariable(score, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out.v.real, 10.0);
    EXPECT_EQ(Read(-5, score), "10");

    int32_t object = DefineObject("o_named");
    CInstance* a = NewInstance(100001, object);
    EXPECT_STREQ(Variable_OwnerNameForMessage(a, nullptr, -1, score), "o_named");
    EXPECT_STREQ(Variable_OwnerNameForMessage(a, nullptr, -6, score), "o_named");
    EXPECT_EQ(std::string(Variable_OwnerNameForMessage(a, nullptr, -6, 2)),
              Variable_OwnerNameForMessage(a, nullptr, -5, 2))
        << "a global built-in is read from the global object";
    Value st;
    RValue_NewStruct(&st.v);
    VXObjectBase_SetClassName(st.v.obj, "kwl_Script_thing");
    EXPECT_STREQ(Variable_OwnerNameForMessage(reinterpret_cast<CInstance*>(st.v.obj), nullptr, -1, score), "thing");
    InstanceNotFound = false;
    EXPECT_STREQ(Variable_OwnerNameForMessage(nullptr, nullptr, -1, score), "<unknown_object>");
    EXPECT_TRUE(InstanceNotFound);
}

TEST_F(VariableTest, AllMeansTheLiveInstancesOfTheRoom) {
    int32_t hp = Variable_SlotForName("hp");
    Real one(1);
    EXPECT_FALSE(Variable_SetOnId(-3, hp, ARRAY_INDEX_NONE, &one.v)) << "no room";
    CRoom room;
    std::vector<CInstance*> made;
    for (int32_t id : {100010, 100011, 100012}) made.push_back(new CInstance(0, 0, id, -1, false));
    for (CInstance* i : made) room.active.Append(i);
    g_CurrentRoom = &room;
    made[0]->instanceFlags |= INSTANCE_DEACTIVATED;
    std::vector<int32_t> ids;
    InstanceIterator it;
    for (it.Init(-3, nullptr, nullptr, false); it.Current(); it.Next()) ids.push_back(it.Current()->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{100010, 100011, 100012})) << "raw: the caller skips the deactivated";
    EXPECT_TRUE(Variable_SetOnId(-3, hp, ARRAY_INDEX_NONE, &one.v));
    EXPECT_EQ(made[0]->FindOwnMember(hp), nullptr);
    EXPECT_EQ(made[2]->FindOwnMember(hp)->real, 1.0);
    EXPECT_EQ(Read(-3, 0), "0") << "x of the first live instance";
    for (CInstance* s : made) s->instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_EQ(ErrorFrom([&] { Variable_SetOnId(-3, hp, ARRAY_INDEX_NONE, &one.v); }),
              "Unable to find any instance for object index '-3'");
    g_CurrentRoom = nullptr;
    room.active.Clear();
    for (CInstance* s : made) delete s;
}
