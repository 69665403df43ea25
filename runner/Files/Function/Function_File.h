#pragma once
// The file built-ins' module functions.

// Creates every missing folder of a file path (the text before its last '/' or '\'); a path
// without a separator, an empty one or one of 2048 bytes or more creates nothing.
void FileCreateDirectories(const char* path);

// Clears both file slot tables, then registers the file module's built-ins (the "File.." group).
void File_RegisterBuiltins();
// Game end: closes every open file slot, writing back those open for writing.
void CloseAllOpenFiles();

// The INI object the ini_* built-ins work on, or null. An object still open at game end is
// neither written nor released.
class IniFile;
extern IniFile* g_CurrentIniFile;
// ini_open for compiled code: saves and replaces the current object; a null or empty name does
// nothing.
void Fast_ini_open(const char* name);

// The names the last file_find_first found, read by file_find_next.
class FileFindList;
extern FileFindList g_FileFindList;
