#include "Files/Runner/Runner_CommandLine.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

bool g_CodeExecutionEnabled = true;
bool g_DebugMode = false;
bool g_NoExtensionCalls = false;
bool g_InputRecord = false;
bool g_InputPlayback = false;
bool g_NoAudio = false;
bool g_InAWindow = false;
uint32_t g_DebugOverlayMask = 0;

bool g_Trace = false;
bool g_MinidumpsOn = false;
bool g_FullMinidump = false;
char* g_MinidumpDir = nullptr;
char* g_ExitFile = nullptr;
char* g_InputFileName = nullptr;
bool g_SleepMarginFromCommandLine = false;
bool g_NoVertexBuffersFromCommandLine = false;
bool g_MultiVertexBuffersFromCommandLine = false;
bool g_ManualVSyncFromCommandLine = false;
int32_t g_MonitorChoice = MONITOR_DEFAULT;
int32_t g_MonitorIndex = 0;
char* g_ProfileDumpFile = nullptr;
int32_t g_ProfileDumpSeconds = 0;
bool g_Headless = false;
bool g_NetworkDebug = false;
bool g_Wallpaper = false;
bool g_JsonErrors = false;
bool g_NoDirectInput = false;

namespace {

char* g_Parameters[kCommandLineMaxParameters];
int32_t g_ParameterCount = 0;

void ClearParameters() {
    for (int32_t i = 0; i < g_ParameterCount; ++i) MemoryManager_Free(g_Parameters[i]);
    g_ParameterCount = 0;
}

void SetText(char*& field, const char* value) {
    if (field) MemoryManager_Free(field);
    field = MemoryManager_Strdup(value ? value : "");
}

bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

// Reads one token into `token` (at most kCommandLineTokenBytes - 1 bytes; the rest of a longer
// token is skipped). Returns the position after it, or null when the text has no more tokens.
const char* NextToken(const char* p, char* token) {
    while (*p && IsSeparator(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return nullptr;
    bool quoted = false;
    int n = 0;
    for (; *p; ++p) {
        char c = *p;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(static_cast<unsigned char>(c))) break;
        if (n < kCommandLineTokenBytes - 1) token[n++] = c;
    }
    token[n] = '\0';
    if (g_ParameterCount < kCommandLineMaxParameters) g_Parameters[g_ParameterCount++] = MemoryManager_Strdup(token);
    return p;
}

void OpenOverlay(uint32_t bits) { g_DebugOverlayMask |= bits; }

} // namespace

int32_t CommandLine_ReadDecimal(const char* text) {
    if (!text) return 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void ParseCommandLine(const char* text) {
    g_OutputConsole.Output("\n***************************************\n *     Kilnworks v%d.%d.%d.%d    *\n"
                           "***************************************\n",
                           2026, 0, 0, 23);
    g_CodeExecutionEnabled = true;
    g_DebugMode = false;
    g_NoExtensionCalls = false;
    g_InputRecord = false;
    g_InputPlayback = false;
    g_NoAudio = false;
    g_InAWindow = false;
    g_DebugOverlayMask = 0;
    if (!text) return;
    ClearParameters();

    // Static: 4 KiB tokens would be heavy on the stack of a small thread.
    static char token[kCommandLineTokenBytes];
    static char argument[kCommandLineTokenBytes];
    const char* p = text;
    // An argument at the end of the text reads as empty.
    auto readArgument = [&]() -> const char* {
        argument[0] = '\0';
        if (p) p = NextToken(p, argument);
        return argument;
    };
    while (p && *p) {
        p = NextToken(p, token);
        if (!p) break;
        const char* t = token;
        if (!std::strcmp(t, "-debug")) {
            if (!g_GameFileName) {
                g_DebugMode = true;
                g_DebugOverlayMask = g_DebugOverlayMinimised = 0x40000002;  // FPS open and collapsed
            }
        } else if (!std::strcmp(t, "-trace")) {
            g_Trace = true;
        } else if (!std::strcmp(t, "-ext")) {
            g_NoExtensionCalls = true;
        } else if (!std::strcmp(t, "-noerrors")) {
            ShowErrorDialogs = false;
        } else if (!std::strcmp(t, "-oldexec")) {
            g_CodeExecutionEnabled = false;
        } else if (!std::strcmp(t, "-noaudio")) {
            g_NoAudio = true;
        } else if (!std::strcmp(t, "-inawindow")) {
            g_InAWindow = true;
        } else if (!std::strcmp(t, "-minidump")) {
            g_MinidumpsOn = true;
        } else if (!std::strcmp(t, "-fullminidump")) {
            g_MinidumpsOn = true;
            g_FullMinidump = true;
        } else if (!std::strcmp(t, "-outputdebugstring")) {
            ConsoleRouting_SetSystemDebugOutput(true);
        } else if (!std::strcmp(t, "-minidumpdir")) {
            SetText(g_MinidumpDir, readArgument());
        } else if (!std::strcmp(t, "-game")) {
            Runner_SetGameFileName(readArgument());
        } else if (!std::strcmp(t, "-exit")) {
            SetText(g_ExitFile, readArgument());
        } else if (!std::strcmp(t, "-dir") || !std::strcmp(t, "-vxdebugpath")) {
            readArgument();
        } else if (!std::strcmp(t, "-record")) {
            g_InputRecord = true;
            SetText(g_InputFileName, readArgument());
        } else if (!std::strcmp(t, "-audiodebug")) {
            OpenOverlay(0x40000010);
        } else if (!std::strcmp(t, "-networkdebug")) {
            g_NetworkDebug = true;
        } else if (!std::strcmp(t, "-playback")) {
            g_InputPlayback = true;
            SetText(g_InputFileName, readArgument());
        } else if (!std::strcmp(t, "-output")) {
            ConsoleRouting_SetOutputFile(readArgument());
        } else if (!std::strcmp(t, "-debugoutput")) {
            ConsoleRouting_SetDebugOutputFile(readArgument());
        } else if (!std::strcmp(t, "-headless")) {
            g_Headless = true;
            g_MinidumpsOn = true;
        } else if (!std::strcmp(t, "-profiledump")) {
            SetText(g_ProfileDumpFile, readArgument());
            g_ProfileDumpSeconds = CommandLine_ReadDecimal(readArgument());
        } else if (!std::strcmp(t, "-sleepmargin")) {
            g_SleepMargin = CommandLine_ReadDecimal(readArgument());
            g_SleepMarginFromCommandLine = true;
        } else if (!std::strcmp(t, "-novb")) {
            SingleVertexBuffer = false;
            NoVertexBuffers = true;
            g_NoVertexBuffersFromCommandLine = true;
        } else if (!std::strcmp(t, "-multivb")) {
            SingleVertexBuffer = false;
            g_MultiVertexBuffersFromCommandLine = true;
        } else if (!std::strcmp(t, "-manualvsync")) {
            ManualVSync = true;
            g_ManualVSyncFromCommandLine = true;
        } else if (!std::strcmp(t, "-nodirectinput")) {
            g_NoDirectInput = true;
        } else if (!std::strcmp(t, "-wallpaper")) {
            g_Wallpaper = true;
        } else if (!std::strcmp(t, "-jsonErrors")) {
            g_JsonErrors = true;
        } else if (!std::strcmp(t, "-monitor")) {
            const char* a = readArgument();
            if (!std::strcmp(a, "main")) {
                g_MonitorChoice = MONITOR_MAIN;
            } else if (!std::strcmp(a, "span")) {
                g_MonitorChoice = MONITOR_SPAN;
            } else {
                g_MonitorChoice = MONITOR_INDEX;
                g_MonitorIndex = CommandLine_ReadDecimal(a);
            }
        } else if (!std::strcmp(t, "-normalprocesspriority")) {
            g_HighPriority = false;
        }
    }
}

int32_t GetParameterCount() { return g_ParameterCount; }

char* GetParameterString(int32_t index) {
    if (index < 0 || index >= g_ParameterCount) return nullptr;
    return MemoryManager_Strdup(g_Parameters[index]);
}
