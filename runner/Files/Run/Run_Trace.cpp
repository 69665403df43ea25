#include "Files/Run/Run_Trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
RunTraceSink g_Sink = nullptr;
void* g_Context = nullptr;
} // namespace

void RunTrace_SetSink(RunTraceSink sink, void* context) {
    g_Sink = sink;
    g_Context = context;
}

bool RunTrace_On() { return g_Sink != nullptr; }

void RunTrace(const char* format, ...) {
    if (!g_Sink) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_Sink(g_Context, text);
}
