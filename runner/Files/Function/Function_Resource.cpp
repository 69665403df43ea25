#include "Files/Function/Function_Resource.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

bool ScriptErrorsShowOnly = false;

namespace {

std::string g_LastErrorText;
bool g_ErrorOccurred = false;
bool g_FatalErrorRaised = false;

constexpr size_t kHeadlineBytes = 32768;

// The event context comes from the current event record; outside every handler, in room
// creation code (-2) and in timeline moments (100000) no object event is named.
bool InObjectEvent() { return g_EventDepth > 0 && g_EventType >= 0 && g_EventType != 100000; }
const char* EventDisplayName() { return InObjectEvent() ? Event_GetName(g_EventType, g_EventNumber) : "<undefined>"; }
const char* EventObjectName() {
    const char* name = InObjectEvent() ? Object_GetName(g_EventObject) : nullptr;
    return name ? name : "<undefined>";
}
int32_t EventActionNumber() { return 1; }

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

} // namespace

void ReportScriptError(const char* text) {
    if (!text) text = "";
    const char* script = StackTraceHead && StackTraceHead->name ? StackTraceHead->name : "unknown";
    int32_t line = StackTraceHead ? StackTraceHead->line : 0;

    std::string headline(kHeadlineBytes, '\0');
    std::snprintf(headline.data(), kHeadlineBytes, "ERROR in action number %d\nof %s for object %s:\n%s",
                  EventActionNumber(), EventDisplayName(), EventObjectName(), text);
    headline.resize(std::strlen(headline.c_str()));

    TErrStreamConsole longMessage;
    longMessage.Append(headline.c_str());
    longMessage.Append("\n");

    if (!ScriptErrorsShowOnly && IsMainThread()) {
        std::vector<char*> lines = StackTraceLines();
        RValue value;
        value.flags = 0;
        RValue_InitUndefined(&value);
        VXKWLException_Create(&value, text, longMessage.Text(), script, line, lines.data(),
                              static_cast<int32_t>(lines.size()));
        VXKWLException exception(&value);
        RValue_Release(&value);
        throw exception;
    }
    ShowErrorMessage(longMessage.Text());
}

void ShowErrorMessage(const char* text) {
    if (g_FatalErrorRaised) return;
    if (BreakOnError) BreakIntoDebugger();
    // No error form exists yet: the error goes to the log only.
    g_LastErrorText = text ? text : "";
    if (!ErrorSuppressed) g_OutputConsole.Output("ERROR!!! :: %s\n", g_LastErrorText.c_str());
    g_ErrorOccurred = true;
    // Ending the game (room request -400 and the quit message) joins with the room flow.
    g_FatalErrorRaised = true;
}

const char* ScriptError_LastText() { return g_LastErrorText.c_str(); }
bool ScriptError_Occurred() { return g_ErrorOccurred; }
void ScriptError_ClearFatal() { g_FatalErrorRaised = false; }

// No assets are loaded yet.
const char* Asset_GetName(int, int) { return nullptr; }
int Asset_Find(const char*, int*) { return -1; }

// ---- Tile-set queries ----
// Stand-ins until the tile-set built-ins are built: real -1, nothing read.
LAYER_STANDIN_ROW(tileset_get_name, 1)
LAYER_STANDIN_ROW(tileset_get_info, 1)
