// zip_unzip_async: the archive loaded by an asynchronous buffer load, extracted on job-manager
// workers and written by asynchronous buffer saves, ending in one save/load event whose status
// is 0 only when every extracted entry was written.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Manager_Async.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/JobManager.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;  // name, bytes ("/" ending: a folder)

struct UnzipEvent {
    double id, status;
};
std::vector<UnzipEvent> g_Events;
std::string g_Log;

double MapNumber(int32_t map, const char* key) {
    CDS_Map* m = GetDsMap(map);
    RValue k;
    k.flags = 0;
    RValue_InitString(&k, key);
    MapEntry* e = m ? m->Find(&k) : nullptr;
    RValue_Release(&k);
    return e ? e->value.real : -999;
}

class ZipAsyncTest : public gamefolder::GameFolderTest<RunTest> {
protected:
    JobManager jobs;

    void SetUp() override {
        GameFolderTest::SetUp();
        int32_t found = -1;
        if (!Function_Find("zip_unzip_async", &found)) File_RegisterBuiltins();
        if (!Function_Find("buffer_async_group_begin", &found)) Buffers_RegisterBuiltins();
        jobs.Init(4);
        g_JobManager = &jobs;
        g_Events.clear();
        g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Log += text; });
        StartWithObject("obj_unzip", {{7, 72, [](CInstance*, CInstance*) {
                                           g_Events.push_back(
                                               {MapNumber(CurrentAsyncMap, "id"), MapNumber(CurrentAsyncMap, "status")});
                                       }}});
    }
    void TearDown() override {
        BufferAsync_ResetGroup();
        HandleAsyncRequests();
        ConsoleRouting_SetOverlaySink(nullptr);
        FreeAllBuffers();
        g_JobManager = nullptr;
        GameFolderTest::TearDown();
    }

    void MakeArchive(const std::string& name, const Entries& entries) {
        fs::create_directories(save);
        int error = 0;
        zip_t* z = zip_open((save / name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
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
    double Call(const char* name, const std::vector<std::string>& texts) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue> args(texts.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < texts.size(); ++i) {
            args[i].flags = 0;
            RValue_InitString(&args[i], texts[i].c_str());
            pointers.push_back(&args[i]);
        }
        Value out;
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int32_t>(args.size()), id, pointers.data());
        for (RValue& a : args) RValue_Release(&a);
        return RValue_Kind(&out.v) == VALUE_REAL ? out.v.real : -999;
    }
    // Runs asynchronous steps until an event arrived (the workers run meanwhile), then a few
    // more so that a second event would show.
    bool StepUntilEvent() {
        for (int i = 0; i < 2000000 && g_Events.empty(); ++i) {
            HandleAsyncRequests();
            std::this_thread::yield();
        }
        for (int i = 0; i < 4; ++i) HandleAsyncRequests();
        return !g_Events.empty();
    }
    UnzipEvent Unzip(const std::string& archive, const std::string& folder) {
        const double id = Call("zip_unzip_async", {archive, folder});
        EXPECT_GE(id, 0);
        EXPECT_TRUE(StepUntilEvent());
        EXPECT_EQ(g_Events.size(), 1u) << "one event per call";
        if (g_Events.empty()) return {-999, -999};
        EXPECT_EQ(g_Events[0].id, id);
        return g_Events[0];
    }
};

TEST_F(ZipAsyncTest, EveryEntryIsWrittenAndOneEventReportsSuccess) {
    std::string big(200000, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
    MakeArchive("game.zip", {{"readme.txt", "hello"}, {"levels/", ""}, {"levels/one.dat", std::string("\0\1\2", 3)},
                             {"Case.txt", "upper"}, {"case.txt", "lower"}, {"big.bin", big}});
    EXPECT_EQ(Unzip("game.zip", "out").status, 0.0);
    EXPECT_EQ(testsupport::ReadFile(save / "out/readme.txt"), "hello");
    EXPECT_EQ(testsupport::ReadFile(save / "out/levels/one.dat"), std::string("\0\1\2", 3));
    EXPECT_EQ(testsupport::ReadFile(save / "out/Case.txt"), "upper");
    EXPECT_EQ(testsupport::ReadFile(save / "out/case.txt"), "lower");
    EXPECT_EQ(testsupport::ReadFile(save / "out/big.bin"), big);
    EXPECT_EQ(g_Log.find("UNZIP"), std::string::npos) << "folders make no line";
    int32_t highest = -1;
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 0) << "the archive and entry buffers are gone";
}

