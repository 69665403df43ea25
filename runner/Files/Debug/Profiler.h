#pragma once
// The profiler's hooks in the frame; it records nothing until it is built.
#include <cstdint>

void Profiler_Start(const char* dumpFile, int32_t dumpSeconds);
void Profiler_BeginFrame();
void Profiler_EndFrame();
void Profiler_Shutdown();
// The profiler's own overhead in the last frame, in microseconds (0 when off).
int64_t Profiler_Overhead();
// An engine timing zone of the frame ("Start_Frame", "End_Frame") while the profiler runs.
void Profiler_EnterZone(const char* zone);
void Profiler_LeaveZone();
