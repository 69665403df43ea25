#pragma once
// Lua 5.4 as the reference for the runtime's benchmarks: a program runs in a lua5.4 subprocess
// and prints the seconds it measured with os.clock around its own work, so that start-up is not
// counted.
#include <cstdio>
#include <string>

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
