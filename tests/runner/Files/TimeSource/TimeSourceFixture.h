#pragma once
// Shared set-up for time-source tests: a fresh tree and id counter, the global object and
// keep-alive container, the "Time.." built-ins, the debug console captured, and compiled
// callbacks that record every call. Time is fed to the roots directly, one phase at a time.
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/TimeSource/TimeSource_Class.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "runner/RuntimeFixture.h"

namespace tstest {

struct Call {
    int32_t source; // the running source's id (-1 when unknown)
    CInstance* self;
    std::vector<double> args;
};
inline std::vector<Call> g_Calls;
inline std::string g_Console;
// What a recording callback does after it records (may throw, destroy sources...).
inline void (*g_Action)() = nullptr;

inline int32_t RunningSourceId() {
    CTimeSource* root = TimeSource_Find(0);
    for (CTimeSource* r : {root, TimeSource_Find(1)}) {
        if (!r) continue;
        if (CTimeSource* running = r->FindExecuting()) return running->id;
    }
    return -1;
}

inline RValue& Record(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    Call call{RunningSourceId(), self, {}};
    for (int i = 0; i < argc; ++i) call.args.push_back(RValue_ToReal(args[i]));
    g_Calls.push_back(call);
    if (g_Action) g_Action();
    return result;
}

inline void ConsoleSink(const char* text) { g_Console += text; }

class TimeSourceTest : public RuntimeTest {
protected:
    Value method; // an unbound method of Record

    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        TimeSource_Shutdown();
        TimeSource_Init();
        InitFunctions_Time();
        delta_time = 0;
        g_Calls.clear();
        g_Console.clear();
        g_Action = nullptr;
        ConsoleRouting_SetOverlaySink(ConsoleSink);
        RValue_SetMethod(&method.v, Record, nullptr);
        GC_AddToKeepAlive(method.v.obj); // held by the test, which is no collector root
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        g_Action = nullptr;
        TimeSource_Shutdown();
        RuntimeTest::TearDown();
    }

    // One step's time: real time for roots 0 and 2, delta_time for root 1, then the phase.
    static void Phase(int64_t microseconds) {
        TimeSource_AddFrameTime(microseconds);
        delta_time = microseconds;
        TimeSource_UpdateAll();
    }
    // A started source under `parent`.
    int32_t Started(int32_t parent, double period, int32_t units, int64_t reps = -1, int32_t expiry = 1) {
        int32_t id = TimeSource_Create(parent, period, units, &method.v, nullptr, reps, expiry);
        TimeSource_Start(id);
        return id;
    }
    static CConfigurableTimeSource* Source(int32_t id) {
        return static_cast<CConfigurableTimeSource*>(TimeSource_Find(id));
    }
    static size_t CallsOf(int32_t id) {
        size_t n = 0;
        for (const Call& c : g_Calls) n += c.source == id;
        return n;
    }
    static bool Logged(const std::string& text) { return g_Console.find(text) != std::string::npos; }
};

} // namespace tstest
