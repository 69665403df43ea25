// Asynchronous buffer saves and loads: groups, folders, the bundle and save area, use counts.
#include <map>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Manager_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Run/RunFixture.h"
#include "runner/Files/Support/DsMapRead.h"

namespace {

struct SaveLoadEvent {
    double id, status, error;
};
std::vector<SaveLoadEvent> g_Events;
std::string g_Log;

RValue Real(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}
RValue Text(const std::string& text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text.c_str());
    return v;
}

class BufferAsyncTest : public gamefolder::GameFolderTest<RunTest> {
  protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        int32_t found = -1;
        if (!Function_Find("buffer_save_async", &found)) Buffers_RegisterBuiltins();
        g_Events.clear();
        g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Log += text; });
        StartWithObject("obj_files", {{7, 72, [](CInstance*, CInstance*) {
                                           g_Events.push_back({DsMapNumber(CurrentAsyncMap, "id"),
                                                               DsMapNumber(CurrentAsyncMap, "status"),
                                                               DsMapNumber(CurrentAsyncMap, "error")});
                                       }}});
    }
    void TearDown() override {
        BufferAsync_ResetGroup();
        HandleAsyncRequests();
        ConsoleRouting_SetOverlaySink(nullptr);
        FreeAllBuffers();
        GameFolderTest::TearDown();
    }

    double Call(const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args)
            pointers.push_back(&a);
        Value out;
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int32_t>(args.size()), id, pointers.data());
        for (RValue& a : args)
            RValue_Release(&a);
        return RValue_Kind(&out.v) == VALUE_REAL ? out.v.real : -999;
    }
    std::string ErrorOf(const char* name, std::vector<RValue> args) {
        return ErrorFrom([&] { Call(name, args); });
    }
    static RValue Ref(int32_t buffer) {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_REF;
        v.v64 = Ref_MakePayload(REFTAG_BUFFER, static_cast<uint32_t>(buffer));
        return v;
    }
    static int32_t Filled(const std::string& bytes) {
        int32_t id = CreateBuffer(static_cast<int32_t>(bytes.size()), 1, 1);
        WriteBufferBlock(id, bytes.data(), static_cast<int32_t>(bytes.size()));
        return id;
    }
    static std::string Contents(int32_t id) {
        IBuffer* b = GetBufferByIndex(id);
        return b ? std::string(reinterpret_cast<char*>(b->m_pData), static_cast<size_t>(b->m_UsedSize))
                 : "<none>";
    }
    double Load(int32_t buffer, const std::string& name) {
        return Call("buffer_load_async", {Ref(buffer), Text(name), Real(0), Real(-1)});
    }
    double Save(int32_t buffer, const std::string& name) {
        return Call("buffer_save_async", {Ref(buffer), Text(name), Real(0), Real(-1)});
    }
};

TEST_F(BufferAsyncTest, ALoadTriesTheDefaultFolderFirstThenTheBareName) {
    gamefolder::WriteBytes(save / "default/a.bin", "DEF");
    WriteBundle("a.bin", "BUNDLE-A");
    WriteBundle("b.bin", "BARE");
    int32_t first = CreateBuffer(1, 1, 1), second = CreateBuffer(1, 1, 1), missing = CreateBuffer(1, 1, 1);
    double idA = Load(first, "a.bin");
    double idB = Load(second, "b.bin");
    double idC = Load(missing, "nowhere.bin");
    EXPECT_EQ(idB, idA + 1);
    EXPECT_TRUE(g_Events.empty());
    HandleAsyncRequests();
    ASSERT_EQ(g_Events.size(), 3u) << "all in the next step";
    std::map<double, double> status;
    for (const SaveLoadEvent& e : g_Events)
        status[e.id] = e.status;
    EXPECT_EQ(status[idA], 1);
    EXPECT_EQ(status[idB], 1);
    EXPECT_EQ(status[idC], 0);
    EXPECT_EQ(Contents(first), "DEF");
    EXPECT_EQ(Contents(second), "BARE");
    EXPECT_NE(g_Log.find("LOAD: numFiles 1, numBundleFiles 0\n"), std::string::npos);
}

TEST_F(BufferAsyncTest, AGroupOfSavesWritesIntoItsFolderWithOneEvent) {
    int32_t one = Filled("one"), two = Filled("two");
    Call("buffer_async_group_begin", {Text("slot1")});
    EXPECT_EQ(Save(one, "x.bin"), -1);
    EXPECT_EQ(Save(two, "y.bin"), -1);
    double id = Call("buffer_async_group_end", {});
    EXPECT_GE(id, 0);
    HandleAsyncRequests();
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].id, id);
    EXPECT_EQ(g_Events[0].status, 1);
    EXPECT_EQ(g_Events[0].error, 0);
    EXPECT_EQ(testsupport::ReadFile(save / "slot1/x.bin"), "one");
    EXPECT_EQ(testsupport::ReadFile(save / "slot1/y.bin"), "two");
    EXPECT_FALSE(IsBufferAsyncGroupOpen());
}

