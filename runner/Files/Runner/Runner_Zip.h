#pragma once
// Zip archives extracted into a folder (zip_unzip, zip_unzip_async), on libzip. Entries whose
// path would leave the folder are refused with a log line and nothing is written for them.
#include <cstdint>

// Limits checked before anything is allocated or written: one entry's declared size, and the
// bytes written for one archive (a small archive can declare huge entries).
constexpr uint64_t kZipMaxEntryBytes = uint64_t{256} << 20;
constexpr uint64_t kZipMaxArchiveBytes = uint64_t{1} << 30;
// Entry paths (folder, "/", name) longer than this are refused, never cut short.
constexpr int32_t kZipMaxPathBytes = 1022;

// The path lies inside the folder (which is not empty): longer than it, a separator right after it, the folder as its
// start (letters compared without regard to case), and no ".." segment after it (split at '/'
// and '\').
bool Zip_IsInsideFolder(const char* folder, const char* path);

// Extracts every file entry of the archive into the folder (full paths). The number of entries
// the archive holds (skipped and failed ones included), 0 when it cannot be opened.
int32_t Zip_Unzip(const char* archive, const char* folder);
// The same from an archive held in memory; name is only for the log lines.
int32_t Zip_UnzipMemory(const void* bytes, uint64_t size, const char* name, const char* folder);
// Loads the archive into a buffer in the background, extracts it on a job-manager worker and
// writes each file with an asynchronous buffer save; one save/load event (72) follows with
// "id" (the load request's id) and "status" (0 only when every extracted entry was written, also
// when there was none to write). The load request's id; -1 when refused (inside an open buffer
// group, which raises its error).
int32_t Zip_UnzipAsync(const char* archive, const char* folder);
