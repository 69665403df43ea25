// variable_clone of a nested struct of 100,000 members, with every sub-value distinct and with
// sub-values shared (each shared one is copied once and found again in the visited table), and
// struct_get by name against struct_get_from_hash. Counters: ms per clone, ns_per_member.
// The copies of a run are collected between runs, outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kChildren = 100;
constexpr int kMembersPerChild = 1000;
constexpr int kShared = 10;

int32_t Index(const char* name) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        GC_CreateGlobalObject(64);
        BuiltinVariables_Init();
        VariableTables_Init(0, 0, 0);
        Variable_Global_Init();
        InitFunctions_Misc();
        return true;
    }();
    (void)started;
    int32_t index = -1;
    Function_Find(name, &index);
    return index;
}

std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%d", i);
    return name;
}

void SetReal(VXObjectBase* object, int i, double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    Variable_SetOnObject(object, Variable_SlotForName(Name(i).c_str()), ARRAY_INDEX_NONE, &v);
}

// 100 children of 1,000 members each. Shared: half of each child's members refer to one of ten
// arrays of 100 reals that every child uses.
void MakeSource(RValue* source, bool shared) {
    RValue_NewPlainStruct(source);
    GC_AddToKeepAlive(source->obj);
    std::vector<RValue> arrays(kShared);
    for (RValue& a : arrays) {
        a.flags = 0;
        RValue_InitUndefined(&a);
        RValue_MakeNewArray(&a);
        RValue item;
        item.flags = 0;
        for (int k = 99; k >= 0; --k) {
            RValue_InitReal(&item, k);
            RValueArray_GrowForIndex(&a, &item, nullptr, k);
        }
    }
    for (int c = 0; c < kChildren; ++c) {
        RValue child;
        child.flags = 0;
        RValue_InitUndefined(&child);
        RValue_NewPlainStruct(&child);
        for (int m = 0; m < kMembersPerChild; ++m) {
            if (shared && m % 2 == 1) {
                Variable_SetOnObject(child.obj, Variable_SlotForName(Name(m).c_str()), ARRAY_INDEX_NONE,
                                     &arrays[static_cast<size_t>(m % kShared)]);
            } else {
                SetReal(child.obj, m, m);
            }
        }
        Variable_SetOnObject(source->obj, Variable_SlotForName(Name(c).c_str()), ARRAY_INDEX_NONE, &child);
        RValue_Release(&child);
    }
    for (RValue& a : arrays) RValue_Release(&a);
}

void BM_VariableClone(benchmark::State& state) {
    const bool shared = state.range(0) != 0;
    const int32_t index = Index("variable_clone");
    RValue source, result;
    source.flags = result.flags = 0;
    RValue_InitUndefined(&source);
    RValue_InitUndefined(&result);
    MakeSource(&source, shared);
    RValue* args[] = {&source};
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 1, index, args);
        benchmark::DoNotOptimize(result.obj);
        state.PauseTiming();
        RValue_Release(&result);
        RValue_InitUndefined(&result);
        GC_CollectAll();
        state.ResumeTiming();
    }
    const double members = static_cast<double>(kChildren) * (kMembersPerChild + 1);
    state.counters["ns_per_member"] =
        benchmark::Counter(members * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    GC_RemoveFromKeepAlive(source.obj);
    RValue_Release(&source);
}
BENCHMARK(BM_VariableClone)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A struct of 100 members read at member "m50" by name and by its hash.
void StructGet(benchmark::State& state, bool byHash) {
    const int32_t index = Index(byHash ? "struct_get_from_hash" : "struct_get");
    RValue target, key, result;
    target.flags = key.flags = result.flags = 0;
    RValue_InitUndefined(&target);
    RValue_InitUndefined(&key);
    RValue_InitUndefined(&result);
    RValue_NewPlainStruct(&target);
    GC_AddToKeepAlive(target.obj);
    for (int i = 0; i < 100; ++i) SetReal(target.obj, i, i);
    if (byHash) RValue_InitReal(&key, Variable_SlotForName("m50"));
    else RValue_SetString(&key, "m50");
    RValue* args[] = {&target, &key};
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 2, index, args);
        benchmark::DoNotOptimize(result.real);
    }
    GC_RemoveFromKeepAlive(target.obj);
    RValue_Release(&key);
    RValue_Release(&target);
}
void BM_StructGetByName(benchmark::State& state) { StructGet(state, false); }
void BM_StructGetFromHash(benchmark::State& state) { StructGet(state, true); }
BENCHMARK(BM_StructGetByName);
BENCHMARK(BM_StructGetFromHash);

}  // namespace

BENCHMARK_MAIN();
