#include "Win32/Win32_Crash.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <unistd.h>

#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Win32/Win32_Paths.h"
#include "host/crash/Crash.h"
#include "host/crash/SafeWrite.h"
#include "host/window/Window.h"

namespace {

// The records of the compiled functions running, innermost first, as "name (line n)". Only
// reads memory and formats by hand: it runs inside the signal handler.
void WalkStackTraceRecords(void (*emit)(void* context, const char* text), void* context) {
    int depth = 0;
    for (const StackTraceRecord* r = StackTraceHead; r && depth < 256; r = r->previous, ++depth) {
        char text[320];
        size_t n = 0;
        for (const char* p = r->name ? r->name : "<unknown>"; *p && n < 256; ++p) text[n++] = *p;
        const char* middle = " (line ";
        for (const char* p = middle; *p; ++p) text[n++] = *p;
        int64_t line = r->line;
        if (line < 0) {
            text[n++] = '-';
            line = -line;
        }
        char digits[24];
        int d = 0;
        do {
            digits[d++] = char('0' + line % 10);
            line /= 10;
        } while (line > 0);
        while (d > 0) text[n++] = digits[--d];
        text[n++] = ')';
        text[n] = '\0';
        emit(context, text);
    }
}

const char* CurrentStackTraceName() { return StackTraceHead ? StackTraceHead->name : nullptr; }

}  // namespace

CrashScriptStackWalker g_CrashScriptStackWalker = WalkStackTraceRecords;
const char* (*g_CrashCurrentCodeName)() = CurrentStackTraceName;
void (*g_CrashAudioQuit)() = nullptr;

namespace {

void EmitLine(void* context, const char* text) {
    static_cast<host::crash::SafeWriter*>(context)->Text(text).Char('\n');
}

// The script stack into the report file.
void ReportScriptStack(int fd) {
    host::crash::SafeWriter w(fd);
    if (g_CrashScriptStackWalker) g_CrashScriptStackWalker(EmitLine, &w);
    else w.Text("(not available)\n");
}

}  // namespace

void CrashFilter_Install() {
    if (!g_MinidumpsOn) return;
    host::crash::SetReportHook(ReportScriptStack);
    host::crash::Install(CrashFilter, g_FullMinidump);
}

void CrashFilter(const host::crash::CrashInfo& info) {
    {
        host::crash::SafeWriter out(STDOUT_FILENO);
        out.Text("\n").Text("Exception detected during headless!\n").Text("KWL stack frame is!\n");
        if (g_CrashScriptStackWalker) g_CrashScriptStackWalker(EmitLine, &out);
        const char* name = g_CrashCurrentCodeName ? g_CrashCurrentCodeName() : nullptr;
        if (name && name[0]) out.Text("Failing function is\n").Text(name);
    }
    if (g_MinidumpsOn) CreateMiniDump(&info);
    // In place of raising the script error (nothing may be thrown from here): its text.
    host::crash::SafeWriter out(STDOUT_FILENO);
    out.Text("Exception happened code=").Hex(uint32_t(info.signal), 8).Text(" address=");
    out.Pointer(info.address).Char('\n');
    out.Flush();
    _exit(1);
}

void CreateMiniDump(const host::crash::CrashInfo* info) {
    char uuid[37];
    host::crash::MakeUuid(uuid);
    host::crash::SafeWriter out(STDOUT_FILENO);
    out.Text("CreateMiniDump called...\n").Text("minidump - ").Text(uuid).Char('\n');
    const char* folder = g_MinidumpDir && g_MinidumpDir[0] ? g_MinidumpDir : Paths_SavePrePendIfMade();
    host::crash::CrashInfo none;
    char path[4096] = {};
    int error = host::crash::WriteReport(folder, uuid, info ? *info : none, g_FullMinidump, path, sizeof path);
    if (error != 0) {
        out.Text("CreateFile ").Text(path).Text(" failed. Error: ").Dec(error).Text(" \n");
        return;
    }
    out.Text("Minidump created.\n");
    out.Text("Minidump filepath is ");
    char cwd[4096];
    if (path[0] != '/' && getcwd(cwd, sizeof cwd)) out.Text(cwd).Char('/');
    out.Text(path).Text(".\n");
}

void RuntimeErrorHook(int errorType, const char* file, int line, const char* module) {
    std::printf("Error type %d at %s line %d in %s", errorType, file ? file : "", line, module ? module : "");
    std::fflush(stdout);
    std::exit(1);
}

void QuitAfterFatalError() {
    if (g_CrashAudioQuit) g_CrashAudioQuit();
    host::window::PostQuitMessage(0);
}

void PrintWide(const wchar_t* format, ...) {
    wchar_t wide[2048];
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(wide, sizeof wide / sizeof wide[0], format, args);
    va_end(args);
    if (n < 0) n = int(std::wcslen(wide));
    std::string text;
    for (int i = 0; i < n; ++i) {
        uint32_t c = uint32_t(wide[i]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | (c >> 18));
            text += char(0x80 | ((c >> 12) & 0x3F));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

float Display_GetFrequency() { return float(host::window::DisplayRefreshRate(host::window::CurrentDisplay())); }
