#pragma once
// The runner's log consoles. Every line goes to standard output ("\r\n" and "\n\r" pairs
// folded to "\n"), to the overlay log sink and the system debugger output when those are on,
// and to the log file of the console's selector when it is enabled.

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Ready() { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole : public tagIConsole {
public:
    explicit TConsole(unsigned char selector) : m_selector(selector) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // The silent console turns into an output console in place when switched on.
    void SetSelector(unsigned char selector) { m_selector = selector; }

private:
    unsigned char m_selector; // 0: the output file, 1: the debug-output file
};

// Prints nothing until switched on (ConsoleRouting_EnableSilentConsole).
class DummyConsole : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool m_enabled = false;
};

// Receives every line of the two TConsoles while set (the debugger's output capture); other
// threads print too, so it is read and written atomically (__atomic_*).
extern void (*g_ConsoleCaptureSink)(const char* line);
extern TConsole g_OutputConsole;
extern TConsole g_DebugConsole;
extern DummyConsole g_SilentConsole;

// Routing settings.
void ConsoleRouting_SetOutputFile(const char* path);      // -output
void ConsoleRouting_SetDebugOutputFile(const char* path); // -debugoutput (also enables the silent console)
void ConsoleRouting_SetSystemDebugOutput(bool on);        // -outputdebugstring, debug_event
void ConsoleRouting_SetOverlaySink(void (*sink)(const char* text));
void ConsoleRouting_EnableSilentConsole();
