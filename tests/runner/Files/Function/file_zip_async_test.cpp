// zip_unzip_async: the archive loaded by an asynchronous buffer load, extracted on job-manager
// workers and written by asynchronous buffer saves, ending in one save/load event whose status
// is 0 only when every extracted entry was written. zip_save: sources loaded asynchronously, the
// archive built on a worker and written by an asynchronous save, read back with libzip.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Manager_Async.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Zip.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/JobManager.h"
#include "ZipMaker.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Run/RunFixture.h"
#include "runner/Files/Support/DsFixture.h"
#include "runner/Files/Support/DsMapRead.h"

namespace {

namespace fs = std::filesystem;
using ziptest::Entries;

struct UnzipEvent {
    double id, status;
};
std::vector<UnzipEvent> g_Events;
std::string g_Log;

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
                                               {DsMapNumber(CurrentAsyncMap, "id"), DsMapNumber(CurrentAsyncMap, "status")});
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

    void MakeArchive(const std::string& name, const Entries& entries) { ziptest::MakeArchive(save / name, entries); }
    // A built-in called with values as they are.
    void CallValues(const char* name, Value& out, std::vector<RValue*> args) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int32_t>(args.size()), id, args.data());
    }
    double CallValuesNum(const char* name, std::vector<RValue*> args) {
        Value out;
        CallValues(name, out, std::move(args));
        return RValue_Kind(&out.v) == VALUE_REAL ? out.v.real : -999;
    }
    double AddFile(Value& zip, const char* destination, const char* source, double level = -1) {
        Str d(destination), s(source);
        Real l(level);
        if (level < 0) return CallValuesNum("zip_add_file", {&zip.v, &d.v, &s.v});
        return CallValuesNum("zip_add_file", {&zip.v, &d.v, &s.v, &l.v});
    }
    double Save(Value& zip, const char* output) {
        Str o(output);
        return CallValuesNum("zip_save", {&zip.v, &o.v});
    }
    // Each entry of an archive: name, bytes and compression method.
    struct ArchiveEntry {
        std::string name, bytes;
        int32_t method;
    };
    static std::vector<ArchiveEntry> ReadArchive(const fs::path& path) {
        std::vector<ArchiveEntry> out;
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (!z) return out;
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(z, zip_uint64_t(i), 0, &st);
            std::string bytes(st.size, '\0');
            zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
            if (f) {
                zip_fread(f, bytes.data(), st.size);
                zip_fclose(f);
            }
            out.push_back({st.name, bytes, int32_t(st.comp_method)});
        }
        zip_close(z);
        return out;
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

TEST_F(ZipAsyncTest, ASavedArchiveHoldsEachSourceUnderItsDestinationName) {
    std::string big(100000, 'z');
    gamefolder::WriteBytes(save / "a.txt", "alpha");
    gamefolder::WriteBytes(save / "big.bin", big);
    WriteBundle("b.bin", std::string("\0bundle", 7));
    Value zip;
    Real level(9);
    CallValues("zip_create", zip, {&level.v});
    ASSERT_EQ(RValue_Kind(&zip.v), VALUE_OBJECT);
    EXPECT_EQ(zip.v.obj->m_objectKind, OBJECT_KIND_ZIP_ARCHIVE);
    EXPECT_EQ(AddFile(zip, "docs/a.txt", "a.txt", 0), 0.0);
    EXPECT_EQ(AddFile(zip, "b.bin", "b.bin"), 0.0);
    EXPECT_EQ(AddFile(zip, "big.bin", "big.bin", 6), 0.0);
    const double id = Save(zip, "made.zip");
    ASSERT_GE(id, 0);
    ASSERT_TRUE(StepUntilEvent());
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].id, id);
    EXPECT_EQ(g_Events[0].status, 0.0) << g_Log;

    std::vector<ArchiveEntry> entries = ReadArchive(save / "made.zip");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "docs/a.txt");
    EXPECT_EQ(entries[0].bytes, "alpha");
    EXPECT_EQ(entries[0].method, ZIP_CM_STORE) << "level 0 stores";
    EXPECT_EQ(entries[1].name, "b.bin");
    EXPECT_EQ(entries[1].bytes, std::string("\0bundle", 7));
    EXPECT_EQ(entries[1].method, ZIP_CM_DEFLATE) << "the zip's level 9";
    EXPECT_EQ(entries[2].bytes, big);
    EXPECT_EQ(entries[2].method, ZIP_CM_DEFLATE);

    // And back out again.
    g_Events.clear();
    EXPECT_EQ(Unzip("made.zip", "back").status, 0.0);
    EXPECT_EQ(testsupport::ReadFile(save / "back/docs/a.txt"), "alpha");
    EXPECT_EQ(testsupport::ReadFile(save / "back/big.bin"), big);
}

