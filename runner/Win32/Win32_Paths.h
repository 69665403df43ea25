#pragma once
// The paths the runner builds file names on: the game's folder, the save-area prefix and the
// executable's path. Each is made on first use and then returned unchanged. Paths use '/'.
#include <cstdint>

// The game data file's folder with a trailing '/': "./" for a bare file name or no file.
const char* GetGameDirectory();
// The per-user save folder "$XDG_DATA_HOME/<game name>/" (default ~/.local/share/<game name>/).
// When no such folder can be found the prefix is the absolute current folder. Before the game
// name is known the answer is an empty text and nothing is kept.
const char* GetSavePrePend();
const char* GetExecutablePathUTF8();
// The save prefix when it has been made, else an empty text; makes nothing (crash path).
const char* Paths_SavePrePendIfMade();

// The header's part (the game name and the window flags; 0x2000 asks for the roaming folder,
// which is the same folder here). The header reader calls this; RestartCheck calls
// Paths_ResetSavePrePend so that the next game's header makes the prefix again.
void Paths_SetGameHeader(const char* gameName, uint32_t windowFlags);
void Paths_ResetSavePrePend();
// Forgets the game directory too (tests, a new game file).
void Paths_ResetGameDirectory();

// The computations, for tests: folder of a file name; the save prefix from the environment
// (home may be null) and a game name; false when no folder can be found.
void Paths_DirectoryOf(const char* fileName, char* out, int size);
bool Paths_MakeSavePrePend(const char* dataHome, const char* home, const char* gameName, char* out, int size);
