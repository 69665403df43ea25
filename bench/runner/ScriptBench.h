#pragma once
// What the benchmarks of script code share: the runtime set up once with an assembled bytecode
// program, and Lua 5.4 as the reference, run in a lua5.4 subprocess that prints the seconds it
// measured with os.clock around its own work (so that start-up is not counted).
#include <cstdio>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "tools/vmasm/VmAsm.h"

// The main thread, the pools, the global object and the variable tables, then the program.
struct ScriptBenchSetup {
    vmasm::Program program;
    explicit ScriptBenchSetup(const std::string& text) {
        MarkMainThread();
        MemoryManager_Startup();
        GC_CreateGlobalObject(64);
        VariableTables_Init(0, 0, 0);
        Variable_Global_Init();
        if (!program.Assemble(text) || !program.Install())
            std::fprintf(stderr, "benchmark program: %s\n", program.Error().c_str());
    }
};

// Seconds the Lua program reports, or a negative value when lua5.4 cannot be run.
inline double LuaSeconds(const std::string& program) {
    std::string command = "lua5.4 -e \"" + program + "\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    if (pclose(pipe) != 0) seconds = -1;
    return seconds;
}
