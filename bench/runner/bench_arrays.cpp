// Building arrays, side by side with Lua 5.4 on the same loops:
//   fill:   for (i = 0; i < n; i++) a[i] = i;   compiled code (the Code_Compiled.h helpers) and
//           the interpreter (bytecode from tools/vmasm); Lua: a[i] = i into a table.
//   append: n times array_push(a, i) from compiled code; Lua: a[#a + 1] = i.
// Each runs for n = 100,000 and 1,000,000, so that linear growth shows as an unchanged time per
// element. Counters: ms (one run), ns_per_element, lua_ms and over_lua (ours / Lua's time; absent
// without lua5.4). Both sides are timed in process CPU time (what Lua's os.clock reads), so that
// a busy machine does not tilt the ratio. The arrays a run made are collected between runs,
// outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/VM_Exec.h"
#include "ScriptBench.h"
#include "tools/vmasm/VmAsm.h"

namespace {

// --- compiled code ---------------------------------------------------------------------------

//   function fill(n) { var a, i; for (i = 0; i < n; i++) a[i] = i; return a; }
RValue& kwl_Script_fill(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    CompiledFrame frame("kwl_Script_fill", result);
    Locals<2> local; // a, i
    frame.Line(1);
    RValue_AssignReal(local[1], 0);
    while (RValue_Less(local[1], Arg(argc, args, 0))) {
        frame.Line(2);
        ElementForWrite(local[0], RValue_AsInt32(local[1])) = local[1];
        RValue_Increment(local[1]);
    }
    RValue_Assign(&result, local[0]);
    return result;
}

// array_push(array, value) as the built-in appends: growth by half flagged on the array, the
// array's own owner token while it writes, one indexed write at the old length. (The built-in
// itself is registered with the other array built-ins; this is its path for one value.)
void ArrayPush(RValue* array, const RValue* value) {
    RValueArray* record = array->arr;
    record->flags |= ARRAY_FLAG_GROW_3_2;
    const int64_t token = CowOwnerToken;
    CowOwnerToken = record->ownerToken;
    RValue_WriteIndexed(array, value, nullptr, record->length);
    CowOwnerToken = token;
}

//   function append(n) { var a = [], i; for (i = 0; i < n; i++) array_push(a, i); return a; }
RValue& kwl_Script_append(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    CompiledFrame frame("kwl_Script_append", result);
    Locals<2> local; // a, i
    frame.Line(1);
    GC_WriteBarrier(GlobalObject, RValue_MakeNewArray(local[0])->owner);
    RValue_AssignReal(local[1], 0);
    while (RValue_Less(local[1], Arg(argc, args, 0))) {
        frame.Line(2);
        ArrayPush(local[0], local[1]);
        RValue_Increment(local[1]);
    }
    RValue_Assign(&result, local[0]);
    return result;
}

// --- the interpreter -------------------------------------------------------------------------

// The same fill loop as bytecode, for a given count.
std::string FillProgram(int64_t n) {
    return ".unit fill" + std::to_string(n) + R"(
.locals 2
  push.i 0
  conv.i.v
  pop.v.v local.i
top:
  push.l i
  push.i )" + std::to_string(n) + R"(
  conv.i.v
  set.v.v lt
  bf done
  push.l i
  push.l i
  conv.v.i
  pop.v.v local.a[]
  push.l i
  push.i 1
  conv.i.v
  add.v.v
  pop.v.v local.i
  b top
done:
  push.l a
  ret.v
)";
}

constexpr int64_t kCounts[] = {100000, 1000000};

std::string FillPrograms() {
    std::string text;
    for (int64_t n : kCounts)
        text += FillProgram(n);
    return text;
}

ScriptBenchSetup& Once() {
    static ScriptBenchSetup setup(FillPrograms());
    return setup;
}

// --- running ---------------------------------------------------------------------------------

std::string LuaFill(int64_t n) {
    return "local t = os.clock() local a = {} for i = 0, " + std::to_string(n - 1) +
           " do a[i] = i end print(os.clock() - t)";
}
std::string LuaAppend(int64_t n) {
    return "local t = os.clock() local a = {} for i = 1, " + std::to_string(n) +
           " do a[#a + 1] = i end print(os.clock() - t)";
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times `build` (which leaves the array in its result) per run and reports it against Lua.
template <typename Build> void Run(benchmark::State& state, const std::string& lua, Build build) {
    Once();
    const int64_t n = state.range(0);
    double total = 0;
    int64_t runs = 0;
    RValue* result = new RValue;
    for (auto _ : state) {
        result->flags = 0;
        RValue_InitUndefined(result);
        const double start = CpuSeconds();
        build(n, result);
        total += CpuSeconds() - start;
        ++runs;
        state.PauseTiming();
        // The length shows that the loop ran to its end.
        const bool whole = RValue_Kind(result) == VALUE_ARRAY && result->arr && result->arr->length == n;
        RValue_Release(result);
        GC_CollectAll();
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the array does not hold every element");
            break;
        }
    }
    delete result;
    const double seconds = runs ? total / runs : 0;
    state.counters["ms"] = seconds * 1e3;
    state.counters["ns_per_element"] = seconds * 1e9 / static_cast<double>(n);
    const double luaSeconds = LuaSeconds(lua);
    if (luaSeconds > 0) {
        state.counters["lua_ms"] = luaSeconds * 1e3;
        state.counters["over_lua"] = seconds / luaSeconds;
    }
}

// Calls a compiled script with the count as its one argument.
template <RValue& (*kScript)(CInstance*, CInstance*, RValue&, int, RValue**)>
void CallWithCount(int64_t n, RValue* result) {
    RValue count;
    count.flags = 0;
    RValue_InitReal(&count, static_cast<double>(n));
    RValue* args[] = {&count};
    kScript(nullptr, nullptr, *result, 1, args);
}

void BM_FillByIndexCompiled(benchmark::State& state) {
    Run(state, LuaFill(state.range(0)), CallWithCount<kwl_Script_fill>);
}

void BM_FillByIndexInterpreter(benchmark::State& state) {
    CCode* code = Once().program.Code("fill" + std::to_string(state.range(0)));
    if (!code) {
        state.SkipWithError("program did not assemble");
        return;
    }
    Run(state, LuaFill(state.range(0)), [code](int64_t, RValue* result) {
        VM_Execute(code, nullptr, nullptr, result, nullptr, 0, nullptr);
    });
}

void BM_AppendCompiled(benchmark::State& state) {
    Run(state, LuaAppend(state.range(0)), CallWithCount<kwl_Script_append>);
}

BENCHMARK(BM_FillByIndexCompiled)->Arg(kCounts[0])->Arg(kCounts[1])->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FillByIndexInterpreter)->Arg(kCounts[0])->Arg(kCounts[1])->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppendCompiled)->Arg(kCounts[0])->Arg(kCounts[1])->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
