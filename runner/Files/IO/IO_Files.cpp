#include "Files/IO/IO_Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "Platform/MemoryManager.h"
#include "Win32/Win32_Paths.h"

std::string GetWorkingDirectory() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return std::string();
    std::string dir = buffer;
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

static bool IsPlainFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ResolveBundlePath(const char* name) {
    if (!name) return std::string();
    if (name[0] == '/' || IsPlainFile(name)) return name;
    std::string inGame = std::string(GetGameDirectory()) + name;
    return IsPlainFile(inGame) ? inGame : std::string(name);
}

bool FileExistsInBundle(const char* name) { return name && *name && IsPlainFile(ResolveBundlePath(name)); }

std::string ResolveSavePath(const char* name) {
    if (!name) return std::string();
    if (name[0] == '/') return name;
    return std::string(GetSavePrePend()) + name;
}

static uint8_t* ReadWhole(const std::string& path, uint32_t* size) {
    *size = 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    uint8_t* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long length = std::ftell(f);
        if (length >= 0 && static_cast<unsigned long>(length) <= 0xFFFFFFFFul && std::fseek(f, 0, SEEK_SET) == 0) {
            // One spare zero byte, so that a text read from the image always meets an end.
            data = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
            if (data && std::fread(data, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
                MemoryManager_Free(data);
                data = nullptr;
            } else if (data) {
                *size = static_cast<uint32_t>(length);
            }
        }
    }
    std::fclose(f);
    return data;
}

uint8_t* ReadBundleFile(const char* name, uint32_t* size) { return ReadWhole(ResolveBundlePath(name), size); }
uint8_t* ReadSaveFile(const char* name, uint32_t* size) { return ReadWhole(ResolveSavePath(name), size); }

void ShowMessageBoxUTF8(const char* text, const char* caption) {
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text ? text : "");
}
