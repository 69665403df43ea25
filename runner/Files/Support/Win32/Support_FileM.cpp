#include "Files/Support/Win32/Support_FileM.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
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

// ---- Trees, renames and path parts ---------------------------------------------------------------

namespace {

bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

char* CopyText(const char* text, size_t length) {
    char* block = static_cast<char*>(MemoryManager_Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(block, text, length);
    block[length] = '\0';
    return block;
}

// False as soon as one entry cannot be deleted.
bool DeleteTreeEntries(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        if (IsDotName(entry->d_name)) continue;
        std::string child = path + "/" + entry->d_name;
        struct stat st;
        if (lstat(child.c_str(), &st) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            ok = DeleteTreeEntries(child) && rmdir(child.c_str()) == 0;
        } else {
            // A read-only file is made writable first; a link is removed as itself.
            if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) chmod(child.c_str(), st.st_mode | S_IWUSR);
            ok = unlink(child.c_str()) == 0;
        }
        if (!ok) break;
    }
    closedir(dir);
    return ok;
}

} // namespace

void DeleteDirectoryTree(const char* path) {
    if (!path || !*path) return;
    std::string root = path;
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    struct stat st;
    if (lstat(root.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        unlink(root.c_str());
        return;
    }
    if (S_ISDIR(st.st_mode) && DeleteTreeEntries(root)) rmdir(root.c_str());
}

int FileRenameUTF8(const char* from, const char* to) {
    if (!from || !to || !*from || !*to) return -1;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the no-replace form: test, then rename.
    struct stat st;
    if (lstat(to, &st) == 0) return -1;
    return rename(from, to) == 0 ? 0 : -1;
}

char* GetFileDrive(const char*) { return CopyText("", 0); }

char* GetFileExtension(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    return dot ? CopyText(dot, std::strlen(dot)) : CopyText("", 0);
}

char* GetFileNamePart(const char* path) {
    if (!path) return CopyText("", 0);
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return CopyText(name, std::strlen(name));
}

// ---- File search and attributes ------------------------------------------------------------------

void FileFindList::Add(const char* name) {
    if (!name || IsDotName(name)) return;
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return;
    if (count == capacity) {
        int32_t grown = capacity ? capacity * 2 : 16;
        names = static_cast<char**>(MemoryManager_Realloc(names, sizeof(char*) * static_cast<size_t>(grown),
                                                          __FILE__, __LINE__, false));
        capacity = grown;
    }
    names[count++] = CopyText(name, strnlen(name, 8191));
}

void FileFindList::Clear() {
    for (int32_t i = 0; i < count; ++i) MemoryManager_Free(names[i]);
    MemoryManager_Free(names);
    names = nullptr;
    index = count = capacity = 0;
    active = false;
}

namespace {

int32_t AttributesOf(const char* path, const char* name) {
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0) return 0;
    int32_t bits = 0;
    if (!(st.st_mode & S_IWUSR)) bits |= FILE_ATTR_READONLY;
    if (name && name[0] == '.' && !IsDotName(name)) bits |= FILE_ATTR_HIDDEN;
    if (S_ISDIR(st.st_mode)) bits |= FILE_ATTR_DIRECTORY;
    else if (S_ISREG(st.st_mode)) bits |= FILE_ATTR_ARCHIVE;
    return bits;
}

void Search(FileFindList* list, const char* mask, int32_t wanted) {
    if (!mask || !*mask) return;
    std::string text = mask;
    size_t cut = text.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? "." : text.substr(0, cut == 0 ? 1 : cut);
    std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    if (pattern == "*.*") pattern = "*";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
        std::string path = folder + "/" + entry->d_name;
        int32_t bits = AttributesOf(path.c_str(), entry->d_name);
        bool take = (bits & FILE_ATTR_DIRECTORY)
                        ? (wanted & FILE_ATTR_DIRECTORY) != 0
                        : wanted == 0 || wanted == FILE_ATTR_DIRECTORY || (bits & wanted & 0x37) != 0;
        if (take) list->Add(entry->d_name);
    }
    closedir(dir);
}

} // namespace

void FileFind_First(FileFindList* list, const char* saveMask, const char* bundleMask, double attributes) {
    if (!list) return;
    auto wanted = std::isfinite(attributes) ? static_cast<int32_t>(attributes) : 0;
    Search(list, saveMask, wanted);
    Search(list, bundleMask, wanted);
}

