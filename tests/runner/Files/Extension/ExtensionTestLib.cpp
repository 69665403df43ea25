// A native extension for the tests: plain C functions of every parameter form the runner
// marshals, one in the built-in signature, the entry that receives the runner interface, and
// getters through which the tests read what the runner handed in.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_RValue.h"
#include "Files/Extension/Extension_Interface.h"

namespace {
thread_local std::string t_text;
std::string g_report;
VXRunnerInterface g_table;
size_t g_tableSize = 0;
int g_initCalls = 0, g_finalCalls = 0;
std::string g_preGraphics;
void* g_registered[4];

const char* Keep(const std::string& text) {
    t_text = text;
    return t_text.c_str();
}
std::string R(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "r%g", v);
    return b;
}
std::string T(const char* t) { return t ? std::string("t") + t : std::string("tnull"); }
}  // namespace

extern "C" {

// Mixed parameters: the name spells the kinds (r real, t text); the result lists what arrived.
const char* ext_mix_none() { return Keep(std::string("none")); }
double ext_num_none() { return 42; }
const char* ext_mix_r(double a0) { return Keep(R(a0)); }
double ext_num_r(double a0) { return a0*1; }
const char* ext_mix_t(const char* a0) { return Keep(T(a0)); }
double ext_num_t(const char* a0) { return (a0 ? double(std::strlen(a0))*1000 : -1000); }
const char* ext_mix_rr(double a0, double a1) { return Keep(R(a0) + "," + R(a1)); }
double ext_num_rr(double a0, double a1) { return a0*1 + a1*2; }
const char* ext_mix_rt(double a0, const char* a1) { return Keep(R(a0) + "," + T(a1)); }
double ext_num_rt(double a0, const char* a1) { return a0*1 + (a1 ? double(std::strlen(a1))*1000 : -1000); }
const char* ext_mix_tr(const char* a0, double a1) { return Keep(T(a0) + "," + R(a1)); }
double ext_num_tr(const char* a0, double a1) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + a1*2; }
const char* ext_mix_tt(const char* a0, const char* a1) { return Keep(T(a0) + "," + T(a1)); }
double ext_num_tt(const char* a0, const char* a1) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + (a1 ? double(std::strlen(a1))*1000 : -1000); }
const char* ext_mix_rrr(double a0, double a1, double a2) { return Keep(R(a0) + "," + R(a1) + "," + R(a2)); }
const char* ext_mix_rrt(double a0, double a1, const char* a2) { return Keep(R(a0) + "," + R(a1) + "," + T(a2)); }
const char* ext_mix_rtr(double a0, const char* a1, double a2) { return Keep(R(a0) + "," + T(a1) + "," + R(a2)); }
const char* ext_mix_rtt(double a0, const char* a1, const char* a2) { return Keep(R(a0) + "," + T(a1) + "," + T(a2)); }
const char* ext_mix_trr(const char* a0, double a1, double a2) { return Keep(T(a0) + "," + R(a1) + "," + R(a2)); }
const char* ext_mix_trt(const char* a0, double a1, const char* a2) { return Keep(T(a0) + "," + R(a1) + "," + T(a2)); }
const char* ext_mix_ttr(const char* a0, const char* a1, double a2) { return Keep(T(a0) + "," + T(a1) + "," + R(a2)); }
const char* ext_mix_ttt(const char* a0, const char* a1, const char* a2) { return Keep(T(a0) + "," + T(a1) + "," + T(a2)); }
const char* ext_mix_rrrr(double a0, double a1, double a2, double a3) { return Keep(R(a0) + "," + R(a1) + "," + R(a2) + "," + R(a3)); }
double ext_num_rrrr(double a0, double a1, double a2, double a3) { return a0*1 + a1*2 + a2*3 + a3*4; }
const char* ext_mix_rrrt(double a0, double a1, double a2, const char* a3) { return Keep(R(a0) + "," + R(a1) + "," + R(a2) + "," + T(a3)); }
double ext_num_rrrt(double a0, double a1, double a2, const char* a3) { return a0*1 + a1*2 + a2*3 + (a3 ? double(std::strlen(a3))*1000 : -1000); }
const char* ext_mix_rrtr(double a0, double a1, const char* a2, double a3) { return Keep(R(a0) + "," + R(a1) + "," + T(a2) + "," + R(a3)); }
double ext_num_rrtr(double a0, double a1, const char* a2, double a3) { return a0*1 + a1*2 + (a2 ? double(std::strlen(a2))*1000 : -1000) + a3*4; }
const char* ext_mix_rrtt(double a0, double a1, const char* a2, const char* a3) { return Keep(R(a0) + "," + R(a1) + "," + T(a2) + "," + T(a3)); }
double ext_num_rrtt(double a0, double a1, const char* a2, const char* a3) { return a0*1 + a1*2 + (a2 ? double(std::strlen(a2))*1000 : -1000) + (a3 ? double(std::strlen(a3))*1000 : -1000); }
const char* ext_mix_rtrr(double a0, const char* a1, double a2, double a3) { return Keep(R(a0) + "," + T(a1) + "," + R(a2) + "," + R(a3)); }
double ext_num_rtrr(double a0, const char* a1, double a2, double a3) { return a0*1 + (a1 ? double(std::strlen(a1))*1000 : -1000) + a2*3 + a3*4; }
const char* ext_mix_rtrt(double a0, const char* a1, double a2, const char* a3) { return Keep(R(a0) + "," + T(a1) + "," + R(a2) + "," + T(a3)); }
double ext_num_rtrt(double a0, const char* a1, double a2, const char* a3) { return a0*1 + (a1 ? double(std::strlen(a1))*1000 : -1000) + a2*3 + (a3 ? double(std::strlen(a3))*1000 : -1000); }
const char* ext_mix_rttr(double a0, const char* a1, const char* a2, double a3) { return Keep(R(a0) + "," + T(a1) + "," + T(a2) + "," + R(a3)); }
double ext_num_rttr(double a0, const char* a1, const char* a2, double a3) { return a0*1 + (a1 ? double(std::strlen(a1))*1000 : -1000) + (a2 ? double(std::strlen(a2))*1000 : -1000) + a3*4; }
const char* ext_mix_rttt(double a0, const char* a1, const char* a2, const char* a3) { return Keep(R(a0) + "," + T(a1) + "," + T(a2) + "," + T(a3)); }
double ext_num_rttt(double a0, const char* a1, const char* a2, const char* a3) { return a0*1 + (a1 ? double(std::strlen(a1))*1000 : -1000) + (a2 ? double(std::strlen(a2))*1000 : -1000) + (a3 ? double(std::strlen(a3))*1000 : -1000); }
const char* ext_mix_trrr(const char* a0, double a1, double a2, double a3) { return Keep(T(a0) + "," + R(a1) + "," + R(a2) + "," + R(a3)); }
double ext_num_trrr(const char* a0, double a1, double a2, double a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + a1*2 + a2*3 + a3*4; }
const char* ext_mix_trrt(const char* a0, double a1, double a2, const char* a3) { return Keep(T(a0) + "," + R(a1) + "," + R(a2) + "," + T(a3)); }
double ext_num_trrt(const char* a0, double a1, double a2, const char* a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + a1*2 + a2*3 + (a3 ? double(std::strlen(a3))*1000 : -1000); }
const char* ext_mix_trtr(const char* a0, double a1, const char* a2, double a3) { return Keep(T(a0) + "," + R(a1) + "," + T(a2) + "," + R(a3)); }
double ext_num_trtr(const char* a0, double a1, const char* a2, double a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + a1*2 + (a2 ? double(std::strlen(a2))*1000 : -1000) + a3*4; }
const char* ext_mix_trtt(const char* a0, double a1, const char* a2, const char* a3) { return Keep(T(a0) + "," + R(a1) + "," + T(a2) + "," + T(a3)); }
double ext_num_trtt(const char* a0, double a1, const char* a2, const char* a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + a1*2 + (a2 ? double(std::strlen(a2))*1000 : -1000) + (a3 ? double(std::strlen(a3))*1000 : -1000); }
const char* ext_mix_ttrr(const char* a0, const char* a1, double a2, double a3) { return Keep(T(a0) + "," + T(a1) + "," + R(a2) + "," + R(a3)); }
double ext_num_ttrr(const char* a0, const char* a1, double a2, double a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + (a1 ? double(std::strlen(a1))*1000 : -1000) + a2*3 + a3*4; }
const char* ext_mix_ttrt(const char* a0, const char* a1, double a2, const char* a3) { return Keep(T(a0) + "," + T(a1) + "," + R(a2) + "," + T(a3)); }
double ext_num_ttrt(const char* a0, const char* a1, double a2, const char* a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + (a1 ? double(std::strlen(a1))*1000 : -1000) + a2*3 + (a3 ? double(std::strlen(a3))*1000 : -1000); }
const char* ext_mix_tttr(const char* a0, const char* a1, const char* a2, double a3) { return Keep(T(a0) + "," + T(a1) + "," + T(a2) + "," + R(a3)); }
double ext_num_tttr(const char* a0, const char* a1, const char* a2, double a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + (a1 ? double(std::strlen(a1))*1000 : -1000) + (a2 ? double(std::strlen(a2))*1000 : -1000) + a3*4; }
const char* ext_mix_tttt(const char* a0, const char* a1, const char* a2, const char* a3) { return Keep(T(a0) + "," + T(a1) + "," + T(a2) + "," + T(a3)); }
double ext_num_tttt(const char* a0, const char* a1, const char* a2, const char* a3) { return (a0 ? double(std::strlen(a0))*1000 : -1000) + (a1 ? double(std::strlen(a1))*1000 : -1000) + (a2 ? double(std::strlen(a2))*1000 : -1000) + (a3 ? double(std::strlen(a3))*1000 : -1000); }

