#include "Files/Debug/Profiler.h"

void Profiler_Start(const char*, int32_t) {}
void Profiler_BeginFrame() {}
void Profiler_EndFrame() {}
void Profiler_Shutdown() {}
int64_t Profiler_Overhead() { return 0; }
void Profiler_EnterZone(const char*) {}
void Profiler_LeaveZone() {}
