#include "Files/Support/Win32/Support_FileM.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "Files/Debug/Debug_Console.h"
#include "Platform/MemoryManager.h"

bool DirectoryExistsUTF8(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectoryUTF8(const char* path) {
    if (!path || !*path) return false;
    if (DirectoryExistsUTF8(path)) return true;
    std::string text = path;
    size_t cut = text.find_last_of("/\\");
    if (cut != std::string::npos && cut > 0) {
        std::string parent = text.substr(0, cut);
        if (!CreateDirectoryUTF8(parent.c_str())) return false;
    }
    // A trailing separator names the same directory as its parent's text did.
    if (cut != std::string::npos && cut + 1 == text.size()) return DirectoryExistsUTF8(path);
    if (mkdir(path, 0755) != 0 && !DirectoryExistsUTF8(path)) {
        g_DebugConsole.Output("Error creating directory %s (error code %u)\n", path, static_cast<unsigned>(errno));
        return false;
    }
    return true;
}

char* GetCurrentDirectoryUTF8() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return nullptr;
    size_t length = std::strlen(buffer);
    // The root keeps its one separator.
    while (length > 1 && buffer[length - 1] == '/') buffer[--length] = '\0';
    char* text = static_cast<char*>(MemoryManager_Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(text, buffer, length + 1);
    return text;
}