TEST_F(BufferAsyncTest, LaterChangesNeverReachASave) {
    int32_t buffer = Filled("before");
    Save(buffer, "kept.bin");
    WriteBufferBlock(buffer, "AFTER!", 6);
    HandleAsyncRequests();
    EXPECT_EQ(testsupport::ReadFile(save / "default/kept.bin"), "before");
}

TEST_F(BufferAsyncTest, GroupMisuseRaisesItsMessages) {
    int32_t buffer = Filled("b");
    EXPECT_EQ(ErrorOf("buffer_async_group_end", {}), "no matching buffer_group_begin");
    for (const char* bad : {"a b", "a\tb", "a/b", "a\\b", "a\nb"})
        EXPECT_EQ(ErrorOf("buffer_async_group_begin", {Text(bad)}),
                  "Group name should not contain whitespace or slash characters.")
            << bad;
    Call("buffer_async_group_begin", {Text("g")});
    EXPECT_EQ(ErrorOf("buffer_async_group_begin", {Text("h")}), "only one buffer group at a time");
    EXPECT_EQ(ErrorOf("buffer_async_group_end", {}), "no content in group to save");
    EXPECT_TRUE(IsBufferAsyncGroupOpen()) << "an empty group stays open";
    Save(buffer, "s.bin");
    EXPECT_EQ(ErrorOf("buffer_load_async", {Ref(buffer), Text("l.bin"), Real(0), Real(-1)}),
              "mixing async save and loads in the same group");
    EXPECT_EQ(ErrorOf("buffer_save_async", {Ref(77), Text("s.bin"), Real(0), Real(-1)}),
              "Illegal Buffer Index 77");
}

TEST_F(BufferAsyncTest, AGroupMixingBundleAndSaveAreaIsRefusedAndReleasesItsBuffers) {
    gamefolder::WriteBytes(save / "mine.bin", "m");
    WriteBundle("shipped.bin", "s");
    int32_t a = CreateBuffer(1, 1, 1), b = CreateBuffer(1, 1, 1);
    Call("buffer_async_group_begin", {Text("mixed")});
    Load(a, "mine.bin");
    Load(b, "shipped.bin");
    EXPECT_EQ(ErrorOf("buffer_async_group_end", {}),
              "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_NE(g_Log.find("LOAD: numFiles 2, numBundleFiles 1\n"), std::string::npos) << g_Log;
    EXPECT_FALSE(IsBufferAsyncGroupOpen()) << "a refused group is closed";
    EXPECT_EQ(GetBufferByIndex(a)->m_RefCount, 0);
    EXPECT_EQ(ErrorOf("buffer_delete", {Ref(a)}), "<no error>");
    EXPECT_EQ(ErrorOf("buffer_delete", {Ref(b)}), "<no error>");
}

TEST_F(BufferAsyncTest, ALoadingBufferIsInUseUntilItsEvent) {
    gamefolder::WriteBytes(save / "default/in_use.bin", "data");
    int32_t buffer = CreateBuffer(1, 1, 1);
    Load(buffer, "in_use.bin");
    EXPECT_EQ(ErrorOf("buffer_delete", {Ref(buffer)}), "Cannot delete buffer, it's in use by 1 others");
    HandleAsyncRequests();
    EXPECT_EQ(ErrorOf("buffer_delete", {Ref(buffer)}), "<no error>");
    EXPECT_EQ(GetBufferByIndex(buffer), nullptr);
}

TEST_F(BufferAsyncTest, AJoinedPathPastThePathAreaFailsThatEntryOnly) {
    std::string deep;
    for (int i = 0; i < 9; ++i)
        deep += std::string(230, char('a' + i)) + "/";
    deep += "file.bin";
    int32_t buffer = Filled("x");
    Call("buffer_async_group_begin", {Text("long")});
    Save(buffer, deep);
    Save(buffer, "short.bin");
    Call("buffer_async_group_end", {});
    HandleAsyncRequests();
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].status, 0);
    EXPECT_EQ(testsupport::ReadFile(save / "long/short.bin"), "x") << "the other entry is still written";
    EXPECT_FALSE(std::filesystem::exists(save / "long" / std::string(230, 'a')));
}

TEST_F(BufferAsyncTest, GroupOptionsAnswerAsTheirTableSays) {
    struct Case {
        const char* option;
        double result;
    } cases[] = {{"subtitle", 1},     {"ps4_titleid", 1},        {"ps5_fingerprint", 1},
                 {"slottitle", 1},    {"showdialog", 1},         {"savepadindex", 0},
                 {"accountindex", 0}, {"ps5_nospace_dialog", 0}, {"no_such_option", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Call("buffer_async_group_option", {Text(c.option), Real(1)}), c.result) << c.option;
    EXPECT_NE(g_Log.find("unknown option no_such_option passed to F_BUFFER_Async_Group_Option\n"),
              std::string::npos);
}

} // namespace
