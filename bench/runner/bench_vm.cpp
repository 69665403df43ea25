// The interpreter against Lua 5.4 on the same small programs: recursive fib(27), a
// 10-million-iteration arithmetic loop and concatenating 100,000 short strings (filling an
// array is measured beside compiled code in bench_arrays). Each benchmark runs the assembled
// bytecode, then the Lua program once (lua5.4 in a subprocess, timed by Lua's own clock so that
// start-up is not counted), and reports both times and their ratio (interpreter / Lua) as
// counters. Without lua5.4 the Lua counters are absent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "ScriptBench.h"
#include "tools/vmasm/VmAsm.h"

namespace {

std::string ArgSlot(int n) { return "arg.#" + std::to_string(FirstGlobalBuiltinVariable + 2 + n); }

std::string FibText() {
    std::string a = ArgSlot(0);
    return ".script fib\n.args 1\n"
           "  push.v " + a + "\n  push.i 2\n  conv.i.v\n  set.v.v lt\n  bf recurse\n  push.v " + a + "\n  ret.v\n"
           "recurse:\n"
           "  push.v " + a + "\n  push.i 1\n  conv.i.v\n  sub.v.v\n  call.i fib 1\n"
           "  push.v " + a + "\n  push.i 2\n  conv.i.v\n  sub.v.v\n  call.i fib 1\n"
           "  add.v.v\n  ret.v\n"
           ".unit fib27\n  push.i 27\n  conv.i.v\n  call.i fib 1\n  ret.v\n";
}

// sum = 0; for (i = 0; i < 10000000; i++) sum = sum + (i * 3) % 7
const char* kLoop = R"(
.unit loop
.locals 2
  push.i 0
  conv.i.v
  pop.v.v local.sum
  push.i 0
  conv.i.v
  pop.v.v local.i
top:
  push.l i
  push.i 10000000
  conv.i.v
  set.v.v lt
  bf done
  push.l sum
  push.l i
  push.i 3
  conv.i.v
  mul.v.v
  push.i 7
  conv.i.v
  mod.v.v
  add.v.v
  pop.v.v local.sum
  push.l i
  push.i 1
  conv.i.v
  add.v.v
  pop.v.v local.i
  b top
done:
  push.l sum
  ret.v
)";

// s = ""; repeat 100000 times: s = s + "ab"
const char* kConcat = R"(
.unit concat
.locals 2
  push.s ""
  conv.s.v
  pop.v.v local.s
  push.i 0
  conv.i.v
  pop.v.v local.i
top:
  push.l i
  push.i 100000
  conv.i.v
  set.v.v lt
  bf done
  push.l s
  push.s "ab"
  add.s.v
  pop.v.v local.s
  push.l i
  push.i 1
  conv.i.v
  add.v.v
  pop.v.v local.i
  b top
done:
  push.l s
  ret.v
)";

const std::map<std::string, std::string> kLua = {
    {"fib27", "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end "
              "local t = os.clock() local r = fib(27) print(os.clock() - t)"},
    {"loop", "local t = os.clock() local sum = 0 for i = 0, 9999999 do sum = sum + (i * 3) % 7 end print(os.clock() - t)"},
    {"concat", "local t = os.clock() local s = '' for i = 1, 100000 do s = s .. 'ab' end print(os.clock() - t)"},
};

ScriptBenchSetup& Once() {
    static ScriptBenchSetup setup(FibText() + kLoop + kConcat);
    return setup;
}

void Run(benchmark::State& state, const char* unit) {
    CCode* code = Once().program.Code(unit);
    if (!code) {
        state.SkipWithError("program did not assemble");
        return;
    }
    double total = 0;
    int64_t runs = 0;
    RValue* result = new RValue;
    for (auto _ : state) {
        result->flags = 0;
        RValue_InitUndefined(result);
        auto start = std::chrono::steady_clock::now();
        VM_Execute(code, nullptr, nullptr, result, nullptr, 0, nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        // The result's size shows that the program ran to its end.
        if (RValue_Kind(result) == VALUE_STRING) state.counters["result_length"] = RValueString_Length(result->str);
        RValue_Release(result);
    }
    delete result;
    double vm = runs ? total / runs : 0;
    state.counters["vm_ms"] = vm * 1e3;
    double lua = LuaSeconds(kLua.at(unit));
    if (lua > 0) {
        state.counters["lua_ms"] = lua * 1e3;
        state.counters["vm_over_lua"] = vm / lua;
    }
}

void BM_Fib27(benchmark::State& state) { Run(state, "fib27"); }
void BM_ArithmeticLoop(benchmark::State& state) { Run(state, "loop"); }
void BM_ConcatStrings(benchmark::State& state) { Run(state, "concat"); }

BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConcatStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
