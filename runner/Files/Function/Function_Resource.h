#pragma once
// The end of the runner's error path, and the asset names used in messages and text forms.

struct RValueString;

// While set (start-up, before the game data's variable tables exist), script errors are shown
// and end the game instead of being thrown. Start-up sets it and VariableTables_Init clears it.
extern bool ScriptErrorsShowOnly;

// The error state of the built-in variables: the text of the last error shown (null before
// the first) and whether one was shown; scripts may assign both.
extern RValueString* error_last;
extern bool error_occurred;
// Set when a shown error ends the game; every later display then does nothing. Cleared only
// before the next game of an -exit chain.
extern bool FatalErrorRaised;
// The error form may be shown (cleared by -noerrors).
extern bool ShowErrorDialogs;

// Puts the message into context (the headline of the event, timeline moment, room creation
// code or shader compilation, and the running compiled functions) and, on the main thread
// while scripts can run, throws it as the script exception with its exception struct;
// otherwise shows it through ShowErrorMessage and returns.
void ReportScriptError(const char* text);
// The fatal display: the error form (unless headless or -noerrors), "ERROR!!! :: %s\n" on the
// output console (unless errors are suppressed), error_last and error_occurred, then the end of
// the game through room request -400 and the quit message.
void ShowErrorMessage(const char* text);
// Lays the text out for the error form (under a rule, CR LF line ends, tabs as seven spaces)
// and shows it, or hands it to a connected debugger and waits while it pauses the game.
void ShowErrorBox(const char* text);

// The asset's name, or null when the index is negative, the kind has no table or the asset
// does not exist. Scripts are named without their "kwl_Script_" prefix.
const char* Asset_GetName(int index, int assetKind);
// The index of the asset with this name and its kind (written only when found), -1 when no
// asset table knows the name. The tables are asked in a fixed order (objects first), so an
// object and a sprite of one name give the object.
int Asset_Find(const char* name, int* outKind);
