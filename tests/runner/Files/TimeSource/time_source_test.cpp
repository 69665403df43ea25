// The time-source tree: counting and expiry, configuration checks, the roots' refusals,
// destruction while callbacks run, the state operations, call_later, the collector proxy and
// callback exceptions.
#include <cmath>

#include "Files/Base/GC_Main.h"
#include "runner/Files/Base/GCTestUtil.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/Files/TimeSource/TimeSourceFixture.h"

namespace {

using namespace tstest;

TEST_F(TimeSourceTest, RootsComeFirstAndIdsAreNeverReused) {
    EXPECT_TRUE(TimeSource_Exists(0));
    EXPECT_TRUE(TimeSource_Exists(1));
    EXPECT_FALSE(TimeSource_Exists(2)) << "the call_later root is not in the id map";
    EXPECT_EQ(TimeSource_Count(), 0);
    int32_t a = TimeSource_Create(0, 1, 1, &method.v, nullptr, -1, 1);
    EXPECT_EQ(a, 3);
    TimeSource_Destroy(a);
    EXPECT_EQ(TimeSource_Create(1, 1, 1, &method.v, nullptr, -1, 1), 4);
    EXPECT_EQ(TimeSource_CallLater(1, 1, &method.v, false), 5);
    EXPECT_EQ(TimeSource_Count(), 2);
}

TEST_F(TimeSourceTest, FrameSourceCallsBackOncePerStepWhateverTheTime) {
    int32_t id = Started(0, 1, TIMESOURCE_UNITS_FRAMES);
    const int64_t steps[] = {0, 1, 16667, 250000, 3000000, 0, 7};
    for (int64_t us : steps) {
        size_t before = g_Calls.size();
        Phase(us);
        ASSERT_EQ(g_Calls.size(), before + 1) << "step of " << us << " us";
    }
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), -1);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 7);
    // Two frames' time before one phase (a frame whose step was cut short): still one call.
    TimeSource_AddFrameTime(500000);
    Phase(10);
    EXPECT_EQ(g_Calls.size(), 8u);
}

struct SecondsCase {
    const char* name;
    double period;
    int32_t expiry;
    int64_t feed;            // microseconds per phase
    std::vector<int> fires;  // the phases (from 1) that call back, over `phases`
    int phases;
    int64_t elapsedAfterFirst;
};

TEST_F(TimeSourceTest, SecondsSourcesExpireAfterOrNearestTheirPeriod) {
    const SecondsCase cases[] = {
        {"a long step fires once and keeps the remainder", 0.5, 1, 1200000, {1}, 1, 200000},
        {"nearest: early in the third, next in the seventh", 1.0, 0, 300000, {3, 7}, 8, -100000},
        {"after: in the fourth, next in the seventh", 1.0, 1, 300000, {4, 7}, 8, 200000},
    };
    for (const SecondsCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_Calls.clear();
        int32_t id = Started(0, c.period, TIMESOURCE_UNITS_SECONDS, -1, c.expiry);
        std::vector<int> fired;
        for (int phase = 1; phase <= c.phases; ++phase) {
            size_t before = g_Calls.size();
            Phase(c.feed);
            if (g_Calls.size() > before) fired.push_back(phase);
            if (fired.size() == 1 && g_Calls.size() > before) {
                EXPECT_EQ(Source(id)->elapsed, c.elapsedAfterFirst);
            }
        }
        EXPECT_EQ(fired, c.fires);
        TimeSource_Destroy(id);
    }
}