TEST_F(ZipAsyncTest, AMissingArchiveReportsFailure) {
    EXPECT_EQ(Unzip("nowhere.zip", "out").status, -1.0);
    EXPECT_NE(g_Log.find("Couldn't load zip file: "), std::string::npos) << g_Log;
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 0);
}

TEST_F(ZipAsyncTest, ADamagedArchiveReportsFailure) {
    gamefolder::WriteBytes(save / "junk.zip", "PK\3\4 this is no archive");
    EXPECT_EQ(Unzip("junk.zip", "out").status, -1.0);
    EXPECT_NE(g_Log.find("junk.zip for decompression\n"), std::string::npos) << g_Log;
}

// Nothing to write (folders only, or every entry refused): the event comes at once with 0.
TEST_F(ZipAsyncTest, AnArchiveWithNothingToWriteStillReports) {
    MakeArchive("folders.zip", {{"a/", ""}, {"a/b/", ""}});
    EXPECT_EQ(Unzip("folders.zip", "out").status, 0.0);
    g_Events.clear();
    MakeArchive("empty.zip", {});
    fs::path empty = save / "empty.zip";
    if (!fs::exists(empty)) gamefolder::WriteBytes(empty, std::string("PK\5\6", 4) + std::string(18, '\0'));
    EXPECT_EQ(Unzip("empty.zip", "out").status, 0.0);
}

TEST_F(ZipAsyncTest, EscapingEntriesAndLinksAreRefused) {
    fs::path outside = testsupport::ScratchFolder("zip_async_outside_");
    fs::create_directories(save / "out");
    fs::create_directory_symlink(outside, save / "out/link");
    const char* names[] = {"../up.txt", "a/../../up.txt", "a\\..\\..\\up.txt", "/abs.txt", "link/escaped.txt"};
    Entries entries;
    for (const char* n : names) entries.push_back({n, "escaped"});
    entries.push_back({"inside.txt", "kept"});
    MakeArchive("evil.zip", entries);
    EXPECT_EQ(Unzip("evil.zip", "out").status, 0.0) << "refused entries are not written, and not failures";
    EXPECT_EQ(testsupport::ReadFile(save / "out/inside.txt"), "kept");
    for (const char* n : names)
        EXPECT_NE(g_Log.find(std::string("UNZIP: Suspicious zip entry file will be ignored: ") + (save / "out").string() +
                             "/" + n + "\n"),
                  std::string::npos)
            << n;
    EXPECT_FALSE(fs::exists(save / "up.txt"));
    EXPECT_TRUE(fs::is_empty(outside));
    fs::remove_all(outside);
}

TEST_F(ZipAsyncTest, AFileThatCannotBeWrittenFailsTheEvent) {
    MakeArchive("clash.zip", {{"taken", "bytes"}, {"fine.txt", "ok"}});
    fs::create_directories(save / "out/taken");  // a folder where the file should go
    EXPECT_EQ(Unzip("clash.zip", "out").status, -1.0);
    EXPECT_NE(g_Log.find("Couldn't write file: "), std::string::npos) << g_Log;
    EXPECT_EQ(testsupport::ReadFile(save / "out/fine.txt"), "ok");
}

TEST_F(ZipAsyncTest, ItIsRefusedInsideABufferGroup) {
    MakeArchive("game.zip", {{"readme.txt", "hello"}});
    Call("buffer_async_group_begin", {"group"});
    EXPECT_EQ(ErrorFrom([&] { Call("zip_unzip_async", {"game.zip", "out"}); }),
              "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    BufferAsync_ResetGroup();
    for (int i = 0; i < 4; ++i) HandleAsyncRequests();
    EXPECT_TRUE(g_Events.empty());
    EXPECT_FALSE(fs::exists(save / "out/readme.txt"));
}

}  // namespace
