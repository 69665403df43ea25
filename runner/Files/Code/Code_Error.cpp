#include "Files/Code/Code_Error.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Platform/MemoryManager.h"

bool ErrorSuppressed = false;
bool ErrorOccurred = false;
bool ErrorOnWarning = false;
bool BreakOnError = false;

void BreakIntoDebugger() {
    // A trap without a tracer would end the process: only break when one is attached.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "TracerPid:", 10) == 0) tracer = std::strtol(line + 10, nullptr, 10);
    std::fclose(status);
    if (tracer != 0) std::raise(SIGTRAP);
}
RValue UnhandledExceptionHandler = {{0}, 0, VALUE_UNDEFINED};

namespace {
constexpr const char* kExecTag = "Files/Code/VM_Exec";
constexpr uint32_t kErrStreamInitial = 102400;
constexpr size_t kScratchBytes = 16384;
} // namespace

void RaiseRuntimeError(const char* format, ...) {
    if (ErrorSuppressed) {
        ErrorOccurred = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!ErrorSuppressed) ReportScriptError(text);
}

void RaiseRuntimeErrorText(const char* text) { RaiseRuntimeError("%s", text ? text : ""); }

void ReportWarning(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (ErrorOnWarning) {
        RaiseRuntimeErrorText(text);
        return;
    }
    const char* name = StackTraceHead ? StackTraceHead->name : "<unknown>";
    int32_t line = StackTraceHead ? StackTraceHead->line + 1 : 0;
    g_OutputConsole.Output("Warning! - %s(%d) : %s\n", name ? name : "<unknown>", line, text);
}

void RunnerInterface_ConsoleOutput(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_DebugConsole.Output("%s", text);
}

VXKWLException::VXKWLException(const RValue* value) { RValue_CopyInit(&m_value, value); }

VXKWLException::VXKWLException(const VXKWLException& other) { RValue_CopyInit(&m_value, &other.m_value); }

VXKWLException& VXKWLException::operator=(const VXKWLException& other) {
    if (this != &other) RValue_Assign(&m_value, &other.m_value);
    return *this;
}

VXKWLException::~VXKWLException() { RValue_Release(&m_value); }

TErrStreamConsole::TErrStreamConsole()
    : m_text(static_cast<char*>(MemoryManager_Alloc(kErrStreamInitial, kExecTag, __LINE__, false))),
      m_length(0),
      m_capacity(m_text ? kErrStreamInitial : 0) {
    if (m_text) m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
    static char scratch[kScratchBytes]; // shared, main thread only
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    Append(scratch);
}

void TErrStreamConsole::Append(const char* text) {
    if (!text) return;
    uint32_t n = static_cast<uint32_t>(std::strlen(text));
    if (m_length + n + 2 >= m_capacity) {
        uint32_t capacity = m_capacity + n + 1024;
        char* moved = static_cast<char*>(MemoryManager_Realloc(m_text, capacity, kExecTag, __LINE__, false));
        if (!moved) return;
        m_text = moved;
        m_capacity = capacity;
    }
    std::memcpy(m_text + m_length, text, n);
    m_length += n;
    m_text[m_length] = '\0';
}