// 5 to 16 reals: sum of (i + 1) x a_i, so that order shows.
double ext_reals5(double a0, double a1, double a2, double a3, double a4) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5; }
double ext_reals6(double a0, double a1, double a2, double a3, double a4, double a5) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6; }
double ext_reals7(double a0, double a1, double a2, double a3, double a4, double a5, double a6) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7; }
double ext_reals8(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8; }
double ext_reals9(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9; }
double ext_reals10(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10; }
double ext_reals11(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10 + a10*11; }
double ext_reals12(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10 + a10*11 + a11*12; }
double ext_reals13(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10 + a10*11 + a11*12 + a12*13; }
double ext_reals14(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10 + a10*11 + a11*12 + a12*13 + a13*14; }
double ext_reals15(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10 + a10*11 + a11*12 + a12*13 + a13*14 + a14*15; }
double ext_reals16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10 + a10*11 + a11*12 + a12*13 + a13*14 + a14*15 + a15*16; }
double ext_reals17(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15, double a16) { return a0*1 + a1*2 + a2*3 + a3*4 + a4*5 + a5*6 + a6*7 + a7*8 + a8*9 + a9*10 + a10*11 + a11*12 + a12*13 + a13*14 + a14*15 + a15*16 + a16*17; }

// A text parameter beside four reals, which the runner refuses to bind.
double ext_five_mixed(double, double, double, double, const char*) { return 1; }

