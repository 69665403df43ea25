// The runner interface table: its size and order as an extension receives it, and the
// adapters of the entries.
#include <cstddef>
#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Extension/Extension_Interface.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "runner/Files/Extension/ExtensionFixture.h"

namespace {

class InterfaceTest : public ExtensionTest {
protected:
    VXRunnerInterface table;
    void SetUp() override {
        ExtensionTest::SetUp();
        RunnerInterface_Fill(&table);
    }
    void TearDown() override {
        AsyncRequests_Forget();
        FreeAllBuffers();
        FreeAllDataStructures();
        FilePathList_Clear(&ReadFileList);
        FilePathList_Clear(&WriteFileList);
        ExtensionTest::TearDown();
    }
};

TEST_F(InterfaceTest, EveryEntryIsSetInItsPlace) {
    static_assert(offsetof(VXRunnerInterface, ConsoleOutput) == 0);
    static_assert(offsetof(VXRunnerInterface, HttpGet) == 33 * 8);
    static_assert(offsetof(VXRunnerInterface, BufferGetContent) == 51 * 8);
    static_assert(offsetof(VXRunnerInterface, extensionState) == 54 * 8);
    static_assert(offsetof(VXRunnerInterface, BufferGet) == 85 * 8);
    static_assert(offsetof(VXRunnerInterface, ExtensionVersion) == 99 * 8);
    void* slots[100];
    std::memcpy(slots, &table, sizeof slots);
    for (int i = 0; i < 100; ++i) EXPECT_NE(slots[i], nullptr) << "entry " << i;
    EXPECT_EQ(table.extensionState, Extension_StateBlock());
    EXPECT_EQ(table.nextHttpId, static_cast<const volatile void*>(&g_AsyncRequestCounter));
}

// The test library's entry calls back through console output, memory, ds_maps, buffers, an
// asynchronous event and the extension options while the packages load.
TEST_F(InterfaceTest, AnExtensionCallsBackAsItLoads) {
    Install("entry.so");
    Package p;
    p.name = "testpkg";
    p.version = "3.1";
    p.options = {{true, "label", "from options", 2}, {true, "ratio", "2.5", 1}};
    ExtFile f;
    f.fileName = "entry.so";
    p.files = {f};
    int32_t requests = AsyncRequest_Count();
    ASSERT_EQ(LoadPackages({p}), "<no error>");
    auto size = Lib<size_t (*)()>("entry.so", "ext_table_size");
    auto report = Lib<const char* (*)()>("entry.so", "ext_report");
    ASSERT_TRUE(size && report);
    EXPECT_EQ(size(), 800u);
    std::string text = report();
    EXPECT_EQ(text.substr(0, 3), "dup");
    EXPECT_NE(text.find(" buffer=abc"), std::string::npos) << text;
    EXPECT_NE(text.find(" version=3.1 label=from options ratio=r2.5 missing=undefined"), std::string::npos) << text;
    EXPECT_TRUE(Logged("extension console 7\n"));
    EXPECT_TRUE(Logged("extension output text\n"));
    EXPECT_EQ(AsyncRequest_Count(), requests + 1) << "the event waits for the asynchronous step";
    int32_t map = std::stoi(text.substr(text.find("map=") + 4));
    CDS_Map* ds = GetDsMap(map);
    ASSERT_NE(ds, nullptr);
}

TEST_F(InterfaceTest, Base64NeedsRoomForOneMoreGroup) {
    char out[16];
    EXPECT_FALSE(table.Base64Encode("abc", 3, out, 7));
    ASSERT_TRUE(table.Base64Encode("abc", 3, out, 8));
    EXPECT_STREQ(out, "YWJj");
    EXPECT_FALSE(table.Base64Encode("", 0, out, 3));
    ASSERT_TRUE(table.Base64Encode("ab", 2, out, 8));
    EXPECT_STREQ(out, "YWI=");
}

TEST_F(InterfaceTest, BufferContent) {
    int32_t empty = CreateBuffer(16, 1, 1);
    void* data = reinterpret_cast<void*>(1);
    int32_t size = -1;
    ASSERT_TRUE(table.BufferGetContent(empty, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(table.BufferGetContent(999, &data, &size));
    EXPECT_EQ(table.BufferSetContent(999, 0, "x", 1, true, false), -1);
    EXPECT_GE(table.BufferSetContent(empty, 2, "xyz", 3, true, false), 0);
    ASSERT_TRUE(table.BufferGetContent(empty, &data, &size));
    ASSERT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(static_cast<char*>(data) + 2, "xyz", 3), 0);
    table.Free(data);
    IBuffer* buffer = table.BufferGet(empty);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(table.BufferTell(buffer), 0);
    EXPECT_EQ(std::memcmp(static_cast<char*>(table.BufferGetAddress(buffer)) + 2, "xyz", 3), 0);
}

TEST_F(InterfaceTest, StructKeysAndArguments) {
    Value s;
    table.StructCreate(&s.v);
    table.StructAddReal(&s.v, "a", 1);
    table.StructAddInt(&s.v, "b", 2);
    table.StructAddBool(&s.v, "c", true);
    table.StructAddString(&s.v, "d", "four");
    table.StructAddInt64(&s.v, "e", 5);
    const char* names[5] = {};
    int32_t count = 2;
    EXPECT_EQ(table.StructGetKeys(&s.v, names, &count), 5);
    EXPECT_EQ(count, 2);
    EXPECT_NE(names[0], nullptr);
    EXPECT_NE(names[1], nullptr);
    EXPECT_EQ(names[2], nullptr);
    RValue* d = table.StructGetMember(&s.v, "d");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(RValue_StringOrEmpty(d), "four");
    EXPECT_EQ(table.StructGetMember(&s.v, "zz"), nullptr);

    Value number;
    RValue_AssignReal(&number.v, 3);
    EXPECT_EQ(table.ArgGetStruct(&s.v, 0), &s.v);
    BuiltinFunctionEntry entry{"ext_caller", nullptr, 2};
    BuiltinFunctionEntry* saved = CurrentBuiltin;
    CurrentBuiltin = &entry;
    RValue args[2];
    args[0] = s.v;
    args[1] = number.v;
    EXPECT_EQ(ErrorFrom([&] { table.ArgGetStruct(args, 1); }),
              "ext_caller argument 2 incorrect type (number) expecting a struct (object)");
    CurrentBuiltin = saved;
}

TEST_F(InterfaceTest, SandboxEntriesOnlyAddPaths) {
    EXPECT_FALSE(table.IsReadFileAllowed("/opt/data/file.txt"));
    EXPECT_TRUE(table.AllowReadFile("/opt/data/file.txt"));
    EXPECT_TRUE(table.AllowReadFile("/opt/data/file.txt"));
    EXPECT_TRUE(table.IsReadFileAllowed("/opt/data/file.txt"));
    EXPECT_FALSE(table.IsReadFileAllowed("/opt/data/other.txt"));
    EXPECT_TRUE(table.AllowWriteDirectory("/opt/out/"));
    EXPECT_TRUE(table.IsWritePathAllowed("/opt/out/a/b.txt"));
    EXPECT_FALSE(table.IsWritePathAllowed("/opt/elsewhere.txt"));
    table.AllowReadPath("/opt/tree/", false);
    char path[256];
    EXPECT_TRUE(table.ResolveBundlePath(path, sizeof path, "/opt/tree/x.txt"));
    EXPECT_STREQ(path, "/opt/tree/x.txt");
    EXPECT_FALSE(FileSandboxDisabled);
    EXPECT_FALSE(table.ResolveBundlePath(path, sizeof path, "/elsewhere/x.txt"));
}

TEST_F(InterfaceTest, ValuesAndArrays) {
    Value array, copy;
    uint64_t words[3];
    double reals[3] = {1.5, -2, 8};
    std::memcpy(words, reals, sizeof words);
    table.ArrayFromReals(&array.v, 3, words);
    EXPECT_EQ(table.ArrayLength(&array.v), 3);
    Value item;
    table.ReadIndexed(&item.v, &array.v, nullptr, 1);
    EXPECT_EQ(table.ValueToReal(&item.v), -2);
    table.CopyValue(&copy.v, &array.v);
    EXPECT_EQ(table.ValueKind(&copy.v), VALUE_ARRAY);
    EXPECT_EQ(table.FreeValue(&copy.v), 0);
    EXPECT_EQ(table.ValueKind(&copy.v), VALUE_UNDEFINED);
    EXPECT_EQ(table.ArrayLength(&item.v), -1);
    EXPECT_STREQ(table.KindName(&item.v), "number");
}

TEST_F(InterfaceTest, ListsAndMaps) {
    int32_t list = table.DsListCreate();
    int32_t map = table.BuildDsMap(0);
    table.DsListAddMap(list, map);
    table.DsListAddInt64(list, 9);
    table.DsMapAddBool(map, "yes", true);
    Value v;
    RValue_SetString(&v.v, "value");
    table.DsMapAddValue(map, "text", &v.v);
    table.DsMapAddValue(999, "text", &v.v);
    table.DsMapClear(map);
    table.DsListClear(list);
    table.DsMapDestroy(map);
    table.DsMapDestroy(map);
    EXPECT_TRUE(Logged("DestroyDsMap Attempting to destroy map that has already been destroyed " + std::to_string(map)));
}

TEST_F(InterfaceTest, LocksAndMemory) {
    Mutex* lock = table.MutexCreate("ext");
    table.MutexLock(lock);
    table.MutexLock(lock);
    table.MutexUnlock(lock);
    table.MutexUnlock(lock);
    table.MutexDestroy(lock);
    table.MutexDestroy(nullptr);
    void* block = table.Alloc(8);
    block = table.Realloc(block, 64);
    std::memset(block, 1, 64);
    table.Free(block);
}

} // namespace
