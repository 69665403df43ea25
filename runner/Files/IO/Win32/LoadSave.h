#pragma once
// Where the game's files live: names resolve into the bundle (the game data file's folder)
// for reading and into the save area (the per-user folder) for writing. Paths are UTF-8 with
// '/' ('\' in a name reads as '/'). A path outside those roots needs an entry in an allowed
// list, or the sandbox switched off.
//
// Roots and list entries compare by whole path components, after the part of the path that
// exists has been resolved (so no symbolic link inside a root leads out of it), and files
// open without following a final symbolic link. A result longer than the caller's buffer is
// refused, never cut.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Allowed paths: prefix entries (a folder and everything inside) and whole-path entries
// (compared case-insensitively). Entries are prepended whole and never removed.
struct FilePathEntry {
    char* path;
    bool prefix;
    FilePathEntry* next;
};
struct FilePathList {
    std::atomic<FilePathEntry*> head{nullptr};
};
extern FilePathList ReadFileList;
extern FilePathList WriteFileList;

// Confinement off (set from the game's options; never under -wallpaper).
extern bool FileSandboxDisabled;

void FilePathList_Add(FilePathList* list, const char* path, bool prefix);
bool FilePathList_MatchesPrefix(const FilePathList* list, const char* path);
bool FilePathList_Matches(const FilePathList* list, const char* path);
// Whether an exact (not prefix) entry names the path.
bool FilePathList_ContainsExact(const FilePathList* list, const char* path);
// Frees every entry (tests).
void FilePathList_Clear(FilePathList* list);

// The bundle path of a name into out: 0, with an empty text when the path is not allowed; -1
// for no name or a result that does not fit.
int ResolveBundlePath(char* out, int size, const char* name);
// The save-area path of a name into out: 0, or -1 with an empty text for no name, an empty
// name, a path that is not allowed (printing "Error! not allowing file operation with
// filename '%s'.\n") or a result that does not fit.
int ResolveSavePath(char* out, int size, const char* name);

// The whole file at a full path, with a zero byte after it, in a block from the
// memory manager that the caller frees; null when missing, unreadable or larger than the
// 32-bit size can tell.
uint8_t* ReadWholeFile(const char* path, uint32_t* outSize);
uint8_t* ReadBundleFile(const char* name, uint32_t* outSize);
uint8_t* ReadSaveFile(const char* name, uint32_t* outSize);
// Reads a bundle file on a job worker and hands (block or null, size, user) to the callback
// there; the callback owns the block. False when the name or callback is missing or no job
// could be queued.
using BundleReadCallback = void (*)(uint8_t* data, uint32_t size, void* user);
bool ReadBundleFileAsync(const char* name, BundleReadCallback callback, void* user);
// The same for a full path the caller has already resolved.
bool ReadFileAsync(const char* path, BundleReadCallback callback, void* user);
// Writes the bytes to a save-area file, creating missing folders. The old file is replaced
// only once the new one is complete. False when the path is refused or anything fails.
bool WriteSaveFile(const char* name, const void* data, size_t length);
bool DeleteSaveFile(const char* name);

// The path names an existing file (a directory is none).
bool FileExistsUTF8(const char* path);
bool FileExistsInBundle(const char* name);
bool FileExistsInSaveArea(const char* name);
// A buffered stream on a file ("rb", "wb", "ab", "r+b"...), never on a directory; a final
// symbolic link is not followed. Null on failure.
FILE* FileOpenUTF8(const char* path, const char* mode);