int32_t File_GetAttributes(const char* name) {
    if (!name) return 0;
    char path[2048];
    char* base = GetFileNamePart(name);
    int32_t bits = 0;
    if (ResolveSavePath(path, sizeof path, name) == 0) bits = AttributesOf(path, base);
    if (bits == 0 && ResolveBundlePath(path, sizeof path, name) == 0) bits = AttributesOf(path, base);
    MemoryManager_Free(base);
    return bits & (FILE_ATTR_READONLY | FILE_ATTR_HIDDEN | FILE_ATTR_SYSTEM | FILE_ATTR_DIRECTORY | FILE_ATTR_ARCHIVE);
}

// ---- Temporary and cache folders -------------------------------------------------------------------

int64_t (*g_TempDirectoryClock)() = nullptr;

namespace {

constexpr size_t kMaxFolderPath = 259;

std::string g_TempDirectory;
bool g_TempDirectoryCreated = false;
std::string g_CacheDirectory;
bool g_CacheDirectoryCreated = false;

// The system's temporary folder with a trailing '/'; false (after the message of `what`) when it
// is too long for the folder names built on it.
bool SystemTempPath(std::string* out, const char* what) {
    const char* base = std::getenv("TMPDIR");
    std::string path = base && *base ? base : "/tmp";
    if (path.back() != '/') path += '/';
    if (path.size() > kMaxFolderPath) {
        g_DebugConsole.Output("Unable to create %s directory - buffer too short for GetTempPath() path\n", what);
        return false;
    }
    *out = path;
    return true;
}

const char* GameNameOr(const char* fallback) { return g_GameName && *g_GameName ? g_GameName : fallback; }

void AllowFolder(const std::string& path) {
    FilePathList_Add(&ReadFileList, path.c_str(), true);
    FilePathList_Add(&WriteFileList, path.c_str(), true);
}

}  // namespace

void CreateTempDirectory() {
    std::string base;
    if (!SystemTempPath(&base, "temporary")) return;
    int64_t n = g_TempDirectoryClock ? g_TempDirectoryClock() : static_cast<int64_t>(std::time(nullptr));
    const char* name = GameNameOr("Kilnworks");
    for (;;) {
        std::string path = base + name + "." + std::to_string(n) + "/";
        // mkdir fails on anything already there, a link included: a folder made here is ours.
        if (mkdir(path.c_str(), 0700) == 0) {
            g_TempDirectory = path;
            g_TempDirectoryCreated = true;
            AllowFolder(path);
            return;
        }
        if (errno != EEXIST) {
            g_DebugConsole.Output("Unable to create temporary directory %s (%u)\n", path.c_str(), unsigned(errno));
            return;
        }
        ++n;
    }
}

const char* GetTempDirectory() { return g_TempDirectoryCreated ? g_TempDirectory.c_str() : nullptr; }

void DeleteTempDirectory() {
    if (!g_TempDirectoryCreated) return;
    DeleteDirectoryTree(g_TempDirectory.c_str());
    g_TempDirectoryCreated = false;
    g_TempDirectory.clear();
}

const char* GetCacheDirectory() {
    if (g_CacheDirectoryCreated) return g_CacheDirectory.c_str();
    if (!g_GameName || !*g_GameName) return nullptr;
    std::string base;
    if (!SystemTempPath(&base, "cache")) return nullptr;
    std::string path = base + g_GameName + "/";
    if (mkdir(path.c_str(), 0700) != 0) {
        int error = errno;
        // The shared temporary folder is writable by everyone: a folder found there is used only
        // when it is a real directory that this user owns, never a link to somewhere else.
        struct stat st;
        // (lstat of a name ending in '/' would follow a link.)
        std::string name = path.substr(0, path.size() - 1);
        bool ours = error == EEXIST && lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
        if (!ours) {
            g_DebugConsole.Output("Unable to create cache directory %s (%u)\n", path.c_str(),
                                  unsigned(error == EEXIST ? EACCES : error));
            return nullptr;
        }
    }
    g_CacheDirectory = path;
    g_CacheDirectoryCreated = true;
    AllowFolder(path);
    return g_CacheDirectory.c_str();
}

void TempDirectories_Forget() {
    g_TempDirectory.clear();
    g_TempDirectoryCreated = false;
    g_CacheDirectory.clear();
    g_CacheDirectoryCreated = false;
}
