#pragma once
// Stand-in for the file services of the platform layer until they land: the "bundle" is the
// game's folder (or the working folder for a relative name), the save area the save prefix.
#include <cstdint>
#include <string>

std::string GetWorkingDirectory();
bool FileExistsInBundle(const char* name);
std::string ResolveBundlePath(const char* name);
std::string ResolveSavePath(const char* name);
// The whole file in a block from the memory manager, or null (missing, unreadable, or larger
// than 4 GiB - 1, which the data file's 32-bit sizes cannot describe).
uint8_t* ReadBundleFile(const char* name, uint32_t* size);
uint8_t* ReadSaveFile(const char* name, uint32_t* size);

// A modal message; without a window (always, for now) the text goes to standard error.
void ShowMessageBoxUTF8(const char* text, const char* caption);
