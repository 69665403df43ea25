#include "Files/DebugOverlay/DebugOverlay_Log.h"

#include "Platform/Mutex.h"

const size_t g_DebugOverlayLogLimit = 10240;
std::string g_DebugOverlayLog;

Mutex& DebugOverlay_LogMutex() {
    static Mutex mutex("g_ImGuiTextMutex");
    return mutex;
}

namespace {

struct LogLock {
    LogLock() { DebugOverlay_LogMutex().Lock(); }
    ~LogLock() { DebugOverlay_LogMutex().Unlock(); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
};

// Drops whole lines from the front until the rest fits: the cut goes after the first line end
// (CR, LF, CR LF or LF CR) that leaves at most the limit. Text with no such line end is kept
// whole rather than cut inside a line.
void TrimFront(std::string& log) {
    const size_t size = log.size();
    if (size <= g_DebugOverlayLogLimit) return;
    for (size_t i = 0; i < size; ++i) {
        char c = log[i];
        if (c != '\n' && c != '\r') continue;
        size_t next = i + 1;
        if (next < size && (log[next] == '\n' || log[next] == '\r') && log[next] != c) ++next;
        if (size - next <= g_DebugOverlayLogLimit) {
            log.erase(0, next);
            return;
        }
        i = next - 1;
    }
}

}  // namespace

void DebugOverlay_AppendLog(const char* text) {
    if (!text) return;
    LogLock lock;
    g_DebugOverlayLog.append(text);
    TrimFront(g_DebugOverlayLog);
}

void DebugOverlay_ClearLog() {
    LogLock lock;
    std::string().swap(g_DebugOverlayLog);
}

std::string DebugOverlay_CopyLog() {
    LogLock lock;
    return g_DebugOverlayLog;
}
