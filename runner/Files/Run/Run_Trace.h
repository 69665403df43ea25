#pragma once
// A hook through which the frame and the subsystems it drives report what the frame asked of
// them ("event 3 1 100001", "IO_KeyboardEvents", ...). Off unless a test installs a sink.

using RunTraceSink = void (*)(void* context, const char* text);
void RunTrace_SetSink(RunTraceSink sink, void* context);
bool RunTrace_On();
void RunTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