TEST_F(TimeSourceTest, PeriodsAreClippedAndTruncatedWithAWarning) {
    struct Case {
        double period;
        int32_t units;
        int64_t stored;
        const char* warning;
    } cases[] = {
        {2.7, 1, 2, "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n"},
        {0, 1, 1, "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n"},
        {1e-9, 0, 1, "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n"},
        {1e300, 0, 9223372036854774784, nullptr},
        {INFINITY, 1, 9223372036854774784, nullptr},
        {NAN, 0, 1, nullptr},
        {3, 1, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        g_Console.clear();
        int32_t id = TimeSource_Create(0, c.period, c.units, &method.v, nullptr, 1, 1);
        ASSERT_GE(id, 0);
        EXPECT_EQ(Source(id)->period, c.stored);
        if (c.warning) EXPECT_EQ(g_Console, c.warning);
        else EXPECT_EQ(g_Console.find("Warning"), std::string::npos) << g_Console;
    }
    EXPECT_DOUBLE_EQ(TimeSource_GetPeriod(5), 1e-6) << "the 1e-9 s source reads back in seconds";
}

TEST_F(TimeSourceTest, BadConfigurationsRaiseAndLeaveNothingBehind) {
    Value text, number, array;
    RValue_InitString(&text.v, "scr_tick");
    RValue_InitReal(&number.v, 5);
    RValue_MakeNewArray(&array.v);
    struct Case {
        int32_t units;
        const RValue* callback;
        const RValue* args;
        int64_t reps;
        int32_t expiry;
        const char* message;
    } cases[] = {
        {2, &method.v, nullptr, 1, 1, "Illegal time source unit type: 2"},
        {1, &text.v, nullptr, 1, 1, "Time source callback must be a method or function"},
        {1, &method.v, &number.v, 1, 1, "Time source callback arguments must be an array"},
        {1, &method.v, &array.v, 0, 1, "Illegal time source repetition value: 0"},
        {1, &method.v, nullptr, -2, 1, "Illegal time source repetition value: -2"},
        {1, &method.v, nullptr, 1, 2, "Illegal time source expiry type: 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorFrom([&] { TimeSource_Create(0, 1, c.units, c.callback, c.args, c.reps, c.expiry); }),
                  c.message);
        EXPECT_TRUE(TimeSource_Find(0)->children.empty());
        EXPECT_EQ(TimeSource_Count(), 0);
    }
    // Reconfiguring an existing source with a bad value leaves it as it was.
    int32_t id = Started(0, 4, 1, 3);
    EXPECT_EQ(ErrorFrom([&] { TimeSource_Reconfigure(id, 9, 1, &method.v, nullptr, 1, 7); }),
              "Illegal time source expiry type: 7");
    EXPECT_EQ(Source(id)->period, 4);
    EXPECT_EQ(TimeSource_GetState(id), TIMESOURCE_STATE_ACTIVE);

    // With errors suppressed the bad source is not made.
    ErrorSuppressed = true;
    g_Console.clear();
    EXPECT_EQ(TimeSource_Create(0, 1, 1, &text.v, nullptr, 1, 1), -1);
    EXPECT_TRUE(Logged("Error: Failed to create the time source\n")) << g_Console;
    EXPECT_TRUE(ErrorOccurred);
}

TEST_F(TimeSourceTest, TheRootsRefuseWhatOnlyScriptSourcesDo) {
    int32_t id = Started(0, 1, 1);
    struct Case {
        void (*operation)(int32_t);
        int32_t id;
        const char* message;
    } cases[] = {
        {TimeSource_Destroy, 0, "Error: Cannot destroy a built-in time source\n"},
        {TimeSource_Destroy, 1, "Error: Cannot destroy a built-in time source\n"},
        {TimeSource_Destroy, 99, "Error: Index 99 does not correspond to an existing time source\n"},
        {TimeSource_Destroy, 2, "Error: Index 2 does not correspond to an existing time source\n"},
        {TimeSource_Start, 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {TimeSource_Pause, 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {TimeSource_Resume, 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {TimeSource_Stop, 1, "Error: Cannot stop a built-in time source\n"},
        {TimeSource_Reset, 0, "Error: Cannot reset a built-in time source\n"},
        {[](int32_t i) { TimeSource_Reconfigure(i, 1, 1, nullptr, nullptr, 1, 1); }, 1,
         "Error: Cannot reset a built-in time source\n"},
        {TimeSource_CancelCallLater, 2, "Error: Cannot destroy a built-in time source\n"},
        {TimeSource_CancelCallLater, id, "Error: Index 3 does not correspond to an existing time source\n"},
    };
    for (const Case& c : cases) {
        g_Console.clear();
        c.operation(c.id);
        EXPECT_EQ(g_Console, c.message);
    }
    EXPECT_TRUE(TimeSource_Exists(id)) << "call_cancel cannot reach a time_source_create source";
    // The getters of the roots.
    EXPECT_EQ(TimeSource_GetParent(0), -1);
    EXPECT_EQ(TimeSource_GetPeriod(1), -1);
    EXPECT_EQ(TimeSource_GetUnits(0), -1);
    EXPECT_EQ(TimeSource_GetTimeRemaining(1), -1);
    EXPECT_EQ(TimeSource_GetState(0), -1);
    EXPECT_EQ(TimeSource_GetState(1), TIMESOURCE_STATE_ACTIVE);
    ASSERT_NE(TimeSource_GetChildren(0), nullptr);
    EXPECT_EQ(TimeSource_GetChildren(0)->size(), 1u);
    g_Console.clear();
    EXPECT_EQ(TimeSource_GetChildren(42), nullptr);
    EXPECT_EQ(TimeSource_GetRepsCompleted(42), -1);
    EXPECT_EQ(g_Console, "Error: Index 42 does not correspond to an existing time source\n"
                         "Error: Index 42 does not correspond to an existing time source\n");
}

TEST_F(TimeSourceTest, CallLaterSourcesAreReachableOnlyByCancel) {
    int32_t once = TimeSource_CallLater(2, TIMESOURCE_UNITS_SECONDS, &method.v, false);
    int32_t loop = TimeSource_CallLater(1, TIMESOURCE_UNITS_FRAMES, &method.v, true);
    EXPECT_FALSE(TimeSource_Exists(once));
    g_Console.clear();
    EXPECT_EQ(TimeSource_GetState(once), -1);
    EXPECT_EQ(g_Console, "Error: Index 3 does not correspond to an existing time source\n");
    EXPECT_EQ(TimeSource_Count(), 2);

    // Active at once; the one-shot goes after its call, about two seconds later.
    for (int i = 0; i < 3; ++i) Phase(900000);
    EXPECT_EQ(g_Calls.size(), 3u + 1u);
    EXPECT_EQ(TimeSource_Count(), 1);
    g_Console.clear();
    TimeSource_CancelCallLater(once);
    EXPECT_EQ(g_Console, "Error: Index 3 does not correspond to an existing time source\n");
    TimeSource_CancelCallLater(loop);
    Phase(900000);
    EXPECT_EQ(g_Calls.size(), 4u) << "a cancelled loop calls no more";
    EXPECT_EQ(TimeSource_Count(), 0);

    // Game end (and restart) takes every call_later source and nothing else.
    TimeSource_CallLater(1, 1, &method.v, true);
    int32_t kept = Started(0, 1, 1);
    TimeSource_DestroyCallLaterSources();
    EXPECT_EQ(TimeSource_Count(), 1);
    EXPECT_TRUE(TimeSource_Exists(kept));
}

TEST_F(TimeSourceTest, ACallbackDestroyingItsOwnSourceFinishesFirst) {
    int32_t id = Started(0, 1, 1);
    static int32_t s_id;
    static bool s_goneInside;
    s_id = id;
    g_Action = [] {
        TimeSource_Destroy(s_id);
        s_goneInside = !TimeSource_Exists(s_id);
        EXPECT_NE(TimeSource_Find(0)->children.size(), 0u) << "still in the tree while its callback runs";
        g_Action = nullptr;
    };
    Phase(1);
    EXPECT_TRUE(s_goneInside) << "the id leaves the map at the request";
    EXPECT_TRUE(TimeSource_Find(0)->children.empty()) << "removed right after its callback";
    EXPECT_EQ(g_Calls.size(), 1u);

    // The tree form from inside a callback of a grandchild: the whole subtree goes after it.
    int32_t parent = Started(0, 5, 1);
    int32_t child = Started(parent, 1, 1);
    s_id = parent;
    g_Action = [] {
        TimeSource_DestroyTree(s_id);
        g_Action = nullptr;
    };
    Phase(1);
    EXPECT_FALSE(TimeSource_Exists(parent));
    EXPECT_FALSE(TimeSource_Exists(child));
    EXPECT_TRUE(TimeSource_Find(0)->children.empty());
}

TEST_F(TimeSourceTest, ParentsGoOnlyWithTheirTrees) {
    int32_t parent = Started(1, 1, 1);
    int32_t child = Started(parent, 1, 1);
    int32_t other = Started(1, 1, 1);
    g_Console.clear();
    TimeSource_Destroy(parent);
    EXPECT_EQ(g_Console, "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n");
    EXPECT_TRUE(TimeSource_Exists(parent));

    TimeSource_DestroyTree(1);
    for (int32_t id : {parent, child, other}) EXPECT_FALSE(TimeSource_Exists(id));
    EXPECT_TRUE(TimeSource_Exists(1));
    EXPECT_TRUE(TimeSource_Find(1)->children.empty());
    EXPECT_EQ(TimeSource_Count(), 0);
    Phase(1);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(TimeSourceTest, PauseAndResumeReachActiveDescendantsThroughRootOne) {
    int32_t running = Started(1, 1, 1);
    int32_t idle = TimeSource_Create(1, 1, 1, &method.v, nullptr, -1, 1);
    TimeSource_Pause(1);
    EXPECT_EQ(TimeSource_GetState(1), TIMESOURCE_STATE_PAUSED);
    EXPECT_EQ(TimeSource_GetState(running), TIMESOURCE_STATE_PAUSED);
    EXPECT_EQ(TimeSource_GetState(idle), TIMESOURCE_STATE_INITIAL) << "only active sources pause";
    Phase(1);
    EXPECT_TRUE(g_Calls.empty());

    // A source made below the paused root keeps its own state.
    int32_t late = Started(1, 1, 1);
    Phase(1);
    EXPECT_EQ(CallsOf(late), 1u);
    EXPECT_EQ(CallsOf(running), 0u);

    TimeSource_Resume(1);
    EXPECT_EQ(TimeSource_GetState(running), TIMESOURCE_STATE_ACTIVE);
    EXPECT_EQ(TimeSource_GetState(idle), TIMESOURCE_STATE_INITIAL);
    Phase(1);
    EXPECT_EQ(CallsOf(running), 1u);

    // Start activates every descendant, whatever its state.
    int32_t parent = TimeSource_Create(0, 1, 1, &method.v, nullptr, -1, 1);
    int32_t stopped = Started(parent, 1, 1);
    TimeSource_Stop(stopped);
    EXPECT_EQ(TimeSource_GetState(stopped), TIMESOURCE_STATE_STOPPED);
    TimeSource_Start(parent);
    EXPECT_EQ(TimeSource_GetState(stopped), TIMESOURCE_STATE_ACTIVE);
}

TEST_F(TimeSourceTest, ASourceMadeInACallbackFirstTicksInTheNextPhase) {
    Started(0, 1, 1);
    static int32_t s_made;
    s_made = -1;
    g_Action = [] {
        Value m;
        RValue_SetMethod(&m.v, Record, nullptr);
        s_made = TimeSource_Create(0, 1, 1, &m.v, nullptr, -1, 1);
        TimeSource_Start(s_made);
        g_Action = nullptr;
    };
    Phase(1);
    EXPECT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(Source(s_made)->elapsed, 0) << "it received none of this phase's time";
    Phase(1);
    EXPECT_EQ(CallsOf(s_made), 1u);
}

TEST_F(TimeSourceTest, AfterTheLastRepetitionAStartRunsAFullSetAgain) {
    int32_t id = Started(0, 2, 1, 2);
    for (int i = 0; i < 6; ++i) Phase(1);
    EXPECT_EQ(CallsOf(id), 2u);
    EXPECT_EQ(TimeSource_GetState(id), TIMESOURCE_STATE_STOPPED);
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 0);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 0);
    TimeSource_Stop(id);
    EXPECT_EQ(Source(id)->elapsed, 2) << "stop passes over a source with no repetitions left";
    TimeSource_Start(id);
    for (int i = 0; i < 6; ++i) Phase(1);
    EXPECT_EQ(CallsOf(id), 4u);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 4);

    TimeSource_Reset(id);
    EXPECT_EQ(TimeSource_GetState(id), TIMESOURCE_STATE_INITIAL);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 2);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 0);
}

