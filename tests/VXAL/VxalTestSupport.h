#pragma once
// Shared helpers of the audio library's tests: default host tables with the log captured,
// a virtual clock advanced by the thread table's sleep, and a current device-layer context.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace vxal_test {

struct LogLine {
    int level;
    std::string text;
};

inline std::mutex g_LogLock;
inline std::vector<LogLine> g_Log;

inline int CaptureLog(int level, const char* text) {
    std::lock_guard<std::mutex> lock(g_LogLock);
    g_Log.push_back({level, text});
    return 7;
}

inline std::vector<LogLine> TakeLog() {
    std::lock_guard<std::mutex> lock(g_LogLock);
    return std::exchange(g_Log, {});
}

// Every table at its default, the log captured, the real clock.
inline void InstallDefaults() {
    VXAL_SetAllocatorCallbacks(nullptr);
    VXAL_SetFileSystemCallbacks(nullptr);
    static const VXALLoggingCallbacks logging{CaptureLog};
    VXAL_SetLoggingCallback(&logging);
    VXAL_SetMutexCallbacks(nullptr);
    VXAL_SetThreadCallbacks(nullptr);
    VXALClock_SetSource(nullptr, nullptr);
    TakeLog();
}

// Time stands still until a sleep of the installed thread table moves it on.
struct VirtualClock {
    static inline std::atomic<int64_t> now{0};
    static inline std::atomic<int> sleeps{0};
    static int64_t Now(void*) { return now.load(); }
    static void Sleep(uint32_t milliseconds) {
        ++sleeps;
        now += int64_t{milliseconds} * 1000000;
    }
    static void Install(int64_t start) {
        now = start;
        sleeps = 0;
        VXALClock_SetSource(Now, nullptr);
        // The default threads, sleeping on the virtual clock.
        VXAL_SetThreadCallbacks(nullptr);
        static VXALThreadCallbacks table;
        table = VXAL_Threads();
        table.sleep = Sleep;
        VXAL_SetThreadCallbacks(&table);
    }
};

// An integer property of a source of the current context (0 when it cannot be read).
inline int32_t SourceInt(int32_t id, int32_t property) {
    int32_t value = 0;
    VXOpenAL_SourceGetInt(id, property, &value);
    return value;
}

// A fresh current context for each test; destroyed with everything it holds.
class ContextScope {
public:
    ContextScope() {
        context = ALdeviceContext::Create(nullptr);
        VXOpenAL_MakeContextCurrent(context);
        VXOpenAL_GetError();
    }
    ~ContextScope() { ALdeviceContext::Destroy(context); }
    ALdeviceContext* context;
};

} // namespace vxal_test
