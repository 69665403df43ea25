#pragma once
// The runner's options: the command line is applied first, then options.ini beside the game
// data file (Option_ReadIniSettings), then the options chunk "OPTN" of the data file
// (Option_Reset, then Option_Load). The switches themselves live with the code that reads them;
// the few that nothing else owns yet are declared here.
#include <cstdint>

class IniFile;

// Bit 0 (full screen at start; forced off by -inawindow) and bit 21 (every error shown ends
// the game; the error display already always does so).
extern bool g_OptionStartFullscreen;
extern bool g_OptionErrorsAlwaysAbort;
// The game's version numbers ("@@VersionMajor" ...), for the debug overlay's title.
extern int32_t g_GameVersionMajor, g_GameVersionMinor, g_GameVersionBuild, g_GameVersionRevision;

// The switches marked as reset in the options table go back to their defaults, and error
// dialogs are allowed again (undoing -noerrors). Called as the game data starts loading.
void Option_Reset();
// Reads the options chunk. False only for a chunk of the current layout whose version is not 2
// (nothing applied); a chunk of the older layout applies nothing. Offsets of texts are checked
// against the data image; a constant whose texts lie outside it is skipped.
bool Option_Load(const uint8_t* payload, uint32_t length, const uint8_t* image);
// Applies the options.ini keys; nothing when ini is null.
void Option_ReadIniSettings(IniFile* ini);
// The platform's own options.ini hook; none here.
void Platform_IniOptionsHook(IniFile* ini);
// Asks the user for the game data file: no file dialog exists here, so the answer is always
// none (a new text from the memory manager otherwise).
char* BrowseForGameFile();
