#include "Files/Runner/Runner_Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Manager_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kSuspicious = "UNZIP: Suspicious zip entry file will be ignored: %s\n";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Makes each missing folder between the target folder and the file, refusing any part that is a
// symbolic link or not a folder: a link already inside the folder cannot redirect a write.
// False when a part is refused or cannot be made.
bool MakeParentFolders(const std::string& folder, const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat st;
    size_t at = folder.size();
    while (true) {
        size_t next = path.find_first_of("/\\", at + 1);
        if (next == std::string::npos) return true;
        std::string part = path.substr(0, next);
        at = next;
        if (part.size() <= folder.size() || IsSeparator(part.back())) continue;
        if (lstat(part.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) return false;
        } else if (mkdir(part.c_str(), 0777) != 0) {
            return false;
        }
    }
}

// Writes the bytes as a new file, never through a symbolic link.
bool WriteEntryFile(const std::string& path, const uint8_t* bytes, size_t size) {
    std::string normal = path;
    for (char& c : normal)
        if (c == '\\') c = '/';
    int fd = open(normal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

// Walks the archive's entries in order and hands each accepted file entry, read whole into a
// memory-manager block, to `take` (path, bytes, size), which owns the block. Refused entries
// are logged and passed over. Closes the archive; the number of entries it holds.
template <typename Take>
int32_t ForEachEntry(zip_t* archive, const char* folder, Take take) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::string root = folder ? folder : "";
    while (root.size() > 1 && IsSeparator(root.back())) root.pop_back();
    uint64_t extracted = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name) continue;
        const std::string path = root + "/" + name;
        // An absolute name, or a path too long for the area the names are built in, is refused
        // as the escaping ones are: a cut path could name another file inside the folder.
        const bool absolute = IsSeparator(name[0]) || (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
        if (absolute || path.size() > static_cast<size_t>(kZipMaxPathBytes) || !Zip_IsInsideFolder(root.c_str(), path.c_str())) {
            g_DebugConsole.Output(kSuspicious, path.c_str());
            continue;
        }
        // Entries are read by index: two names differing only in case are two files.
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        if (st.size == 0) continue; // a folder, or an empty file: nothing to write
        if (st.size > kZipMaxEntryBytes || extracted + st.size > kZipMaxArchiveBytes) {
            g_DebugConsole.Output("UNZIP: %s is larger than the extraction limit and will be ignored\n", path.c_str());
            continue;
        }
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!entry) continue;
        const auto size = static_cast<size_t>(st.size);
        auto* bytes = static_cast<uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
        if (!bytes) {
            zip_fclose(entry);
            g_DebugConsole.Output("UNZIP: Failed to read compressed file entry %s\n", path.c_str());
            continue;
        }
        size_t got = 0;
        bool failed = false;
        while (got < size) {
            zip_int64_t n = zip_fread(entry, bytes + got, size - got);
            if (n < 0) {
                failed = true;
                break;
            }
            if (static_cast<size_t>(n) < size - got) std::printf("read underflow detected\n");
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        zip_fclose(entry);
        // A damaged entry is skipped whole rather than written in part.
        if (failed) {
            MemoryManager_Free(bytes);
            g_DebugConsole.Output("UNZIP: Failed to read compressed file entry %s\n", path.c_str());
            continue;
        }
        // The folders on the way are made here, refusing links, so that no write can be
        // redirected out of the folder later.
        if (!MakeParentFolders(root, path)) {
            MemoryManager_Free(bytes);
            g_DebugConsole.Output(kSuspicious, path.c_str());
            continue;
        }
        extracted += got;
        take(path, bytes, got);
    }
    zip_close(archive);
    return static_cast<int32_t>(count);
}

int32_t Extract(zip_t* archive, const char* folder) {
    return ForEachEntry(archive, folder, [](const std::string& path, uint8_t* bytes, size_t size) {
        if (!WriteEntryFile(path, bytes, size)) g_DebugConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
        MemoryManager_Free(bytes);
    });
}

zip_t* OpenMemory(const void* bytes, uint64_t size) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!z && source) zip_source_free(source);
    return z;
}

// ---- Asynchronous extraction ----------------------------------------------------------------

constexpr int32_t kEventSaveLoad = 72;

