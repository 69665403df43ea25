#include "Files/Runner/Runner_Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Debug/Debug_Console.h"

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
bool WriteEntryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string normal = path;
    for (char& c : normal)
        if (c == '\\') c = '/';
    int fd = open(normal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

int32_t Extract(zip_t* archive, const char* folder) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::string root = folder ? folder : "";
    while (root.size() > 1 && IsSeparator(root.back())) root.pop_back();
    uint64_t written = 0;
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
        if (st.size > kZipMaxEntryBytes || written + st.size > kZipMaxArchiveBytes) {
            g_DebugConsole.Output("UNZIP: %s is larger than the extraction limit and will be ignored\n", path.c_str());
            continue;
        }
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!entry) continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(st.size));
        size_t got = 0;
        bool failed = false;
        while (got < bytes.size()) {
            zip_int64_t n = zip_fread(entry, bytes.data() + got, bytes.size() - got);
            if (n < 0) {
                failed = true;
                break;
            }
            if (static_cast<size_t>(n) < bytes.size() - got) std::printf("read underflow detected\n");
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        zip_fclose(entry);
        // A damaged entry is skipped whole rather than written in part.
        if (failed) {
            g_DebugConsole.Output("UNZIP: Failed to read compressed file entry %s\n", path.c_str());
            continue;
        }
        bytes.resize(got);
        if (!MakeParentFolders(root, path)) {
            g_DebugConsole.Output(kSuspicious, path.c_str());
            continue;
        }
        if (!WriteEntryFile(path, bytes)) {
            g_DebugConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        written += got;
    }
    zip_close(archive);
    return static_cast<int32_t>(count);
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
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        if (source) zip_source_free(source);
        g_DebugConsole.Output("Unable to open %s for decompression\n", name ? name : "");
        return 0;
    }
    return Extract(z, folder);
}
