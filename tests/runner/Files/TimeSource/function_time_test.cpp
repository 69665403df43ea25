// The "Time.." built-ins as scripts call them: registration order, argument reading, the
// reference results, undefined for "none", and the argument-count errors.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Time.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/Files/TimeSource/TimeSourceFixture.h"

namespace {

using namespace tstest;
using namespace makers;

constexpr int32_t kTimeSourceTag = 0x8000005;

class TimeBuiltinTest : public TimeSourceTest {
protected:
    Value result;

    // Calls the built-in by name as compiled code does; the result stays in `result`.
    RValue& Call(const char* name, std::initializer_list<RValue*> args) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        std::vector<RValue*> pointers(args);
        Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(pointers.size()), index,
                            pointers.data());
        return result.v;
    }
    static std::string Text(const RValue& v) {
        char* text = RValue_PrintToNewText(&v);
        std::string s = text ? text : "";
        MemoryManager_Free(text);
        return s;
    }
    static bool IsUndefined(const RValue& v) { return RValue_Kind(&v) == VALUE_UNDEFINED; }
};

TEST_F(TimeBuiltinTest, TheGroupRegistersItsTwentyOneBuiltInsInOrder) {
    const char* names[] = {"time_source_create", "time_source_destroy", "time_source_start", "time_source_stop",
                           "time_source_pause", "time_source_resume", "time_source_reset",
                           "time_source_reconfigure", "time_source_get_period", "time_source_get_reps_completed",
                           "time_source_get_reps_remaining", "time_source_get_units",
                           "time_source_get_time_remaining", "time_source_get_state", "time_source_get_parent",
                           "time_source_get_children", "time_source_exists", "time_seconds_to_bpm",
                           "time_bpm_to_seconds", "call_later", "call_cancel"};
    int32_t first = -1;
    ASSERT_TRUE(Function_Find(names[0], &first));
    for (int32_t i = 0; i < 21; ++i) {
        int32_t index = -1;
        ASSERT_TRUE(Function_Find(names[i], &index)) << names[i];
        EXPECT_EQ(index, first + i) << names[i];
        const int32_t anyCount[] = {0, 1, 7, 19};
        bool variable = std::find(std::begin(anyCount), std::end(anyCount), i) != std::end(anyCount);
        EXPECT_EQ(g_BuiltinFunctions[index].argumentCount, variable ? -1 : 1) << names[i];
    }
    int32_t before = g_BuiltinFunctionCount;
    InitFunctions_Time();
    EXPECT_EQ(g_BuiltinFunctionCount, before) << "a second pre-scan registers nothing twice";
}

TEST_F(TimeBuiltinTest, CreateReturnsAReferenceAndStartRunsTheMethodEveryStep) {
    Value parent, period, units, empty, reps;
    Real(&parent.v, 0);
    Real(&period.v, 1);
    Real(&units.v, 1);
    Array(&empty.v, 0);
    Real(&reps.v, -1);
    RValue& made = Call("time_source_create", {&parent.v, &period.v, &units.v, &method.v, &empty.v, &reps.v});
    ASSERT_EQ(RValue_Kind(&made), VALUE_REF);
    EXPECT_EQ(Ref_Tag(made.v64), kTimeSourceTag);
    EXPECT_EQ(Ref_Index(made.v64), 3);
    EXPECT_EQ(Text(made), "ref time_source 3");
    Value source;
    RValue_Copy(&source.v, &made);
    Call("time_source_start", {&source.v});
    EXPECT_TRUE(IsUndefined(result.v));
    for (int i = 0; i < 3; ++i) Phase(16667);
    ASSERT_EQ(g_Calls.size(), 3u);
    EXPECT_TRUE(g_Calls[0].args.empty());

    // A failed create still answers a reference, with index -1.
    Real(&parent.v, 77);
    RValue& failed = Call("time_source_create", {&parent.v, &period.v, &units.v, &method.v});
    ASSERT_EQ(RValue_Kind(&failed), VALUE_REF);
    EXPECT_EQ(Ref_Tag(failed.v64), kTimeSourceTag);
    EXPECT_EQ(Ref_Index(failed.v64), -1);
}