struct UnzipEntry {
    std::string path;
    int32_t buffer = -1;  // holds the entry's bytes; -1 when none could be made
};

// One zip_unzip_async call, from the archive load to its one event. It moves from the load's
// completion (main thread) to the extraction and write jobs (workers) to the saves' completions
// (main thread), one holder at a time except writesPending, which the completions share.
struct UnzipJob {
    int32_t requestId = -1;
    std::string archive, destination;
    int32_t archiveBuffer = -1;
    std::atomic<int32_t> writesPending{0};
    int32_t entryCount = 0;
    std::atomic<int32_t> status{0};
    std::vector<UnzipEntry> entries;

    ~UnzipJob() {
        for (const UnzipEntry& e : entries)
            if (e.buffer >= 0) DestroyBuffer(e.buffer);
    }
};

int32_t UnzipEventMap(const UnzipJob* job) {
    return BuildDsMap(2, "id", double(job->requestId), nullptr, "status", double(job->status.load()), nullptr);
}

// From a worker: the event goes through the request list.
void PostUnzipEvent(UnzipJob* job) {
    CreateAsyncEventRequest(UnzipEventMap(job), kEventSaveLoad);
    delete job;
}

void ReleaseArchiveBuffer(UnzipJob* job) {
    if (IBuffer* buffer = GetBufferByIndex(job->archiveBuffer)) {
        buffer->ReleaseRef();
        DestroyBuffer(job->archiveBuffer);
    }
    job->archiveBuffer = -1;
}

int32_t Zip_OnEntryWritten(HTTP_REQ_CONTEXT* request, void* user, int32_t* outMap);

void Zip_WriteEntries(void* argument) {
    auto* job = static_cast<UnzipJob*>(argument);
    // The saves' completions free the job once the last one has run: the loop works from its own
    // list and touches the job again only for a save that could not be queued.
    std::vector<UnzipEntry> writes;
    for (const UnzipEntry& e : job->entries)
        if (e.buffer >= 0) writes.push_back(e);
    if (writes.size() != job->entries.size()) job->status = -1;  // those without a buffer
    if (writes.empty()) {
        PostUnzipEvent(job);
        return;
    }
    job->writesPending = static_cast<int32_t>(writes.size());
    for (const UnzipEntry& e : writes) {
        if (QueueBufferSaveAsync(e.buffer, e.path.c_str(), 0, -1, Zip_OnEntryWritten, job, nullptr, false, nullptr) >= 0)
            continue;
        job->status = -1;
        if (--job->writesPending == 0) PostUnzipEvent(job);
    }
}

void Zip_ExtractJob(void* argument) {
    auto* job = static_cast<UnzipJob*>(argument);
    IBuffer* archive = GetBufferByIndex(job->archiveBuffer);
    if (!archive) {
        job->status = -1;
        PostUnzipEvent(job);
        return;
    }
    zip_t* z = OpenMemory(archive->m_pData, static_cast<uint64_t>(std::max(archive->m_UsedSize, 0)));
    if (!z) {
        ReleaseArchiveBuffer(job);
        g_DebugConsole.Output("Unable to open %s for decompression\n", job->archive.c_str());
        job->status = -1;
        PostUnzipEvent(job);
        return;
    }
    ForEachEntry(z, job->destination.c_str(), [job](const std::string& path, uint8_t* bytes, size_t size) {
        ++job->entryCount;
        int32_t id = CreateBufferFromMemory(bytes, static_cast<int32_t>(size), true, eBuffer_Grow, 1);
        if (IBuffer* buffer = GetBufferByIndex(id)) {
            ++buffer->m_RefCount;
        } else {
            g_DebugConsole.Output("Couldn't allocate buffer for file %s in zip %s\n", path.c_str(), job->archive.c_str());
            id = -1;
        }
        job->entries.push_back({path, id});
    });
    ReleaseArchiveBuffer(job);
    if (!g_JobManager || g_JobManager->AddJob(Zip_WriteEntries, job, -1, nullptr, 0, false) == -1) {
        g_DebugConsole.Output("Unable to start job to write files from zip %s\n", job->archive.c_str());
        job->status = -1;
        PostUnzipEvent(job);
    }
}

// The user data the request's (only) file was queued with.
void* RequestUser(HTTP_REQ_CONTEXT* request) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    return r->m_pEntries ? r->m_pEntries->userData : nullptr;
}

