#include "Files/Function/Function_Resource.h"

#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Platform/MainThread.h"

namespace {
std::string g_LastErrorText;
}

// The message is thrown as it stands; the event context and the exception struct with its
// stack trace join it once events and structs exist.
void ReportScriptError(const char* text) {
    if (!text) text = "";
    if (IsMainThread()) {
        RValue value;
        value.flags = 0;
        RValue_InitString(&value, text);
        VXKWLException exception(&value);
        RValue_Release(&value);
        throw exception;
    }
    ShowErrorMessage(text);
}

void ShowErrorMessage(const char* text) {
    g_LastErrorText = text ? text : "";
    g_DebugConsole.Output("ERROR!!! :: %s\n", g_LastErrorText.c_str());
}

const char* ScriptError_LastText() { return g_LastErrorText.c_str(); }

// No assets are loaded yet.
const char* Asset_GetName(int, int) { return nullptr; }
