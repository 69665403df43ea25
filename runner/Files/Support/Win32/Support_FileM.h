#pragma once
// Directory services on UTF-8 paths: existence, creation, deletion of trees, renames, the parts
// of a path, file search and attributes; the runner's temporary and cache folders.
#include <cstdint>

// The path names an existing directory.
bool DirectoryExistsUTF8(const char* path);
// Creates the directory and every missing parent; true when it exists afterwards. A failure
// prints "Error creating directory %s (error code %u)\n" on the error console.
bool CreateDirectoryUTF8(const char* path);
// The process's current directory without a trailing separator, in a block from the memory
// manager that the caller frees; null when it cannot be read.
char* GetCurrentDirectoryUTF8();

// Deletes a directory with everything inside; nothing for no path. A symbolic link (the path
// itself or any entry) is removed as a link and never followed, so nothing outside the tree is
// touched. The first entry that cannot be deleted stops the whole operation.
void DeleteDirectoryTree(const char* path);
// Renames or moves a file; 0 on success, non-zero on failure (also when the target exists).
int FileRenameUTF8(const char* from, const char* to);
// Parts of a path, each a new memory-manager text the caller frees. The drive is always empty:
// paths here have no drive letters. The extension runs from the last '.' anywhere in the text
// (dot included), "" without one; the name part follows the last '\' or '/'.
char* GetFileDrive(const char* path);
char* GetFileExtension(const char* path);
char* GetFileNamePart(const char* path);

// Attribute bits of file_attributes and file_find_first (the values scripts know): read-only
// when the owner may not write, hidden for a name starting with '.', system never, directory,
// archive for every plain file.
enum FileAttribute : int32_t {
    FILE_ATTR_READONLY = 1,
    FILE_ATTR_HIDDEN = 2,
    FILE_ATTR_SYSTEM = 4,
    FILE_ATTR_DIRECTORY = 16,
    FILE_ATTR_ARCHIVE = 32,
};

// The names a file search found (names only) and the reading position of file_find_next.
class FileFindList {
public:
    ~FileFindList() { Clear(); }
    // Adds the name unless it is "." or ".." or already listed.
    void Add(const char* name);
    // Releases every name; index and count 0, inactive.
    void Clear();
    const char* Name(int32_t i) const { return i >= 0 && i < count ? names[i] : nullptr; }

    int32_t index = 0;
    int32_t count = 0;
    char** names = nullptr;
    int32_t capacity = 0;
    bool active = false;
};

// Fills the list with the matches of the save-area pattern, then of the bundle pattern (full
// paths whose last component may hold '*' and '?'; "*.*" takes every name). A directory is
// taken when the attributes have the directory bit; a file when they are 0 or exactly 16 or
// share a bit with the file's own.
void FileFind_First(FileFindList* list, const char* saveMask, const char* bundleMask, double attributes);
// The attribute bits of the name's save-area path, else of its bundle path; 0 when neither exists.
int32_t File_GetAttributes(const char* name);

// ---- Temporary and cache folders ----------------------------------------------------------------
// Both live in the system's temporary folder ($TMPDIR, else "/tmp") and, once made, are prefix
// entries of the read and write lists, so the game may use them. Each is made with mode 0700.

// At start-up: "<tmp>/<game name or Kilnworks>.<seconds since 1970>/", the number counted up
// past folders that exist already (two runners started in one second get consecutive ones).
void CreateTempDirectory();
// The temporary folder with its trailing '/', or null when it was not made.
const char* GetTempDirectory();
// At game end: deletes the temporary folder's tree when it was made, and forgets it.
void DeleteTempDirectory();
// "<tmp>/<game name>/", made on first use and kept across runs; null without a game name or
// when it cannot be made (an existing path that is not a directory of ours is refused).
const char* GetCacheDirectory();

// Tests: the wall clock the temporary folder is numbered from (null: the system's), and
// forgetting both folders without deleting them.
extern int64_t (*g_TempDirectoryClock)();
void TempDirectories_Forget();