TEST_F(TimeSourceTest, ACallbackMethodLivesAsLongAsItsSource) {
    Value bound;
    VXObjectBase* self = NewStruct();
    RValue_SetMethod(&bound.v, Record, self);
    VXObjectBase* held = bound.v.obj;
    // A private copy of the arguments: later script changes do not reach the callback.
    Value args;
    makers::Array(&args.v, 2);
    int32_t id = TimeSource_Create(0, 1, 1, &bound.v, &args.v, -1, 1);
    TimeSource_Start(id);
    RValue_AssignReal(RValue_ArrayElementForWrite(&args.v, 0), 42);
    GC_PopContainers(1);
    RValue_AssignUndefined(&bound.v);
    RValue_AssignUndefined(&args.v);

    for (int i = 0; i < 2; ++i) GC_Collect(4);
    ASSERT_TRUE(InTable(held));
    ASSERT_TRUE(InTable(self)) << "the method's bound self goes with it";
    Phase(1);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].self, reinterpret_cast<CInstance*>(self)) << "a method runs with its bound self";
    EXPECT_EQ(g_Calls[0].args, (std::vector<double>{0, 1}));

    TimeSource_Destroy(id);
    GC_Collect(4);
    EXPECT_FALSE(InTable(held));
    EXPECT_FALSE(InTable(self));
}