TEST_F(TimeBuiltinTest, ArgumentCountErrors) {
    Value a;
    Real(&a.v, 1);
    EXPECT_EQ(ErrorFrom([&] { Call("time_source_create", {&a.v, &a.v, &a.v}); }),
              "time_source_create: 4-7 arguments are required");
    EXPECT_EQ(ErrorFrom([&] { Call("time_source_create", {&a.v, &a.v, &a.v, &a.v, &a.v, &a.v, &a.v, &a.v}); }),
              "time_source_create: 4-7 arguments are required");
    EXPECT_EQ(ErrorFrom([&] { Call("time_source_reconfigure", {&a.v}); }),
              "time_source_reconfigure: 4-7 arguments are required");
    EXPECT_EQ(ErrorFrom([&] { Call("call_later", {&a.v, &a.v}); }), "call_later() - wrong number of arguments");
    EXPECT_EQ(ErrorFrom([&] { Call("time_source_destroy", {}); }),
              "time_source_destroy() - wrong number of arguments");
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeBuiltinTest, ExistsAnswersFalseWhereTheOthersRaise) {
    Value undefined, structure, surface, number, ref;
    Undefined(&undefined.v);
    RValue_NewStruct(&structure.v);
    Ref(&surface.v, 0x8000004, 1);
    Real(&number.v, 1);
    Ref(&ref.v, kTimeSourceTag, 0);
    for (RValue* v : {&undefined.v, &structure.v, &surface.v}) {
        RValue& answer = Call("time_source_exists", {v});
        EXPECT_EQ(RValue_Kind(&answer), VALUE_BOOL);
        EXPECT_FALSE(RValue_ToBool(&answer));
        std::string error = ErrorFrom([&] { Call("time_source_get_state", {v}); });
        EXPECT_EQ(error.rfind("time_source_get_state argument 1 incorrect type (", 0), 0u) << error;
        EXPECT_NE(error.find(") expecting a time_source"), std::string::npos) << error;
    }
    EXPECT_TRUE(RValue_ToBool(&Call("time_source_exists", {&number.v})));
    EXPECT_TRUE(RValue_ToBool(&Call("time_source_exists", {&ref.v})));
}

TEST_F(TimeBuiltinTest, GettersGiveRealsOrUndefined) {
    int32_t forever = TimeSource_Create(1, 0.25, 0, &method.v, nullptr, -1, 1);
    int32_t counted = TimeSource_Create(1, 3, 1, &method.v, nullptr, 3, 1);
    Value root0, root1, a, b;
    Real(&root0.v, 0);
    Real(&root1.v, 1);
    Ref(&a.v, kTimeSourceTag, static_cast<uint32_t>(forever));
    Real(&b.v, counted);

    EXPECT_TRUE(IsUndefined(Call("time_source_get_reps_remaining", {&a.v})));
    RValue& parent = Call("time_source_get_parent", {&a.v});
    ASSERT_EQ(RValue_Kind(&parent), VALUE_REAL) << "a plain number, not a reference";
    EXPECT_EQ(parent.real, 1);
    EXPECT_EQ(Call("time_source_get_period", {&a.v}).real, 0.25);
    EXPECT_EQ(Call("time_source_get_units", {&a.v}).real, 0);
    EXPECT_EQ(Call("time_source_get_time_remaining", {&b.v}).real, 3);
    EXPECT_EQ(Call("time_source_get_state", {&b.v}).real, TIMESOURCE_STATE_INITIAL);
    for (const char* getter : {"time_source_get_parent", "time_source_get_period", "time_source_get_units",
                               "time_source_get_reps_completed", "time_source_get_state"})
        EXPECT_TRUE(IsUndefined(Call(getter, {&root0.v}))) << getter;
    EXPECT_EQ(Call("time_source_get_state", {&root1.v}).real, TIMESOURCE_STATE_ACTIVE);

    RValue& children = Call("time_source_get_children", {&root1.v});
    ASSERT_EQ(RValue_Kind(&children), VALUE_ARRAY);
    ASSERT_EQ(children.arr->length, 2);
    EXPECT_EQ(children.arr->items[0].real, forever);
    EXPECT_EQ(children.arr->items[1].real, counted);
    EXPECT_EQ(RValue_Kind(&Call("time_source_get_children", {&a.v})), VALUE_ARRAY);
    Value missing;
    Real(&missing.v, 50);
    EXPECT_TRUE(IsUndefined(Call("time_source_get_children", {&missing.v})));

    // After a reset the full count is back.
    Call("time_source_start", {&b.v});
    for (int i = 0; i < 3; ++i) Phase(1);
    EXPECT_EQ(Call("time_source_get_reps_remaining", {&b.v}).real, 2);
    Call("time_source_reset", {&b.v});
    EXPECT_EQ(Call("time_source_get_reps_remaining", {&b.v}).real, 3);
}

