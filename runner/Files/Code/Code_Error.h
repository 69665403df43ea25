#pragma once
// Runtime errors of the script runtime and the built-ins. Every error goes through
// RaiseRuntimeError, which throws the script exception unless errors are suppressed, in which
// case it only sets ErrorOccurred and the caller goes on with a neutral value.
#include <cstdint>

#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"

extern bool ErrorSuppressed;
extern bool ErrorOccurred;
// Set by debug_event("ErrorOnWarning"): warnings are raised as errors.
extern bool ErrorOnWarning;
// Set by debug_event("BreakOnError"): the error dialog first breaks into an attached debugger.
extern bool BreakOnError;
// A debugger break when a tracer is attached to the process; nothing otherwise.
void BreakIntoDebugger();
// Installed by exception_unhandled_handler: a method, or undefined.
extern RValue UnhandledExceptionHandler;
// The try machinery's flag that a thrown value is on its way to an interpreted handler.
extern bool VMExceptionPending;

// Formats into 1024 bytes (at most 1023 characters) and hands the text to ReportScriptError.
void RaiseRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the text passed through "%s", so percent signs survive.
void RaiseRuntimeErrorText(const char* text);
// "Warning! - %s(%d) : %s\n" on the output console with the running compiled function's name
// and line + 1; raised as an error instead while ErrorOnWarning is set.
void ReportWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The console output of native extensions: at most 1023 characters on the debug console.
void RunnerInterface_ConsoleOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The script exception thrown through the native exception mechanism. It carries one value
// (the exception struct, or whatever a script threw), copied with a reference added when the
// exception object is copied.
class VXKWLException {
public:
    explicit VXKWLException(const RValue* value);
    VXKWLException(const VXKWLException& other);
    VXKWLException& operator=(const VXKWLException& other);
    ~VXKWLException();

    RValue m_value;
};

// out (released first) becomes the exception struct {message, longMessage, script, line,
// stacktrace}. The stack-trace texts are memory-manager blocks that this call takes over and
// frees; null texts count as empty.
void VXKWLException_Create(RValue* out, const char* message, const char* longMessage, const char* script,
                           int32_t line, char** stackTrace, int32_t count);

// The last-chance handler: the game's handler when one is installed, else the "#"-framed
// report (or the JSON form under -jsonErrors); then shutdown and the process ends.
[[noreturn]] void HandleUncaughtException(const VXKWLException& exception);

// A console that collects what is written to it, to assemble error texts.
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    bool Ready() override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Appends text as it stands (no formatting, no length limit).
    void Append(const char* text);
    const char* Text() const { return m_text ? m_text : ""; }
    uint32_t Length() const { return m_length; }

private:
    char* m_text;
    uint32_t m_length;
    uint32_t m_capacity;
};