// Reconfigures its own source with new arguments, then reads the ones it was called with.
RValue& ReconfigureThenRead(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    Value fresh, method;
    makers::Array(&fresh.v, 3);
    RValue_SetMethod(&method.v, Record, nullptr);
    GC_AddToKeepAlive(method.v.obj);
    TimeSource_Reconfigure(RunningSourceId(), 2, 1, &method.v, &fresh.v, 1, 1);
    Call call{-1, nullptr, {}};
    for (int i = 0; i < argc; ++i) call.args.push_back(RValue_ToReal(args[i]));
    g_Calls.push_back(call);
    return result;
}

TEST_F(TimeSourceTest, ACallbackMayReconfigureItsOwnSource) {
    Value self, args;
    RValue_SetMethod(&self.v, ReconfigureThenRead, nullptr);
    GC_AddToKeepAlive(self.v.obj);
    makers::Array(&args.v, 2);
    int32_t id = TimeSource_Create(0, 1, 1, &self.v, &args.v, -1, 1);
    TimeSource_Start(id);
    Phase(1);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].args, (std::vector<double>{0, 1})) << "the arguments of the running call stay";
    EXPECT_EQ(TimeSource_GetState(id), TIMESOURCE_STATE_INITIAL);
    TimeSource_Start(id);
    Phase(1);
    Phase(1);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[1].args, (std::vector<double>{0, 1, 2}));
}