double ext_init() { return ++g_initCalls; }
double ext_final() { return ++g_finalCalls; }
double ext_init_calls() { return g_initCalls; }
double ext_final_calls() { return g_finalCalls; }

void PreGraphicsInitialisation(const char* argument) { g_preGraphics = argument ? argument : "<null>"; }
const char* ext_pre_graphics() { return g_preGraphics.c_str(); }

void ext_RegisterCallbacks(void* a, void* b, void* c, void* d) {
    g_registered[0] = a, g_registered[1] = b, g_registered[2] = c, g_registered[3] = d;
}
void* ext_registered(int i) { return g_registered[i]; }

// Calls back through many entries and notes what it saw.
void VXExtensionInitialise(const VXRunnerInterface* table, size_t size) {
    g_tableSize = size;
    std::memcpy(&g_table, table, sizeof g_table);
    const VXRunnerInterface& t = g_table;
    t.ConsoleOutput("extension console %d\n", 7);
    t.OutputText("extension output %s\n", "text");
    char* copy = t.DuplicateText("dup");
    g_report = copy;
    t.Free(copy);
    int32_t map = t.BuildDsMap(1, "first", 1.5, static_cast<const char*>(nullptr));
    t.DsMapAddReal(map, "second", 2.5);
    t.DsMapAddString(map, "third", "three");
    t.DsMapAddInt64(map, "fourth", 4);
    g_report += " map=" + std::to_string(map);
    int32_t buffer = t.CreateBuffer(8, 1, 1);
    const char bytes[] = "abc";
    t.BufferSetContent(buffer, 0, bytes, 3, true, false);
    void* data = nullptr;
    int32_t got = 0;
    if (t.BufferGetContent(buffer, &data, &got) && data) {
        g_report += " buffer=" + std::string(static_cast<const char*>(data), static_cast<size_t>(got));
        t.Free(data);
    }
    int32_t event = t.BuildDsMap(1, "from", 0.0, "extension");
    t.CreateAsyncEvent(event, 70);
    g_report += std::string(" version=") + t.ExtensionVersion("testpkg");
    g_report += std::string(" label=") + t.ExtensionOptionString("testpkg", "label");
    g_report += " ratio=" + R(t.ExtensionOptionReal("testpkg", "ratio"));
    g_report += std::string(" missing=") + t.ExtensionOptionString("testpkg", "missing");
}

const char* ext_report() { return g_report.c_str(); }
size_t ext_table_size() { return g_tableSize; }
const VXRunnerInterface* ext_table() { return &g_table; }

}  // extern "C"

// The built-in signature: argc x 100 + the first argument, as a real.
void ext_builtin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.real = argc * 100 + (argc > 0 && (args[0].kind & RVALUE_KIND_MASK) == VALUE_REAL ? args[0].real : 0);
    result.kind = VALUE_REAL;
}
