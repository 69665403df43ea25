#include "Win32/Win32_Paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "Files/Debug/Debug_Console.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

namespace {

std::string g_GameDirectory;
std::string g_SavePrePend;
std::string g_ExecutablePath;
std::string g_HeaderGameName;
uint32_t g_HeaderWindowFlags = 0;

// A game name from the data file names one folder: no separators, no "." or "..".
std::string SafeFolderName(const char* name) {
    std::string out(name);
    for (char& c : out)
        if (c == '/' || c == '\\') c = '_';
    if (out == "." || out == "..") out = "_";
    return out;
}

// The absolute current folder with a trailing '/', the save area's last resort.
std::string CurrentFolder() {
    char* cwd = GetCurrentDirectoryUTF8();
    if (!cwd) return std::string();
    std::string folder = cwd;
    MemoryManager_Free(cwd);
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

void Paths_DirectoryOf(const char* fileName, char* out, int size) {
    if (size <= 0) return;
    const char* cut = fileName ? std::strrchr(fileName, '/') : nullptr;
    if (!cut && fileName) cut = std::strrchr(fileName, '\\');
    if (!cut) {
        std::snprintf(out, size_t(size), "./");
        return;
    }
    std::snprintf(out, size_t(size), "%.*s/", int(cut - fileName), fileName);
}

const char* GetGameDirectory() {
    if (g_GameDirectory.empty()) {
        char folder[4096];
        Paths_DirectoryOf(g_GameFileName, folder, sizeof folder);
        g_GameDirectory = folder;
    }
    return g_GameDirectory.c_str();
}

bool Paths_MakeSavePrePend(const char* dataHome, const char* home, const char* gameName, char* out, int size) {
    std::string base;
    // Relative values are to be ignored.
    if (dataHome && dataHome[0] == '/') base = dataHome;
    else if (home && home[0] == '/') base = std::string(home) + "/.local/share";
    else return false;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    int n = std::snprintf(out, size_t(size), "%s/%s/", base.c_str(), SafeFolderName(gameName).c_str());
    return n > 0 && n < size;
}

const char* GetSavePrePend() {
    if (!g_SavePrePend.empty()) return g_SavePrePend.c_str();
    if (g_HeaderGameName.empty()) return "";
    const char* home = std::getenv("HOME");
    std::string homeFromPasswd;
    if (!home || home[0] != '/') {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
            homeFromPasswd = found->pw_dir;
            home = homeFromPasswd.c_str();
        }
    }
    char prefix[4096];
    if (Paths_MakeSavePrePend(std::getenv("XDG_DATA_HOME"), home, g_HeaderGameName.c_str(), prefix, sizeof prefix))
        g_SavePrePend = prefix;
    else
        g_SavePrePend = CurrentFolder();
    g_SilentConsole.Output("SavePrePend = %s\n", g_SavePrePend.c_str());
    return g_SavePrePend.c_str();
}

const char* GetExecutablePathUTF8() {
    if (g_ExecutablePath.empty()) {
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        path[n > 0 ? n : 0] = '\0';
        g_ExecutablePath = path;
    }
    return g_ExecutablePath.c_str();
}

const char* Paths_SavePrePendIfMade() { return g_SavePrePend.c_str(); }

void Paths_SetGameHeader(const char* gameName, uint32_t windowFlags) {
    g_HeaderGameName = gameName ? gameName : "";
    g_HeaderWindowFlags = windowFlags;
}

void Paths_ResetSavePrePend() {
    g_SavePrePend.clear();
    g_HeaderGameName.clear();
    g_HeaderWindowFlags = 0;
}

void Paths_ResetGameDirectory() { g_GameDirectory.clear(); }
