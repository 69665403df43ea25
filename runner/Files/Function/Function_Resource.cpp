#include "Files/Function/Function_Resource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/IO/IO_Main.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Crash.h"
#include "Win32/Win32_ErrorForm.h"

bool ScriptErrorsShowOnly = false;
RValueString* error_last = nullptr;
bool error_occurred = false;
bool FatalErrorRaised = false;
bool ShowErrorDialogs = true;

namespace {

constexpr size_t kHeadlineBytes = 32768;
constexpr int32_t kRoomCreationCode = -2, kShaderCompile = -1, kTimelineMoment = 100000;

// Outside every event handler no object event is named.
bool InObjectEvent() { return g_EventDepth > 0 && g_EventType >= 0 && g_EventType != kTimelineMoment; }
const char* EventDisplayName() { return InObjectEvent() ? Event_GetName(g_EventType, g_EventNumber) : "<undefined>"; }
const char* OrUndefined(const char* name) { return name ? name : "<undefined>"; }
const char* EventObjectName() { return OrUndefined(InObjectEvent() ? Object_GetName(g_EventObject) : nullptr); }

// Where the interpreted frame stands in its source, when its code has debug information.
struct FramePosition {
    bool found = false;
    int32_t line = 0;
    std::string file; // of a "#line" directive; empty when none
    std::string text;
};

FramePosition CurrentFramePosition() {
    FramePosition position;
    const VMFrame* frame = CurrentVMFrame;
    if (!frame || !frame->lineTable || !frame->source) return position;
    const DebugLineEntry* entry = DebugInfo_FindLineEntry(frame->lineTable, frame->currentOffset);
    if (!entry) return position;
    char* file = nullptr;
    position.line = DebugInfo_GetSourceLine(entry, frame->source, &file);
    if (file) {
        position.file = file;
        MemoryManager_Free(file);
    }
    position.text = DebugInfo_GetLineText(entry, frame->source);
    position.found = true;
    return position;
}

// The runner never changes event_action, so the action number is 1, unless the interpreted
// code's source is an object event's, whose name ends in its action number.
int32_t EventActionNumber(const std::string& sourceName = std::string()) {
    if (sourceName.compare(0, 10, "kwl_Object") == 0) {
        size_t digits = sourceName.size();
        while (digits > 0 && sourceName[digits - 1] >= '0' && sourceName[digits - 1] <= '9') --digits;
        if (digits < sourceName.size() && sourceName.size() - digits < 9) return std::atoi(sourceName.c_str() + digits);
    }
    return 1;
}

// One line per running compiled function, innermost first; memory-manager texts.
std::vector<char*> StackTraceLines() {
    std::vector<char*> lines;
    for (StackTraceRecord* r = StackTraceHead; r; r = r->previous) {
        const char* name = r->name ? r->name : "";
        char line[1100];
        if (r->line < 0) std::snprintf(line, sizeof line, "%s", name);
        else std::snprintf(line, sizeof line, "%s (line %d)", name, r->line);
        lines.push_back(MemoryManager_Strdup(line));
    }
    return lines;
}

const char* FrameCodeName() {
    return CurrentVMFrame && CurrentVMFrame->code && CurrentVMFrame->code->m_name ? CurrentVMFrame->code->m_name
                                                                                   : nullptr;
}

// The headline for the context the error was raised in. The formats keep their leading "%s",
// which takes the still-empty buffer and so adds nothing.
std::string Headline(const char* text, const std::string& sourceName) {
    std::string buffer(kHeadlineBytes, '\0');
    char* out = buffer.data();
    const char* empty = "";
    switch (g_EventType) {
    case kRoomCreationCode:
        std::snprintf(out, kHeadlineBytes, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", empty,
                      OrUndefined(Room_GetName(g_CurrentRoomIndex)), text);
        break;
    case kShaderCompile:
        std::snprintf(out, kHeadlineBytes, "%s%s%s\n\n\n%s\n", empty,
                      Shader_ErrorContextStage() == 0 ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                                      : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ",
                      Shader_ErrorContextName(), text);
        break;
    case kTimelineMoment:
        std::snprintf(out, kHeadlineBytes, "%sERROR in action number %d\nat time step%d of time line %s:\n%s", empty,
                      EventActionNumber(sourceName), g_EventNumber, OrUndefined(TimeLine_GetName(g_EventObject)), text);
        break;
    default:
        std::snprintf(out, kHeadlineBytes, "%sERROR in action number %d\nof %s for object %s:\n%s", empty,
                      EventActionNumber(sourceName), EventDisplayName(), EventObjectName(), text);
        break;
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

} // namespace

void ReportScriptError(const char* text) {
    if (!text) text = "";
    const FramePosition position = CurrentFramePosition();
    // The script: the innermost compiled function, else the interpreted code's source name,
    // else its code name.
    const char* script = StackTraceHead && StackTraceHead->name ? StackTraceHead->name
                         : !position.file.empty()                ? position.file.c_str()
                                                                 : FrameCodeName();
    if (!script) script = "unknown";

    TErrStreamConsole longMessage;
    longMessage.Append(Headline(text, position.file).c_str());
    longMessage.Append("\n");
    if (position.found) {
        std::string where = " at " + std::string(script) + " (line " + std::to_string(position.line) + ") - " +
                            position.text + "\n";
        longMessage.Append(where.c_str());
    } else if (const char* frame = FrameCodeName()) {
        longMessage.Append(("at " + std::string(frame) + "\n").c_str());
    }

    if (!ScriptErrorsShowOnly && IsMainThread()) {
        std::vector<char*> lines = StackTraceLines();
        RValue value;
        value.flags = 0;
        RValue_InitUndefined(&value);
        // The line is the interpreted frame's source line; compiled code has none.
        VXKWLException_Create(&value, text, longMessage.Text(), script, position.found ? position.line : 0, lines.data(),
                              static_cast<int32_t>(lines.size()));
        VXKWLException exception(&value);
        RValue_Release(&value);
        throw exception;
    }
    ShowErrorMessage(longMessage.Text());
}

void ShowErrorBox(const char* text) {
    if (!text) text = "";
    const size_t n = 2 * std::strlen(text) + 256;
    std::string result = "\r\n___________________________________________\r\n", line;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            result += line;
            result += "\r\n";
            line.clear();
            // A pair of line-end bytes (CR LF, LF CR, LF LF or CR CR) makes one line end.
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else if (*p == '\t') {
            line += "       ";
        } else {
            line += *p;
        }
    }
    result += line;
    if (result.size() > n - 1) result.resize(n - 1);
    ErrorFormState.text = result.data();
    ErrorFormState.ignoreAllowed = 0;
    if (Debug_IsConnected()) {
        Debug_SetPendingMessage(result.c_str());
        Debug_SetRunState(-1);
        Debug_WaitWhilePaused();
        Debug_SetPendingMessage(nullptr);
    } else {
        ErrorForm_Show(&ErrorFormState);
    }
    ErrorFormState.text = nullptr;
}

void ShowErrorMessage(const char* text) {
    if (FatalErrorRaised) return;
    if (!text) text = "";
    if (!g_Headless && ShowErrorDialogs) ShowErrorBox(text);
    IO_ClearInputState();
    RValueString* previous = error_last;
    RValue fresh;
    fresh.flags = 0;
    RValue_InitString(&fresh, text);
    error_last = fresh.str;
    RValueString_Release(previous);
    if (!ErrorSuppressed) g_OutputConsole.Output("ERROR!!! :: %s\n", text);
    error_occurred = true;
    FatalErrorRaised = true;
    g_NewRoomRequest = -400;
    QuitAfterFatalError();
}
