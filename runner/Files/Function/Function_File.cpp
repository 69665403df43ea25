#include "Files/Function/Function_File.h"

#include <cstring>
#include <string>

#include "Files/Support/Win32/Support_FileM.h"

void FileCreateDirectories(const char* path) {
    if (!path) return;
    size_t length = strnlen(path, 2048);
    if (length == 0 || length >= 2048) return;
    std::string text(path, length);
    size_t cut = text.find_last_of("/\\");
    if (cut == std::string::npos || cut == 0) return;
    CreateDirectoryUTF8(text.substr(0, cut).c_str());
}
