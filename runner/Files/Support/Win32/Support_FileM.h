#pragma once
// Directory services on UTF-8 paths.

// The path names an existing directory.
bool DirectoryExistsUTF8(const char* path);
// Creates the directory and every missing parent; true when it exists afterwards. A failure
// prints "Error creating directory %s (error code %u)\n" on the error console.
bool CreateDirectoryUTF8(const char* path);
// The process's current directory without a trailing separator, in a block from the memory
// manager that the caller frees; null when it cannot be read.
char* GetCurrentDirectoryUTF8();
