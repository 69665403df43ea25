#pragma once
// Zip archives built by scripts: zip_create makes a VXZipFile, zip_add_file lists files for it,
// and zip_save loads every source file with asynchronous buffer loads, builds the archive in
// memory on a job-manager worker and writes it with an asynchronous buffer save, reporting one
// save/load event (72) with "id" and "status". The zip is kept alive while it saves and takes no
// new files meanwhile.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"

class CInstance;

struct ZipEntry {
    std::string destination;  // the name inside the archive
    std::string source;       // the file loaded
    int32_t level = 0;        // 0 stores, 1 to 9 deflate at that level
    int32_t buffer = -1;      // the loaded source; -1 none
    bool held = false;        // the save holds a use of the buffer
};

class VXZipFile : public VXObjectBase {
public:
    explicit VXZipFile(int32_t compressionLevel);
    // Deletes every entry's buffer and the two archive buffers.
    ~VXZipFile() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    std::atomic<int32_t> asyncId{-1};
    int32_t level;
    std::atomic<int32_t> pendingLoads{0};
    std::atomic<bool> saving{false};
    std::string outputPath;
    int32_t archiveBuffer = -1;
    int32_t outputBuffer = -1;
    bool holdsArchive = false, holdsOutput = false;
    std::atomic<int32_t> status{0};
    std::vector<ZipEntry> entries;
};

void F_zip_create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_zip_add_file(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_zip_save(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