TEST_F(TimeSourceTest, AThrowingCallbackLeavesTheTreeWhole) {
    int32_t thrower = Started(0, 1, 1);
    int32_t after = Started(0, 1, 1);
    g_Action = [] { RaiseRuntimeError("callback failed"); };
    EXPECT_EQ(ErrorFrom([] { Phase(1); }), "callback failed");
    EXPECT_EQ(Source(thrower)->executing, 0);
    EXPECT_EQ(TimeSource_Find(0)->FindExecuting(), nullptr);
    EXPECT_EQ(CallsOf(after), 0u) << "the phase ended at the exception";
    g_Action = nullptr;
    Phase(1);
    EXPECT_EQ(CallsOf(thrower), 2u);
    EXPECT_EQ(CallsOf(after), 1u);
    // Destruction is immediate again once nothing runs.
    TimeSource_Destroy(thrower);
    EXPECT_EQ(TimeSource_Find(0)->children.size(), 1u);
}

TEST_F(TimeSourceTest, BeatsPerMinute) {
    EXPECT_EQ(Time_BpmToSeconds(120), 0.5);
    EXPECT_EQ(Time_SecondsToBpm(0.5), 120);
    EXPECT_EQ(Time_BpmToSeconds(0), INFINITY);
    EXPECT_EQ(Time_SecondsToBpm(-1), INFINITY);
}

} // namespace
