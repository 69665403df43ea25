#pragma once
// The end of the runner's error path, and the asset names used in messages and text forms.

// Puts the message into context and throws it as the script exception on the main thread;
// elsewhere shows it through ShowErrorMessage and returns.
void ReportScriptError(const char* text);
// The fatal display; ends the game.
void ShowErrorMessage(const char* text);
// The text of the last error shown, empty when none.
const char* ScriptError_LastText();

// The asset's name, or null when the asset does not exist.
const char* Asset_GetName(int index, int assetKind);