TEST_F(ZipAsyncTest, AMissingSourceFailsTheSaveAndNoEntriesMeanNoSave) {
    gamefolder::WriteBytes(save / "a.txt", "alpha");
    Value zip;
    CallValues("zip_create", zip, {});
    AddFile(zip, "a.txt", "a.txt");
    AddFile(zip, "gone.txt", "gone.txt");
    ASSERT_GE(Save(zip, "broken.zip"), 0);
    ASSERT_TRUE(StepUntilEvent());
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].status, -1.0);
    EXPECT_NE(g_Log.find("Couldn't load file: gone.txt to add to zip: broken.zip\n"), std::string::npos) << g_Log;
    EXPECT_FALSE(fs::exists(save / "broken.zip"));

    g_Events.clear();
    Value empty;
    CallValues("zip_create", empty, {});
    EXPECT_EQ(Save(empty, "empty.zip"), -1.0);
    for (int i = 0; i < 4; ++i) HandleAsyncRequests();
    EXPECT_TRUE(g_Events.empty()) << "no entries, no event";
    EXPECT_FALSE(KeepAliveContainer && KeepAliveContainer->m_set->Contains(empty.v.obj));
}

TEST_F(ZipAsyncTest, ZipBuiltInsRefuseWhatTheyCannotDo) {
    Value zip, other;
    Real twelve(12);
    CallValues("zip_create", zip, {&twelve.v});
    EXPECT_NE(g_Log.find("zip_create() - compression level must be between 0 and 9 but specified value was 12 - "
                         "reverting to default\n"),
              std::string::npos);
    EXPECT_EQ(static_cast<VXZipFile*>(zip.v.obj)->level, 0);
    Str text("x");
    Real number(1);
    const struct {
        const char* name;
        std::vector<RValue*> args;
        const char* error;
    } cases[] = {
        {"zip_add_file", {&zip.v, &text.v}, "zip_add_file() - wrong number of arguments passed to function"},
        {"zip_add_file", {&number.v, &text.v, &text.v}, "zip_add_file() - first argument should be zip file object"},
        {"zip_add_file", {&zip.v, &number.v, &text.v},
         "zip_add_file() - second argument should be path to destination location in zip file"},
        {"zip_add_file", {&zip.v, &text.v, &number.v}, "zip_add_file() - third argument should be path to source file"},
        {"zip_save", {&zip.v}, "zip_save() - wrong number of arguments passed to function"},
        {"zip_save", {&text.v, &text.v}, "zip_save() - first argument should be zip file object"},
        {"zip_save", {&zip.v, &number.v}, "zip_save() - second argument should be output path"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorFrom([&] { CallValues(c.name, other, c.args); }), c.error) << c.error;

    gamefolder::WriteBytes(save / "a.txt", "alpha");
    AddFile(zip, "a.txt", "a.txt");
    Call("buffer_async_group_begin", {"group"});
    EXPECT_EQ(ErrorFrom([&] { Save(zip, "z.zip"); }),
              "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    BufferAsync_ResetGroup();

    ASSERT_GE(Save(zip, "z.zip"), 0);
    EXPECT_EQ(ErrorFrom([&] { AddFile(zip, "b.txt", "a.txt"); }),
              "zip_add_file() - can't add new file as specified zip file is currently being saved");
    EXPECT_EQ(ErrorFrom([&] { Save(zip, "z.zip"); }),
              "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    ASSERT_TRUE(StepUntilEvent());
    EXPECT_EQ(g_Events[0].status, 0.0);
    EXPECT_EQ(AddFile(zip, "b.txt", "a.txt"), 0.0) << "open again once saved";
}

// The script lets go of the zip while it saves: the save keeps it until its event.
TEST_F(ZipAsyncTest, ADroppedZipLivesUntilItsSaveEnds) {
    ASSERT_NE(KeepAliveContainer, nullptr);
    gamefolder::WriteBytes(save / "a.txt", "alpha");
    auto* zip = new Value;
    CallValues("zip_create", *zip, {});
    AddFile(*zip, "a.txt", "a.txt");
    VXObjectBase* object = zip->v.obj;
    ASSERT_GE(Save(*zip, "kept.zip"), 0);
    EXPECT_TRUE(KeepAliveContainer->m_set->Contains(object));
    delete zip;
    GC_CollectAll();
    ASSERT_TRUE(StepUntilEvent());
    EXPECT_EQ(g_Events[0].status, 0.0);
    EXPECT_FALSE(KeepAliveContainer->m_set->Contains(object));
    EXPECT_EQ(ReadArchive(save / "kept.zip").size(), 1u);
    GC_CollectAll();
}

}  // namespace
