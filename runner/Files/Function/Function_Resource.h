#pragma once
// The end of the runner's error path, and the asset names used in messages and text forms.

// While set (start-up, before the game data's variable tables exist), script errors are shown
// and end the game instead of being thrown. Start-up sets it and the data loader clears it.
extern bool ScriptErrorsShowOnly;

// Puts the message into context (headline, the running compiled functions) and, on the main
// thread while scripts can run, throws it as the script exception with its exception struct;
// otherwise shows it through ShowErrorMessage and returns.
void ReportScriptError(const char* text);
// The fatal display: logs "ERROR!!! :: %s\n", records the text and ends the game. After the
// first fatal display every later one does nothing until ScriptError_ClearFatal.
void ShowErrorMessage(const char* text);
// The text of the last error shown, empty when none.
const char* ScriptError_LastText();
// Whether an error has been shown (error_occurred).
bool ScriptError_Occurred();
// Forgets that a fatal error was shown (a restart of the outer start-up loop).
void ScriptError_ClearFatal();

// The asset's name, or null when the asset does not exist.
const char* Asset_GetName(int index, int assetKind);
// The index of the asset with this name and its kind (written only when found), -1 when no
// asset table knows the name. No asset table answers yet.
int Asset_Find(const char* name, int* outKind);
