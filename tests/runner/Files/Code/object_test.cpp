// The object model: property rules, accessor pairs, the "Arguments" object, method calls,
// struct text, and the object language's internal built-ins (typeof, instanceof, new,
// literals) and exception hooks.
#include <json-c/json.h>

#include <string>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Convert.h"
#include "runner/Files/Code/ObjectFixture.h"
#include "runner/Files/Code/ValueMakers.h"

namespace {

using namespace makers;

// Two fresh member names that a new struct's map (8 cells, cell = (slot + 1) & 7) keeps in
// this order, so texts in member-map order are known.
std::pair<std::string, std::string> NamesInMapOrder(const char* a, const char* b) {
    static int serial = 0;
    for (;;) {
        std::string first = std::string(a) + "_" + std::to_string(serial);
        std::string second = std::string(b) + "_" + std::to_string(serial++);
        int32_t s1 = Variable_SlotForName(first.c_str());
        int32_t s2 = Variable_SlotForName(second.c_str());
        if (((s1 + 1) & 7) < ((s2 + 1) & 7)) return {first, second};
    }
}

std::string StructText(VXObjectBase* object) {
    Value out;
    Struct_ToString(out.v, reinterpret_cast<CInstance*>(object), nullptr, 0, nullptr);
    return Text(&out.v);
}

// --- Struct text ---------------------------------------------------------------------------

TEST_F(ObjectTest, StructTextListsOwnMembersInMapOrderWithQuotedStrings) {
    auto [a, b] = NamesInMapOrder("a", "b");
    Struct s;
    (*s)->AddNamedReal(a.c_str(), 1, MEMBER_ATTRIBUTES_DATA);
    (*s)->AddNamedString(b.c_str(), "x", MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(StructText(*s), "{ " + a + " : 1, " + b + " : \"x\" }");

    Struct empty;
    EXPECT_EQ(StructText(*empty), "{  }");

    // The value printer reaches the same text through the root prototype's "toString".
    char* printed = RValue_PrintToNewText(&s.v);
    EXPECT_EQ(std::string(printed), "{ " + a + " : 1, " + b + " : \"x\" }");
    MemoryManager_Free(printed);
}

TEST_F(ObjectTest, StructTextOfNestingRecursionUndefinedAndHiddenMembers) {
    Struct outer, inner;
    (*inner)->AddNamedString("word", "w", MEMBER_ATTRIBUTES_DATA);
    (*outer)->AddNamedObject("inner", *inner, MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(StructText(*outer), "{ inner : { word : \"w\" } }");

    Struct self;
    (*self)->AddNamedObject("me", *self, MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(StructText(*self), "{ me : \"Warning: recursive struct found\" }");

    Struct quiet;
    RValue undefined;
    Undefined(&undefined);
    (*quiet)->AddNamedValue("u", &undefined, MEMBER_ATTRIBUTES_DATA);
    (*quiet)->AddNamedReal("@@hidden@@", 5, MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(StructText(*quiet), "{ u : undefined }");
}

TEST_F(ObjectTest, StructJsonTakesOwnMembersAndForNonPlainObjectsTheirPrototypes) {
    auto [a, b] = NamesInMapOrder("ja", "jb");
    Struct s, proto;
    (*s)->AddNamedString(a.c_str(), "x", MEMBER_ATTRIBUTES_DATA);
    (*s)->AddNamedReal(b.c_str(), 2, MEMBER_ATTRIBUTES_DATA);
    (*proto)->AddNamedReal("inherited", 3, MEMBER_ATTRIBUTES_DATA);
    (*s)->m_prototype = *proto;
    (*proto)->m_prototype = nullptr; // no root "toString" at the end of the chain
    json_object* json = Struct_ToJson(*s);
    EXPECT_EQ(std::string(json_object_to_json_string_ext(json, 0)), "{\"" + a + "\":\"x\",\"" + b + "\":2.0}")
        << "a plain struct: own members only";
    json_object_put(json);

    VXObjectBase* special = VXObjectBase_Create(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    special->AddNamedReal("inherited", 1, MEMBER_ATTRIBUTES_DATA);
    special->m_prototype = *s;
    json = Struct_ToJson(special);
    EXPECT_EQ(json_object_object_length(json), 3);
    json_object* member = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json, "inherited", &member));
    EXPECT_EQ(json_object_get_double(member), 1) << "own members hide the prototypes'";
    ASSERT_TRUE(json_object_object_get_ex(json, a.c_str(), &member));
    EXPECT_STREQ(json_object_get_string(member), "x");
    EXPECT_FALSE(json_object_object_get_ex(json, "missing", nullptr));
    json_object_put(json);
}

// --- Property rules ------------------------------------------------------------------------

TEST_F(ObjectTest, DefiningOverAFrozenPropertyIsRefusedUnlessNothingChanges) {
    Struct s;
    RValue desc;
    Real(&desc, 1);
    desc.flags = 0; // neither configurable nor writable
    ASSERT_EQ(DefaultDefineOwnProperty(*s, "frozen", &desc, false), 1);

    RValue other;
    Real(&other, 2);
    other.flags = 0;
    EXPECT_EQ(DefaultDefineOwnProperty(*s, "frozen", &other, false), 0);
    EXPECT_EQ(DefaultDefineOwnProperty(*s, "frozen", &other, true), 2);
    EXPECT_EQ(DefaultDefineOwnProperty(*s, "frozen", &desc, false), 1);
    other.flags = MEMBER_CONFIGURABLE;
    EXPECT_EQ(DefaultDefineOwnProperty(*s, "frozen", &other, false), 0) << "cannot become configurable";
    EXPECT_EQ(VXObjectBase_FindNamedMember(*s, "frozen")->real, 1);
    EXPECT_FALSE(VXObjectBase_CanPut(*s, "frozen"));

    // Two equal bools are never the same value, so a frozen bool cannot be redefined at all.
    RValue flag;
    Bool(&flag, true);
    flag.flags = 0;
    ASSERT_EQ(DefaultDefineOwnProperty(*s, "flag", &flag, false), 1);
    EXPECT_FALSE(Property_SameValue(&flag, &flag));
    EXPECT_EQ(DefaultDefineOwnProperty(*s, "flag", &flag, false), 0);
}

TEST_F(ObjectTest, SameValueTable) {
    struct {
        Maker a, b;
        bool same;
    } cases[] = {
        {[](RValue* v) { Real(v, 3); }, [](RValue* v) { Real(v, 3); }, true},
        {[](RValue* v) { Real(v, kNaN); }, [](RValue* v) { Real(v, kNaN); }, false},
        {[](RValue* v) { Real(v, 3); }, [](RValue* v) { Int32(v, 3); }, false},
        {[](RValue* v) { String(v, "ab"); }, [](RValue* v) { String(v, "ab"); }, true},
        {[](RValue* v) { String(v, "ab"); }, [](RValue* v) { String(v, "ac"); }, false},
        {[](RValue* v) { Undefined(v); }, [](RValue* v) { Undefined(v); }, true},
        {[](RValue* v) { Null(v); }, [](RValue* v) { Null(v); }, true},
    };
    for (const auto& c : cases) {
        Value a, b;
        c.a(&a.v);
        c.b(&b.v);
        EXPECT_EQ(Property_SameValue(&a.v, &b.v), c.same);
    }
}

TEST_F(ObjectTest, DeletingMembers) {
    Struct s;
    (*s)->AddNamedReal("loose", 1, MEMBER_ATTRIBUTES_DATA);
    (*s)->AddNamedReal("fixed", 2, MEMBER_WRITABLE);
    RValue out;
    DefaultDeleteProperty(*s, &out, "loose", true);
    EXPECT_EQ(RValue_Kind(&out), VALUE_BOOL);
    EXPECT_EQ(out.real, 1);
    EXPECT_FALSE(VXObjectBase_HasProperty(*s, "loose"));

    DefaultDeleteProperty(*s, &out, "fixed", false);
    EXPECT_EQ(out.real, 0);
    EXPECT_EQ(ErrorFrom([&] { DefaultDeleteProperty(*s, &out, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_TRUE(VXObjectBase_HasProperty(*s, "fixed"));
}

int g_SetterCalls = 0;
double g_SetterValue = 0;
void Getter42(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&result, 42); }
void RecordingSetter(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ++g_SetterCalls;
    if (argc > 0) g_SetterValue = args[0].real;
}

TEST_F(ObjectTest, AccessorPairsRunTheirGetterAndSetter) {
    Value getter, setter, pair;
    RValue_AssignObject(&getter.v, NativeFunctionObject_Create(Getter42, 0, false));
    RValue_AssignObject(&setter.v, NativeFunctionObject_Create(RecordingSetter, 1, false));
    RValue args[2] = {setter.v, getter.v};
    Call("@@NewProperty@@", &pair.v, 2, args);
    ASSERT_TRUE(IsAccessorPair(&pair.v));

    // A prototype holds the pair; a put on the struct goes through the setter.
    Struct proto, s;
    RValue desc = pair.v;
    desc.flags = MEMBER_ATTRIBUTES_DATA;
    ASSERT_EQ(DefaultDefineOwnProperty(*proto, "prop", &desc, false), 1);
    (*s)->m_prototype = *proto;
    g_SetterCalls = 0;
    RValue value;
    Real(&value, 9);
    VXObjectBase_Put(*s, &value, "prop", true);
    EXPECT_EQ(g_SetterCalls, 1);
    EXPECT_EQ(g_SetterValue, 9);
    EXPECT_EQ(VXObjectBase_FindNamedMember(*s, "prop"), nullptr) << "nothing stored on the struct itself";

    Value read;
    F_JS_GetPropertyValue(*s, &read.v, "prop");
    EXPECT_EQ(read.v.real, 42);

    // A pair without setter refuses puts; with the throw flag that is an error.
    Value getterOnly;
    RValue onlyArgs[2];
    Undefined(&onlyArgs[0]);
    onlyArgs[1] = getter.v;
    Call("@@NewProperty@@", &getterOnly.v, 2, onlyArgs);
    Struct ro;
    desc = getterOnly.v;
    desc.flags = MEMBER_ATTRIBUTES_DATA;
    DefaultDefineOwnProperty(*ro, "prop", &desc, false);
    EXPECT_FALSE(VXObjectBase_CanPut(*ro, "prop"));
    EXPECT_EQ(ErrorFrom([&] { VXObjectBase_Put(*ro, &value, "prop", true); }), "NoMessage");
}

TEST_F(ObjectTest, ArgumentsObjectAnswersIndexesFromItsElements) {
    Value method;
    RValue_AssignObject(&method.v, NativeFunctionObject_Create(Getter42, 3, false));
    RValue args[2];
    Real(&args[0], 10);
    String(&args[1], "second");
    Value arguments;
    Arguments_Create(&arguments.v, static_cast<CScriptRef*>(method.v.obj), 2, args, false);
    RValue_Release(&args[1]);
    VXObjectBase* object = arguments.v.obj;
    EXPECT_STREQ(object->m_className, "Arguments");

    RValue out;
    VXObjectBase_GetProperty(object, &out, "0");
    EXPECT_EQ(out.real, 10);
    VXObjectBase_GetProperty(object, &out, "1");
    EXPECT_EQ(Text(&out), "second");
    VXObjectBase_GetProperty(object, &out, "2");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNSET) << "capacity 3 from the callee's length, but no third argument";
    VXObjectBase_GetProperty(object, &out, "length");
    EXPECT_EQ(out.real, 2);
    EXPECT_EQ(out.flags, 6u);
    VXObjectBase_GetProperty(object, &out, "callee");
    EXPECT_EQ(out.obj, method.v.obj);

    DefaultDeleteProperty(object, &out, "5", false);
    EXPECT_EQ(out.real, 0);
    DefaultDeleteProperty(object, &out, "1", false);
    EXPECT_EQ(out.real, 1);
    VXObjectBase_GetProperty(object, &out, "1");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
}

// --- Calling methods -----------------------------------------------------------------------

CInstance* g_SeenSelf = nullptr;
CInstance* g_SeenOther = nullptr;
RValue& Recorder(CInstance* self, CInstance* other, RValue& result, int argc, RValue**) {
    g_SeenSelf = self;
    g_SeenOther = other;
    RValue_AssignReal(&result, argc);
    return result;
}

TEST_F(ObjectTest, MethodCallsUseTheBoundSelfWithTheCallerAsOther) {
    Struct plain, bound, caller, callerOther;
    Value result;
    EXPECT_EQ(Method_Call(nullptr, nullptr, &result.v, &plain.v, 0, nullptr), 1);

    auto* self = reinterpret_cast<CInstance*>(*caller);
    auto* other = reinterpret_cast<CInstance*>(*callerOther);
    Value unboundMethod, boundMethod;
    RValue_SetMethod(&unboundMethod.v, Recorder, nullptr);
    RValue_SetMethod(&boundMethod.v, Recorder, *bound);

    EXPECT_EQ(Method_Call(self, other, &result.v, &unboundMethod.v, 0, nullptr), 0);
    EXPECT_EQ(g_SeenSelf, self);
    EXPECT_EQ(g_SeenOther, other);

    RValue arg;
    Real(&arg, 1);
    EXPECT_EQ(Method_Call(self, other, &result.v, &boundMethod.v, 1, &arg), 0);
    EXPECT_EQ(g_SeenSelf, reinterpret_cast<CInstance*>(*bound));
    EXPECT_EQ(g_SeenOther, self);
    EXPECT_EQ(result.v.real, 1);

    Method_CallWithSelf(self, &result.v, &unboundMethod.v, 0, nullptr);
    EXPECT_EQ(g_SeenSelf, self);
    EXPECT_EQ(g_SeenOther, self);
}

TEST_F(ObjectTest, ClassNameIsSetOnce) {
    Struct s;
    VXObjectBase_SetClassName(*s, "First");
    VXObjectBase_SetClassName(*s, "Second");
    VXObjectBase_SetClassName(nullptr, "Ignored");
    EXPECT_STREQ((*s)->m_className, "First");
    EXPECT_EQ(LocalsObject_Create(0), nullptr);
    VXObjectBase* locals = LocalsObject_Create(4);
    EXPECT_STREQ(locals->m_className, "Locals");
    EXPECT_EQ(locals->m_capacityHint, 4);
}

// --- typeof, instanceof --------------------------------------------------------------------

TEST_F(ObjectTest, TypeOfTable) {
    Value method;
    RValue_SetMethod(&method.v, Recorder, nullptr);
    Struct s;
    struct {
        const RValue* value;
        Maker make;
        const char* type;
    } cases[] = {
        {nullptr, [](RValue* v) { Real(v, 1.5); }, "number"},
        {nullptr, [](RValue* v) { Int32(v, 1); }, "number"},
        {nullptr, [](RValue* v) { Int64(v, 1); }, "number"},
        {nullptr, [](RValue* v) { Ref(v, 1, 2); }, "number"},
        {nullptr, [](RValue* v) { String(v, "s"); }, "string"},
        {nullptr, [](RValue* v) { Undefined(v); }, "undefined"},
        {nullptr, [](RValue* v) { Unset(v); }, "undefined"},
        {nullptr, [](RValue* v) { Bool(v, true); }, "boolean"},
        {nullptr, [](RValue* v) { Null(v); }, "object"},
        {nullptr, [](RValue* v) { Array(v, 2); }, "[[unknown]]"},
        {nullptr, [](RValue* v) { Ptr(v, nullptr); }, "[[unknown]]"},
        {nullptr, [](RValue* v) { Object(v); }, "object"},
        {&method.v, nullptr, "function"},
        {&s.v, nullptr, "object"},
    };
    for (const auto& c : cases) {
        Value v, out;
        if (c.make) c.make(&v.v);
        else RValue_Copy(&v.v, c.value);
        Call("@@typeof@@", &out.v, 1, &v.v);
        EXPECT_EQ(Text(&out.v), c.type);
    }
}

TEST_F(ObjectTest, InstanceOfLooksForTheConstructorsPrototypeInTheChain) {
    Value constructor;
    RValue_AssignObject(&constructor.v, NativeFunctionObject_Create(Getter42, 0, true));
    Struct prototype, instance, stranger;
    constructor.v.obj->AddSlotObject(0, *prototype, MEMBER_ATTRIBUTES_DATA);
    (*instance)->m_prototype = *prototype;

    auto ask = [&](const RValue* lhs) {
        Value out;
        RValue args[2] = {constructor.v, *lhs};
        Call("@@instanceof@@", &out.v, 2, args);
        return out.v.real != 0;
    };
    EXPECT_TRUE(ask(&instance.v));
    EXPECT_FALSE(ask(&stranger.v));
    EXPECT_FALSE(ask(&prototype.v)) << "the chain starts at the value's prototype";
    RValue number;
    Real(&number, 3);
    EXPECT_FALSE(ask(&number));

    Value bare, out;
    RValue_AssignObject(&bare.v, NativeFunctionObject_Create(Getter42, 0, false));
    RValue args[2] = {bare.v, instance.v};
    EXPECT_EQ(ErrorFrom([&] { Call("@@instanceof@@", &out.v, 2, args); }), "Left-hand side of instanceof is not an object");
    args[0] = instance.v;
    EXPECT_EQ(ErrorFrom([&] { Call("@@instanceof@@", &out.v, 2, args); }),
              "Trying to find instances of something which isn't a function (2)");
    Real(&args[0], 1);
    EXPECT_EQ(ErrorFrom([&] { Call("@@instanceof@@", &out.v, 2, args); }),
              "Trying to look for instances of something which isn't an object");
    // A missing operand is a ReferenceError; without a handler it is reported by its message.
    args[0] = constructor.v;
    Unset(&args[1]);
    EXPECT_EQ(ErrorFrom([&] { Call("@@instanceof@@", &out.v, 2, args); }),
              "Unable to find a handler for exception lhs of instanceof does not exist\n\n")
        << "the error's empty callstack makes the two-line form";
}

// --- new -----------------------------------------------------------------------------------

int32_t g_PendingInside = -1;
int32_t g_NestedPendingAfter = -1;
VXObjectBase* g_Statics = nullptr;
Value* g_InnerConstructor = nullptr;
RValue& Constructor(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    Constructor_Enter(reinterpret_cast<VXObjectBase*>(self), g_Statics);
    g_PendingInside = PendingNewCount;
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    if (argc > 0) object->AddNamedValue("given", args[0], MEMBER_ATTRIBUTES_DATA);
    if (g_InnerConstructor) {
        Value inner;
        RValue newArgs[1] = {g_InnerConstructor->v};
        int32_t id = -1;
        Function_Find("@@NewKWLObject@@", &id);
        Value* saved = g_InnerConstructor;
        g_InnerConstructor = nullptr;
        g_BuiltinFunctions[id].implementation(inner.v, self, self, 1, newArgs);
        g_InnerConstructor = saved;
        g_NestedPendingAfter = PendingNewCount;
    }
    return result;
}

TEST_F(ObjectTest, NewRunsTheConstructorWithOnePendingNewAndRestoresTheCount) {
    Value method;
    RValue_SetMethod(&method.v, Constructor, nullptr);
    auto* m = static_cast<CScriptRef*>(method.v.obj);
    m->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    g_Statics = StaticStruct_Create();
    m->m_staticStruct = g_Statics;

    PendingNewCount = 5;
    g_InnerConstructor = &method; // the constructor runs one nested `new` of itself
    Value made;
    RValue args[2];
    args[0] = method.v;
    Real(&args[1], 7);
    Call("@@NewKWLObject@@", &made.v, 2, args);
    g_InnerConstructor = nullptr;
    EXPECT_EQ(g_PendingInside, 0);
    EXPECT_EQ(g_NestedPendingAfter, 0) << "the nested new puts back the outer constructor's count";
    EXPECT_EQ(PendingNewCount, 5);
    ASSERT_EQ(RValue_Kind(&made.v), VALUE_OBJECT);
    EXPECT_EQ(made.v.obj->m_prototype, g_Statics);
    EXPECT_EQ(VXObjectBase_FindNamedMember(made.v.obj, "given")->real, 7);

    // Called without `new`, the constructor reports and still sets the prototype.
    PendingNewCount = 0;
    Struct direct;
    EXPECT_EQ(ErrorFrom([&] { Constructor(reinterpret_cast<CInstance*>(*direct), nullptr, made.v, 0, nullptr); }),
              "calling a constructor directly - constructors should only be called using new\n");
    EXPECT_EQ((*direct)->m_prototype, g_Statics);
}

TEST_F(ObjectTest, NewOfAMethodThatIsNoConstructor) {
    Value method, made;
    RValue_SetMethod(&method.v, Constructor, nullptr);
    g_Statics = nullptr;
    RValue args[1] = {method.v};
    EXPECT_EQ(ErrorFrom([&] { Call("@@NewKWLObject@@", &made.v, 1, args); }),
              "target function for 'new' must be a constructor");
    ErrorSuppressed = true;
    g_PendingInside = -1;
    Call("@@NewKWLObject@@", &made.v, 1, args);
    EXPECT_EQ(g_PendingInside, 0) << "with errors suppressed it constructs anyway";
    ErrorSuppressed = false;

    Struct s;
    args[0] = s.v;
    EXPECT_EQ(ErrorFrom([&] { Call("@@NewKWLObject@@", &made.v, 1, args); }),
              "Trying to construct something that isn't a function");
    EXPECT_EQ(ErrorFrom([&] { Call("@@new@@", &made.v, 1, args); }), "Trying to construct something that isn't a function");
    args[0] = method.v;
    EXPECT_EQ(ErrorFrom([&] { Call("@@new@@", &made.v, 1, args); }),
              "Trying to construct something that does not have a constructor");
    Real(&args[0], 3);
    EXPECT_EQ(ErrorFrom([&] { Call("@@new@@", &made.v, 1, args); }), "Trying to construct something which isn't an object");

    Value native;
    RValue_AssignObject(&native.v, NativeFunctionObject_Create(Getter42, 0, true));
    args[0] = native.v;
    Call("@@new@@", &made.v, 1, args);
    ASSERT_EQ(RValue_Kind(&made.v), VALUE_OBJECT);
    EXPECT_STREQ(made.v.obj->m_className, "struct");
}

// --- Literals and simple values ------------------------------------------------------------

TEST_F(ObjectTest, ArrayAndStructLiterals) {
    Value empty;
    Call("@@NewKWLArray@@", &empty.v, 0, nullptr);
    ASSERT_EQ(RValue_Kind(&empty.v), VALUE_ARRAY);
    EXPECT_EQ(empty.v.arr->length, 0);

    RValue values[3];
    Real(&values[0], 1);
    String(&values[1], "two");
    Real(&values[2], 3);
    Value array;
    Call("@@NewKWLArray@@", &array.v, 3, values);
    ASSERT_EQ(array.v.arr->length, 3);
    EXPECT_EQ(Text(&array.v.arr->items[1]), "two");
    EXPECT_EQ(array.v.arr->items[2].real, 3);

    Value compiled;
    RValue_NewArrayFromValues(&compiled.v, GlobalObject, 2, &values[0], &values[1]);
    ASSERT_EQ(compiled.v.arr->length, 2);
    EXPECT_EQ(Text(&compiled.v.arr->items[1]), "two");

    RValue pairs[4];
    String(&pairs[0], "first");
    Real(&pairs[1], 10);
    String(&pairs[2], "second");
    pairs[3] = values[1];
    Value object;
    Call("@@NewObject@@", &object.v, 4, pairs);
    EXPECT_EQ(VXObjectBase_FindNamedMember(object.v.obj, "first")->real, 10);
    RValue* second = VXObjectBase_FindNamedMember(object.v.obj, "second");
    EXPECT_EQ(Text(second), "two");
    EXPECT_EQ(second->flags, 7u);
    RValue_Release(&pairs[0]);
    RValue_Release(&pairs[2]);
    RValue_Release(&values[1]);

    Struct self, other;
    Value out;
    Call("@@This@@", &out.v, 0, nullptr, reinterpret_cast<CInstance*>(*self), reinterpret_cast<CInstance*>(*other));
    EXPECT_EQ(out.v.obj, *self);
    Call("@@Other@@", &out.v, 0, nullptr, reinterpret_cast<CInstance*>(*self), reinterpret_cast<CInstance*>(*other));
    EXPECT_EQ(out.v.obj, *other);
    Call("@@Global@@", &out.v, 0, nullptr);
    EXPECT_EQ(out.v.obj, GlobalObject);
    Call("@@Null@@", &out.v, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_NULL);
    Call("@@NullObject@@", &out.v, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_OBJECT);
    EXPECT_EQ(out.v.obj, nullptr);
}

TEST_F(ObjectTest, TestHarnessHooksFailWithTheirText) {
    Value out;
    RValue text;
    String(&text, "100% wrong");
    for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"})
        EXPECT_EQ(ErrorFrom([&] { Call(name, &out.v, 1, &text); }), "100% wrong") << name;
    RValue_Release(&text);
}

// --- Exceptions ----------------------------------------------------------------------------

TEST_F(ObjectTest, ThrowWithoutHandlerReportsTheValuesText) {
    Value out;
    RValue thrown;
    String(&thrown, "boom");
    EXPECT_EQ(ErrorFrom([&] { Call("@@throw@@", &out.v, 1, &thrown); }), "Unable to find a handler for exception boom\n");
    RValue_Release(&thrown);
    EXPECT_FALSE(VMExceptionPending);

    Struct s;
    (*s)->AddNamedString("callstack", "at line 3", MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(ErrorFrom([&] { Call("@@throw@@", &out.v, 1, &s.v); }),
              "Unable to find a handler for exception { callstack : \"at line 3\" }\nat line 3\n")
        << "a struct prints through its toString";

    // The runtime's own exception struct is thrown on unchanged.
    Value exception;
    VXKWLException_Create(&exception.v, "original", "long", "script", 1, nullptr, 0);
    EXPECT_EQ(ErrorFrom([&] { Call("@@throw@@", &out.v, 1, &exception.v); }), "original");
}

TEST_F(ObjectTest, ReferenceErrorObject) {
    Value error;
    ReferenceError_Create(&error.v, "missing");
    VXObjectBase* object = error.v.obj;
    EXPECT_STREQ(object->m_className, "Error");
    EXPECT_EQ(object->m_prototype, nullptr);
    EXPECT_EQ(Text(VXObjectBase_FindNamedMember(object, "message")), "missing");
    EXPECT_EQ(Text(VXObjectBase_FindNamedMember(object, "name")), "ReferenceError");
    EXPECT_EQ(VXObjectBase_FindNamedMember(object, "callstack")->flags, 0u);
    RValue* hidden = object->FindOwnMember(0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(VXObjectBase_FindNamedMember(hidden->obj, "constructor")->obj, object);
    EXPECT_EQ(hidden->obj->m_prototype, RootStructPrototype);
}

TEST_F(ObjectTest, UnhandledExceptionHandlerInstallsAndReturnsThePrevious) {
    Value handler, out;
    RValue_SetMethod(&handler.v, Recorder, nullptr);
    Call("exception_unhandled_handler", &out.v, 1, &handler.v);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNDEFINED);
    EXPECT_EQ(UnhandledExceptionHandler.obj, handler.v.obj);
    EXPECT_TRUE(KeepAliveContainer->m_set->Contains(handler.v.obj));

    RValue undefined;
    Undefined(&undefined);
    Call("exception_unhandled_handler", &out.v, 1, &undefined);
    EXPECT_EQ(out.v.obj, handler.v.obj) << "the previous handler comes back";
    EXPECT_EQ(RValue_Kind(&UnhandledExceptionHandler), VALUE_UNDEFINED);
    EXPECT_FALSE(KeepAliveContainer->m_set->Contains(handler.v.obj));

    // A built-in id becomes a method of that built-in.
    int32_t typeofId = -1;
    Function_Find("@@typeof@@", &typeofId);
    RValue id;
    Real(&id, typeofId);
    Call("exception_unhandled_handler", &out.v, 1, &id);
    EXPECT_TRUE(JS_IsCallable(&UnhandledExceptionHandler));

    for (double bad : {99999.0, 500000.0, -1.0}) {
        Real(&id, bad);
        EXPECT_EQ(ErrorFrom([&] { Call("exception_unhandled_handler", &out.v, 1, &id); }),
                  "attempting to call invalid function with script index " + std::to_string(static_cast<int>(bad)));
    }
    Struct s;
    EXPECT_EQ(ErrorFrom([&] { Call("exception_unhandled_handler", &out.v, 1, &s.v); }), "argument needs to be callable");
}

} // namespace
