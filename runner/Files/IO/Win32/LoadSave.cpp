#include "Files/IO/Win32/LoadSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <wctype.h>
#include <string>

#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_File.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Paths.h"

FilePathList ReadFileList;
FilePathList WriteFileList;
bool FileSandboxDisabled = false;

namespace {

// ---- Path texts -----------------------------------------------------------------------------

std::string WithForwardSlashes(const char* name) {
    std::string text = name;
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

std::string CurrentDirectory() {
    char* cwd = GetCurrentDirectoryUTF8();
    if (!cwd) return std::string();
    std::string text = cwd;
    MemoryManager_Free(cwd);
    return text;
}

// "." and ".." resolved on the text, as a full-path function does; ".." at the top stays
// there. The result has no trailing separator ("/" alone for the top).
std::string Lexical(const std::string& absolute) {
    std::string out;
    size_t at = 0;
    while (at <= absolute.size()) {
        size_t end = absolute.find('/', at);
        if (end == std::string::npos) end = absolute.size();
        std::string part = absolute.substr(at, end - at);
        if (part == "..") {
            size_t cut = out.find_last_of('/');
            out.erase(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        at = end + 1;
    }
    return out.empty() ? "/" : out;
}

// The part of the path that exists, with every symbolic link in it resolved, followed by the
// part that does not exist yet.
std::string ResolveExisting(const std::string& path) {
    std::string head = path;
    std::string tail;
    for (;;) {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved)) {
            std::string out = resolved;
            if (!tail.empty()) out += (out == "/" ? "" : "/") + tail;
            return out;
        }
        size_t cut = head.find_last_of('/');
        if (cut == std::string::npos || head == "/") return path;
        tail = tail.empty() ? head.substr(cut + 1) : head.substr(cut + 1) + "/" + tail;
        head = cut == 0 ? "/" : head.substr(0, cut);
    }
}

// A name made absolute against `base` (an absolute folder), normalised and resolved.
std::string FullPath(const std::string& name, const std::string& base) {
    if (name.empty() || name[0] != '/') {
        if (base.empty()) return std::string();
        return ResolveExisting(Lexical(base + "/" + name));
    }
    return ResolveExisting(Lexical(name));
}

// A root folder as an absolute, resolved path; empty stays empty (and matches nothing).
std::string Root(const char* folder) {
    if (!folder || !*folder) return std::string();
    std::string text = WithForwardSlashes(folder);
    if (text[0] != '/') {
        std::string cwd = CurrentDirectory();
        if (cwd.empty()) return std::string();
        text = cwd + "/" + text;
    }
    return ResolveExisting(Lexical(text));
}

// Whole components: "/a/bc" is not under "/a/b".
bool IsUnder(const std::string& path, const std::string& root) {
    if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
    if (root == "/") return true;
    return path.size() == root.size() || path[root.size()] == '/';
}

std::string RestAfter(const std::string& path, const std::string& root) {
    size_t at = root == "/" ? 1 : root.size();
    if (at < path.size() && path[at] == '/') ++at;
    return path.substr(at);
}

// root/rest, resolved again: empty when a link inside the root leads out of it.
std::string Inside(const std::string& root, const std::string& rest) {
    if (root.empty()) return std::string();
    std::string joined = rest.empty() ? root : (root == "/" ? "/" + rest : root + "/" + rest);
    std::string resolved = ResolveExisting(joined);
    return IsUnder(resolved, root) ? resolved : std::string();
}

int Emit(char* out, int size, const std::string& text) {
    if (!out || size <= 0) return -1;
    if (text.size() >= static_cast<size_t>(size)) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// ---- List comparisons -----------------------------------------------------------------------

// The next code point of UTF-8 text (a stray byte reads as itself).
uint32_t NextCodePoint(const char*& p) {
    unsigned char c = static_cast<unsigned char>(*p++);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int i = 0; i < extra && (static_cast<unsigned char>(*p) & 0xC0) == 0x80; ++i)
        cp = cp << 6 | (static_cast<unsigned char>(*p++) & 0x3F);
    return cp;
}

// Lower case by the Unicode tables, whatever the process's own locale.
wint_t Lower(uint32_t cp) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8 ? towlower_l(static_cast<wint_t>(cp), utf8) : std::towlower(static_cast<wint_t>(cp));
}

bool EqualsIgnoringCase(const char* a, const char* b) {
    while (*a && *b)
        if (Lower(NextCodePoint(a)) != Lower(NextCodePoint(b))) return false;
    return *a == *b;
}

bool PrefixMatches(const char* entry, const char* path) {
    size_t n = std::strlen(entry);
    while (n > 1 && entry[n - 1] == '/') --n;
    if (std::strncmp(entry, path, n) != 0) return false;
    return path[n] == '\0' || path[n] == '/' || (n == 1 && entry[0] == '/');
}

// ---- Files ----------------------------------------------------------------------------------

int OpenFlags(const char* mode) {
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

struct AsyncRead {
    char* path;
    BundleReadCallback callback;
    void* user;
};

void RunAsyncRead(void* argument) {
    AsyncRead* job = static_cast<AsyncRead*>(argument);
    uint32_t size = 0;
    uint8_t* data = ReadWholeFile(job->path, &size);
    job->callback(data, size, job->user);
    std::free(job->path);
    delete job;
}

} // namespace

// ---- Allowed lists ----------------------------------------------------------------------------

void FilePathList_Add(FilePathList* list, const char* path, bool prefix) {
    if (!list || !path) return;
    FilePathEntry* entry = new FilePathEntry{strdup(path), prefix, list->head.load(std::memory_order_acquire)};
    // Readers on workers see the entry whole or not at all.
    while (!list->head.compare_exchange_weak(entry->next, entry, std::memory_order_acq_rel)) {
    }
}

bool FilePathList_MatchesPrefix(const FilePathList* list, const char* path) {
    if (!list || !path) return false;
    for (FilePathEntry* e = list->head.load(std::memory_order_acquire); e; e = e->next)
        if (e->prefix && PrefixMatches(e->path, path)) return true;
    return false;
}

bool FilePathList_Matches(const FilePathList* list, const char* path) {
    if (!list || !path) return false;
    for (FilePathEntry* e = list->head.load(std::memory_order_acquire); e; e = e->next)
        if (e->prefix ? PrefixMatches(e->path, path) : EqualsIgnoringCase(e->path, path)) return true;
    return false;
}

bool FilePathList_ContainsExact(const FilePathList* list, const char* path) {
    if (!list || !path) return false;
    for (FilePathEntry* e = list->head.load(std::memory_order_acquire); e; e = e->next)
        if (!e->prefix && EqualsIgnoringCase(e->path, path)) return true;
    return false;
}

void FilePathList_Clear(FilePathList* list) {
    FilePathEntry* e = list->head.exchange(nullptr);
    while (e) {
        FilePathEntry* next = e->next;
        std::free(e->path);
        delete e;
        e = next;
    }
}

// ---- Resolvers --------------------------------------------------------------------------------

int ResolveBundlePath(char* out, int size, const char* name) {
    if (out && size > 0) out[0] = '\0';
    if (!name) return -1;
    std::string cwd = Root(CurrentDirectory().c_str());
    std::string bundle = Root(GetGameDirectory());
    std::string work = Root(GetWorkingDirectory(nullptr));
    std::string full = FullPath(WithForwardSlashes(name), cwd);
    std::string result;
    // Relative names are looked up beside the game data file wherever the process runs.
    if (IsUnder(full, cwd)) result = IsUnder(full, bundle) ? full : Inside(bundle, RestAfter(full, cwd));
    else if (IsUnder(full, work)) result = Inside(bundle, RestAfter(full, work));
    else if (FileSandboxDisabled || FilePathList_Matches(&ReadFileList, full.c_str())) result = full;
    return Emit(out, size, result);
}

int ResolveSavePath(char* out, int size, const char* name) {
    if (out && size > 0) out[0] = '\0';
    if (!name || !*name) return -1;
    std::string save = Root(GetSavePrePend());
    std::string cwd = Root(CurrentDirectory().c_str());
    std::string combined = FullPath(WithForwardSlashes(name), save.empty() ? cwd : save);
    bool listed = FilePathList_Matches(&WriteFileList, combined.c_str());
    if (!FileSandboxDisabled) {
        std::string work = Root(GetWorkingDirectory(nullptr));
        std::string result;
        bool confined = true;
        // A path already inside the save area stays there, also when the save area lies under
        // the current or working directory.
        if (IsUnder(combined, save)) result = combined;
        else if (IsUnder(combined, cwd)) result = Inside(save, RestAfter(combined, cwd));
        else if (IsUnder(combined, work)) result = Inside(save, RestAfter(combined, work));
        else confined = false;
        if (confined && !result.empty()) {
            if (listed) g_DebugConsole.Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
            return Emit(out, size, result);
        }
    }
    if (FileSandboxDisabled || listed) return Emit(out, size, combined);
    g_DebugConsole.Output("Error! not allowing file operation with filename '%s'.\n", combined.c_str());
    return -1;
}

// ---- Files --------------------------------------------------------------------------------------

FILE* FileOpenUTF8(const char* path, const char* mode) {
    if (!path || !*path || !mode) return nullptr;
    int flags = OpenFlags(mode);
    if (flags < 0) return nullptr;
    int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

bool FileExistsUTF8(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

uint8_t* ReadWholeFile(const char* path, uint32_t* outSize) {
    if (outSize) *outSize = 0;
    FILE* f = FileOpenUTF8(path, "rb");
    if (!f) return nullptr;
    setvbuf(f, nullptr, _IOFBF, 32768);
    uint8_t* data = nullptr;
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t length = ftello(f);
        // The size is a 32-bit count: a larger file is refused, never cut.
        if (length >= 0 && static_cast<uint64_t>(length) <= 0xFFFFFFFFull && fseeko(f, 0, SEEK_SET) == 0) {
            size_t n = static_cast<size_t>(length);
            data = static_cast<uint8_t*>(MemoryManager_Alloc(n + 1, __FILE__, __LINE__, true));
            if (std::fread(data, 1, n, f) != n) {
                MemoryManager_Free(data);
                data = nullptr;
            } else {
                data[n] = 0;
                if (outSize) *outSize = static_cast<uint32_t>(n);
            }
        }
    }
    std::fclose(f);
    return data;
}

uint8_t* ReadBundleFile(const char* name, uint32_t* outSize) {
    char path[2048];
    if (outSize) *outSize = 0;
    if (ResolveBundlePath(path, sizeof path, name) != 0 || !path[0]) return nullptr;
    return ReadWholeFile(path, outSize);
}

uint8_t* ReadSaveFile(const char* name, uint32_t* outSize) {
    char path[2048];
    if (outSize) *outSize = 0;
    if (ResolveSavePath(path, sizeof path, name) != 0) return nullptr;
    return ReadWholeFile(path, outSize);
}

bool ReadBundleFileAsync(const char* name, BundleReadCallback callback, void* user) {
    if (!name || !callback || !g_JobManager) return false;
    char path[2048];
    ResolveBundlePath(path, sizeof path, name);
    return ReadFileAsync(path, callback, user);
}

bool ReadFileAsync(const char* path, BundleReadCallback callback, void* user) {
    if (!path || !callback || !g_JobManager) return false;
    AsyncRead* job = new AsyncRead{strdup(path), callback, user};
    if (g_JobManager->AddJob(RunAsyncRead, job, -1, nullptr, 0, false) != -1) return true;
    std::free(job->path);
    delete job;
    return false;
}

bool WriteSaveFile(const char* name, const void* data, size_t length) {
    char path[2048];
    if (ResolveSavePath(path, sizeof path, name) != 0) return false;
    // The save area itself, or a folder in it, is no file (and its temporary would lie beside it).
    if (path == Root(GetSavePrePend()) || DirectoryExistsUTF8(path)) return false;
    FileCreateDirectories(path);
    // Written beside the target, then renamed over it: a failed write leaves the old file.
    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    fchmod(fd, 0644);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok = length == 0 || std::fwrite(data, 1, length, f) == length;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

bool DeleteSaveFile(const char* name) {
    char path[2048];
    if (ResolveSavePath(path, sizeof path, name) != 0) return false;
    return unlink(path) == 0;
}

bool FileExistsInBundle(const char* name) {
    char path[2048];
    return ResolveBundlePath(path, sizeof path, name) == 0 && FileExistsUTF8(path);
}

bool FileExistsInSaveArea(const char* name) {
    char path[2048];
    return ResolveSavePath(path, sizeof path, name) == 0 && FileExistsUTF8(path);
}
