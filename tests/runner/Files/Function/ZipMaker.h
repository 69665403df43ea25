#pragma once
// Zip archives written by the tests with libzip: each entry a name and its bytes, a name ending
// in "/" a folder.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ziptest {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline void MakeArchive(const std::filesystem::path& path, const Entries& entries) {
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [entry, bytes] : entries) {
        if (!entry.empty() && entry.back() == '/') {
            zip_dir_add(z, entry.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        void* copy = std::malloc(bytes.size() + 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(z, copy, bytes.size(), 1);
        ASSERT_GE(zip_file_add(z, entry.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0) << entry;
    }
    ASSERT_EQ(zip_close(z), 0);
}

}  // namespace ziptest
