#include "Files/Debug/Debug_Console.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

TConsole g_OutputConsole(0);
TConsole g_DebugConsole(1);
DummyConsole g_SilentConsole;

namespace {

struct LogFile {
    std::string path;
    bool enabled = false;
};

LogFile g_LogFiles[2];
bool g_SystemDebugOutput = false;
void (*g_OverlaySink)(const char*) = nullptr;

constexpr size_t kLineBytes = 4096;

// Audio, loader and worker threads print too; one line at a time reaches each destination.
std::recursive_mutex g_RouteMutex;

void RouteLine(unsigned char selector, const char* text) {
    std::lock_guard<std::recursive_mutex> hold(g_RouteMutex);
    if (g_OverlaySink) g_OverlaySink(text);
    if (g_SystemDebugOutput) std::fputs(text, stderr);
    const LogFile& file = g_LogFiles[selector & 1];
    if (file.enabled) {
        // Opened and closed on every line so that a crash loses nothing already logged.
        if (FILE* f = std::fopen(file.path.c_str(), "a+")) {
            std::fprintf(f, "%s", text);
            std::fclose(f);
        }
    }
    char folded[kLineBytes];
    size_t out = 0;
    for (size_t i = 0; text[i]; ++i) {
        char c = text[i];
        char next = text[i + 1];
        if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) {
            folded[out++] = '\n';
            ++i;
        } else {
            folded[out++] = c;
        }
    }
    folded[out] = '\0';
    std::fputs(folded, stdout);
    std::fflush(stdout);
}

void FormatAndRoute(unsigned char selector, const char* format, va_list args) {
    if (!format) return;
    char text[kLineBytes];
    std::vsnprintf(text, sizeof text, format, args);
    RouteLine(selector, text);
}

} // namespace

void (*g_ConsoleCaptureSink)(const char* line) = nullptr;

void TConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (void (*sink)(const char*) = __atomic_load_n(&g_ConsoleCaptureSink, __ATOMIC_ACQUIRE)) {
        va_list copy;
        va_copy(copy, args);
        char text[kLineBytes];
        text[0] = '\0';
        if (format) std::vsnprintf(text, sizeof text, format, copy);
        va_end(copy);
        sink(text);
    }
    FormatAndRoute(m_selector, format, args);
    va_end(args);
}

void DummyConsole::Output(const char* format, ...) {
    if (!m_enabled) return;
    va_list args;
    va_start(args, format);
    FormatAndRoute(0, format, args);
    va_end(args);
}

static void SetLogFile(int selector, const char* path) {
    g_LogFiles[selector].path = path ? path : "";
    g_LogFiles[selector].enabled = path && *path;
}

void ConsoleRouting_SetOutputFile(const char* path) { SetLogFile(0, path); }

void ConsoleRouting_SetDebugOutputFile(const char* path) {
    SetLogFile(1, path);
    // The switch turns the silent console on for good; clearing the file (null) does not.
    if (path) ConsoleRouting_EnableSilentConsole();
}

void ConsoleRouting_SetSystemDebugOutput(bool on) { g_SystemDebugOutput = on; }
void ConsoleRouting_SetOverlaySink(void (*sink)(const char*)) {
    // Other threads may be printing as the overlay starts.
    std::lock_guard<std::recursive_mutex> hold(g_RouteMutex);
    g_OverlaySink = sink;
}
void ConsoleRouting_EnableSilentConsole() { g_SilentConsole.m_enabled = true; }