TEST_F(TimeBuiltinTest, ControlAndDestroyThroughReferences) {
    int32_t parent = TimeSource_Create(0, 1, 1, &method.v, nullptr, -1, 1);
    int32_t child = TimeSource_Create(parent, 1, 1, &method.v, nullptr, -1, 1);
    Value p, c, yes;
    Ref(&p.v, kTimeSourceTag, static_cast<uint32_t>(parent));
    Ref(&c.v, kTimeSourceTag, static_cast<uint32_t>(child));
    Bool(&yes.v, true);
    Call("time_source_start", {&p.v});
    Call("time_source_pause", {&p.v});
    EXPECT_EQ(TimeSource_GetState(child), TIMESOURCE_STATE_PAUSED);
    Call("time_source_resume", {&p.v});
    Call("time_source_stop", {&c.v});
    EXPECT_EQ(TimeSource_GetState(child), TIMESOURCE_STATE_STOPPED);

    Value period, units, reps, empty;
    Array(&empty.v, 0);
    Real(&period.v, 4);
    Real(&units.v, 1);
    Real(&reps.v, 2);
    Call("time_source_reconfigure", {&c.v, &period.v, &units.v, &method.v, &empty.v, &reps.v});
    EXPECT_EQ(TimeSource_GetPeriod(child), 4);
    EXPECT_EQ(TimeSource_GetRepsRemaining(child), 2);
    EXPECT_EQ(TimeSource_GetState(child), TIMESOURCE_STATE_INITIAL);

    g_Console.clear();
    Call("time_source_destroy", {&p.v});
    EXPECT_TRUE(Logged("until its children have been destroyed")) << g_Console;
    Call("time_source_destroy", {&p.v, &yes.v});
    EXPECT_FALSE(TimeSource_Exists(parent));
    EXPECT_FALSE(TimeSource_Exists(child));
}

TEST_F(TimeBuiltinTest, CallLaterRunsOnceAndItsHandleThenResolvesNoMore) {
    Value two, seconds;
    Real(&two.v, 2);
    Real(&seconds.v, 0);
    RValue& made = Call("call_later", {&two.v, &seconds.v, &method.v});
    ASSERT_EQ(RValue_Kind(&made), VALUE_REF);
    Value handle;
    RValue_Copy(&handle.v, &made);
    EXPECT_FALSE(RValue_ToBool(&Call("time_source_exists", {&handle.v})));
    for (int i = 0; i < 5; ++i) Phase(500000);
    EXPECT_EQ(g_Calls.size(), 1u) << "once, two seconds later";
    g_Console.clear();
    Call("call_cancel", {&handle.v});
    EXPECT_EQ(g_Console, "Error: Index 3 does not correspond to an existing time source\n");

    // A looping one runs until cancelled.
    Value one, frames, loop;
    Real(&one.v, 1);
    Real(&frames.v, 1);
    Bool(&loop.v, true);
    RValue_Copy(&handle.v, &Call("call_later", {&one.v, &frames.v, &method.v, &loop.v}));
    for (int i = 0; i < 3; ++i) Phase(1);
    Call("call_cancel", {&handle.v});
    Phase(1);
    EXPECT_EQ(g_Calls.size(), 4u);
}

TEST_F(TimeBuiltinTest, BeatsPerMinute) {
    Value v;
    Real(&v.v, 120);
    EXPECT_EQ(Call("time_bpm_to_seconds", {&v.v}).real, 0.5);
    EXPECT_EQ(Call("time_seconds_to_bpm", {&v.v}).real, 0.5);
    Real(&v.v, 0);
    EXPECT_EQ(Call("time_bpm_to_seconds", {&v.v}).real, INFINITY);
}

} // namespace
