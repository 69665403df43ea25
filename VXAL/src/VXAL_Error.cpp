#include "VXAL/src/VXAL_Error.h"

#include <cstdarg>
#include <cstdio>

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
// Written and read on the runner's main thread only.
char g_LastError[1024] = {};
} // namespace

uint32_t VXAL_SetError(uint32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(g_LastError, sizeof g_LastError, format, args);
    va_end(args);
    return code;
}

const char* VXAL_GetLastError() { return g_LastError; }

int VXAL_CheckALError(const char* step, const char* file, const char* function, int line) {
    const int error = VXOpenAL_GetError();
    if (error != 0) {
        VXALLog_Printf(2,
                       "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n",
                       error, VXOpenAL_GetErrorString(error), step, file, function, line);
    }
    return error;
}
