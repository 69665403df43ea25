#pragma once
// The file built-ins' module functions.

// Creates every missing folder of a file path (the text before its last '/' or '\'); a path
// without a separator, an empty one or one of 2048 bytes or more creates nothing.
void FileCreateDirectories(const char* path);

// Clears both file slot tables, then registers the file module's built-ins (the "File.." group).
void File_RegisterBuiltins();
// Game end: closes every open file slot, writing back those open for writing.
void CloseAllOpenFiles();