int32_t Zip_OnArchiveLoaded(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    auto* job = static_cast<UnzipJob*>(RequestUser(request));
    if (!job) return 0;
    job->requestId = static_cast<int32_t>(r->m_ID);
    const bool exists = GetBufferByIndex(job->archiveBuffer) != nullptr;
    const char* name = r->m_pEntries->fileName;
    if (r->m_Status != 0 && exists) {
        job->writesPending = 0;
        if (g_JobManager && g_JobManager->AddJob(Zip_ExtractJob, job, -1, nullptr, 0, false) != -1) return 0;
    } else if (r->m_Status != 0) {
        g_DebugConsole.Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", name, job->archiveBuffer);
    } else {
        g_DebugConsole.Output("Couldn't load zip file: %s\n", name);
        if (!exists) g_DebugConsole.Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", name, job->archiveBuffer);
    }
    job->status = -1;
    *outMap = UnzipEventMap(job);
    ReleaseArchiveBuffer(job);
    delete job;
    return kEventSaveLoad;
}

int32_t Zip_OnEntryWritten(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    auto* job = static_cast<UnzipJob*>(RequestUser(request));
    if (!job) return 0;
    const BufferAsyncEntry* e = r->m_pEntries;
    IBuffer* buffer = GetBufferByIndex(e->bufferId);
    if (r->m_Status != 0) {
        if (buffer) buffer->ReleaseRef();
        else g_DebugConsole.Output("File %s written, but buffer %d no longer exists\n", e->fileName, e->bufferId);
        if (!buffer) job->status = -1;
    } else {
        g_DebugConsole.Output("Couldn't write file: %s\n", e->fileName);
        if (buffer) buffer->ReleaseRef();
        else g_DebugConsole.Output("Couldn't write file: %s - buffer %d no longer exists\n", e->fileName, e->bufferId);
        job->status = -1;
    }
    if (--job->writesPending != 0) return 0;
    *outMap = UnzipEventMap(job);
    delete job;
    return kEventSaveLoad;
}

} // namespace

bool Zip_IsInsideFolder(const char* folder, const char* path) {
    if (!folder || !path) return false;
    const size_t n = std::strlen(folder);
    // No folder (a destination that could not be resolved) holds nothing.
    if (n == 0 || std::strlen(path) <= n || !IsSeparator(path[n])) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(folder[i])) != std::tolower(static_cast<unsigned char>(path[i])))
            return false;
    const char* segment = path + n + 1;
    while (true) {
        const char* end = segment;
        while (*end && !IsSeparator(*end)) ++end;
        if (end - segment == 2 && segment[0] == '.' && segment[1] == '.') return false;
        if (!*end) return true;
        segment = end + 1;
    }
}

int32_t Zip_Unzip(const char* archive, const char* folder) {
    int error = 0;
    zip_t* z = archive ? zip_open(archive, ZIP_RDONLY, &error) : nullptr;
    if (!z) {
        g_DebugConsole.Output("Unable to open %s for decompression\n", archive ? archive : "");
        return 0;
    }
    return Extract(z, folder);
}

int32_t Zip_UnzipMemory(const void* bytes, uint64_t size, const char* name, const char* folder) {
    zip_t* z = OpenMemory(bytes, size);
    if (!z) {
        g_DebugConsole.Output("Unable to open %s for decompression\n", name ? name : "");
        return 0;
    }
    return Extract(z, folder);
}

int32_t Zip_UnzipAsync(const char* archive, const char* folder) {
    if (IsBufferAsyncGroupOpen()) {
        RaiseRuntimeError(
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return -1;
    }
    auto* job = new UnzipJob;
    job->archive = archive ? archive : "";
    job->destination = folder ? folder : "";
    job->archiveBuffer = CreateBuffer(0, eBuffer_Grow, 1);
    const int32_t id = job->archiveBuffer < 0 ? -1
                                               : QueueBufferLoadAsync(job->archiveBuffer, job->archive.c_str(), 0, -1,
                                                                      Zip_OnArchiveLoaded, job, nullptr, false, nullptr);
    if (id < 0) {
        if (job->archiveBuffer >= 0) DestroyBuffer(job->archiveBuffer);
        delete job;
    }
    return id;
}
