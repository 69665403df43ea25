// The http_* built-ins as scripts call them, against the tests' own server.
#include <map>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Http.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Data_Structures.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/IO/HttpServerFixture.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

using http_test::PumpUntil;
using Map = std::map<std::string, std::string>;

std::string Printed(const RValue* v) {
    char* text = RValue_PrintToNewText(v);
    std::string copy = text ? text : "";
    MemoryManager_Free(text);
    return copy;
}

Map CopyMap(int32_t index) {
    Map copy;
    if (CDS_Map* map = GetDsMap(index))
        map->ForEach([&](MapEntry* e) {
            copy[Printed(&e->key)] = Printed(&e->value);
            return true;
        });
    return copy;
}

// Each HTTP event's async_load, and the response-header map it names, as texts.
struct Event {
    Map map, headers;
};
std::vector<Event> g_Events;
std::string g_Log;

RValue Real(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}

class HttpBuiltinsTest : public gamefolder::GameFolderTest<RunTest> {
  protected:
    static void SetUpTestSuite() {
        GameFolderTest::SetUpTestSuite();
        ASSERT_TRUE(server.Start());
    }
    static void TearDownTestSuite() { server.Stop(); }
    void SetUp() override {
        GameFolderTest::SetUp();
        InitFunctions_File();
        int32_t found = -1;
        if (!Function_Find("buffer_delete", &found)) Buffers_RegisterBuiltins();
        g_Events.clear();
        g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Log += text; });
        StartWithObject("obj_http", {{7, 62, [](CInstance*, CInstance*) {
                                          Event e{CopyMap(CurrentAsyncMap), {}};
                                          if (!e.map.count("response_headers")) return; // progress
                                          e.headers = CopyMap(std::stoi(e.map["response_headers"]));
                                          g_Events.push_back(e);
                                      }}});
    }
    void TearDown() override {
        EXPECT_TRUE(PumpUntil([] { return Http_RunningThreads() == 0 && AsyncRequest_Count() == 0; }));
        ConsoleRouting_SetOverlaySink(nullptr);
        g_Wallpaper = false;
        g_HttpConnectTimeout = 60000;
        GameFolderTest::TearDown();
    }

    void Call(const char* name, Value& out, std::vector<RValue> args) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args)
            pointers.push_back(&a);
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int32_t>(args.size()), id, pointers.data());
        for (RValue& a : args)
            RValue_Release(&a);
    }
    void Do(const char* name, std::vector<RValue> args) {
        Value out;
        Call(name, out, std::move(args));
    }
    double Num(const char* name, std::vector<RValue> args = {}) {
        Value out;
        Call(name, out, std::move(args));
        return RValue_ToReal(&out.v);
    }
    static RValue Text(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitString(&v, text);
        return v;
    }
    static RValue BufferRef(int32_t id) {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_REF;
        v.v64 = Ref_MakePayload(REFTAG_BUFFER, static_cast<uint32_t>(id));
        return v;
    }
    // The event of request `id`, once it has come.
    static Event Wait(double id) {
        auto find = [id]() -> const Event* {
            for (const Event& e : g_Events)
                if (std::stod(e.map.at("id")) == id) return &e;
            return nullptr;
        };
        EXPECT_TRUE(PumpUntil([&] { return find() != nullptr; })) << "request " << id;
        const Event* e = find();
        return e ? *e : Event{};
    }

    static inline http_test::TestServer server;
};

TEST_F(HttpBuiltinsTest, OnlyExactHttpAndHttpsSchemesStartARequest) {
    int32_t before = AsyncRequest_Count();
    for (const char* url : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "Https://127.0.0.1/", "", "http:/x"}) {
        EXPECT_EQ(Num("http_get", {Text(url)}), -1) << url;
        EXPECT_EQ(Num("http_post_string", {Text(url), Text("b")}), -1) << url;
        EXPECT_EQ(Num("http_get_file", {Text(url), Text("f")}), -1) << url;
        EXPECT_EQ(Num("http_request", {Text(url), Text("GET"), Real(-1), Text("")}), -1) << url;
    }
    EXPECT_EQ(AsyncRequest_Count(), before) << "nothing was sent";
}

TEST_F(HttpBuiltinsTest, GetAndPostAnswerConsecutiveIdsAndTheirEventsCarryTheResponse) {
    double get = Num("http_get", {Text(server.Url("/echo").c_str())});
    double post = Num("http_post_string", {Text(server.Url("/echo").c_str()), Text("x=1")});
    EXPECT_EQ(post, get + 1);
    Event g = Wait(get);
    EXPECT_EQ(g.map["url"], server.Url("/echo"));
    EXPECT_EQ(g.map["result"].rfind("GET /echo HTTP/1.1", 0), 0u);
    EXPECT_EQ(g.map["http_status"], "200");
    EXPECT_EQ(g.map["status"], "0");
    EXPECT_EQ(g.headers["Content-Length"], std::to_string(g.map["result"].size()));
    Event p = Wait(post);
    EXPECT_EQ(p.map["result"].substr(p.map["result"].size() - 3), "x=1");
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0) << "event and header maps are gone";
}

TEST_F(HttpBuiltinsTest, ARequestWithoutAnyResponseReportsStatusZeroNotTwoHundred) {
    Event e = Wait(Num("http_get", {Text("http://127.0.0.1:1/")}));
    EXPECT_EQ(e.map["http_status"], "0");
    EXPECT_EQ(e.map["status"], "-1");
}

TEST_F(HttpBuiltinsTest, HeaderMapLinesLimitABufferBodyAndDropLineBreaks) {
    int32_t headers = BuildDsMap(3, "content-length", 10.0, nullptr, "X-Kind", 0.0, "test", "X-Evil", 0.0,
                                 "a\r\nX-Injected: 1");
    int32_t body = CreateBuffer(100, 1, 1);
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += char('0' + i % 10);
    WriteBufferBlock(body, hundred.data(), 100);
    double id =
        Num("http_request", {Text(server.Url("/echo").c_str()), Text("PUT"), Real(headers), BufferRef(body)});
    Event e = Wait(id);
    const std::string& echo = e.map["result"];
    EXPECT_NE(echo.find("PUT /echo"), std::string::npos);
    EXPECT_NE(echo.find("content-length: 10\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("X-Kind: test"), std::string::npos);
    EXPECT_EQ(echo.find("Injected"), std::string::npos) << "a line break never reaches the request";
    EXPECT_EQ(echo.substr(echo.size() - 11), "\n0123456789") << "ten bytes sent";
    EXPECT_NE(g_Log.find("X-Evil"), std::string::npos) << g_Log;
    DestroyDsMap(headers, true);
    DestroyBuffer(body);
}

TEST_F(HttpBuiltinsTest, AnEmptyBufferBodyReceivesTheResponseAndIsInUseUntilTheEvent) {
    int32_t buffer = CreateBuffer(4, 1, 1);
    double id = Num("http_request",
                    {Text(server.Url("/big?n=300").c_str()), Text("GET"), Real(-1), BufferRef(buffer)});
    std::string refused = ErrorFrom([&] {
        Value out;
        Call("buffer_delete", out, {BufferRef(buffer)});
    });
    EXPECT_EQ(refused, "Cannot delete buffer, it's in use by 1 others");
    Event e = Wait(id);
    EXPECT_EQ(e.map["result"], "300") << "the position after the data";
    EXPECT_EQ(e.map["sizeDownloaded"], "300");
    EXPECT_EQ(e.map["contentLength"], "300");
    EXPECT_EQ(e.map["status"], "0");
    IBuffer* b = GetBufferByIndex(buffer);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_UsedSize, 300);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->m_pData), 3), "abc");
    EXPECT_EQ(b->m_RefCount, 0);
    DestroyBuffer(buffer);
}

TEST_F(HttpBuiltinsTest, GetFileWritesIntoTheSaveAreaOnly) {
    double inside = Num("http_get_file", {Text(server.Url("/big?n=26").c_str()), Text("downloads/file.txt")});
    double outside =
        Num("http_get_file", {Text(server.Url("/big?n=26").c_str()), Text("/etc/kw-http-test.txt")});
    Event in = Wait(inside);
    EXPECT_EQ(in.map["status"], "0");
    EXPECT_EQ(in.map["result"], (save / "downloads/file.txt").string());
    EXPECT_EQ(testsupport::ReadFile(save / "downloads/file.txt"), "abcdefghijklmnopqrstuvwxyz");
    Event out = Wait(outside);
    EXPECT_EQ(out.map["status"], "-1");
    EXPECT_FALSE(std::filesystem::exists("/etc/kw-http-test.txt"));
}

TEST_F(HttpBuiltinsTest, TheConnectTimeoutIsClampedAndCrossOriginIsInert) {
    struct Case {
        double set, stored;
    } cases[] = {{0, 1}, {-5, 1}, {10000000, 600000}, {5000, 5000}, {600000, 600000}};
    for (const Case& c : cases) {
        Do("http_set_connect_timeout", {Real(c.set)});
        EXPECT_EQ(Num("http_get_connect_timeout"), c.stored) << c.set;
    }
    Value origin;
    Call("http_get_request_crossorigin", origin, {});
    EXPECT_EQ(std::string(RValue_StringOrEmpty(&origin.v)), "");
    Do("http_set_request_crossorigin", {Text("anonymous")});
}

TEST_F(HttpBuiltinsTest, EveryHttpBuiltinIsRefusedInALiveWallpaper) {
    g_Wallpaper = true;
    struct Case {
        const char* name;
        int count;
    } cases[] = {{"http_get", 1},
                 {"http_get_file", 2},
                 {"http_post_string", 2},
                 {"http_request", 4},
                 {"http_get_connect_timeout", 0},
                 {"http_set_connect_timeout", 1},
                 {"http_get_request_crossorigin", 0},
                 {"http_set_request_crossorigin", 1}};
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (int i = 0; i < c.count; ++i)
            args.push_back(Text("x"));
        std::string error = ErrorFrom([&] {
            Value out;
            Call(c.name, out, args);
        });
        EXPECT_EQ(error, std::string("Error :: ") + c.name + " invalid in a Live Wallpaper\n");
    }
}

TEST_F(HttpBuiltinsTest, HeaderTextFollowsTheMapsKeys) {
    struct Case {
        int32_t map;
        int32_t length;
        const char* text;
        int32_t lengthAfter;
        bool noCookies;
    } cases[] = {
        {-1, 5, "", 5, false},
        {999, 5, "", 5, false},
        {BuildDsMap(1, "CONTENT-LENGTH", 0.0, "7"), -1, "CONTENT-LENGTH: 7\r\n", 7, false},
        {BuildDsMap(1, "Content-Length", 50.0, nullptr), 20, "Content-Length: 20\r\n", 20, false},
        {BuildDsMap(1, "cookie", 0.0, "a=b"), -1, "cookie: a=b\r\n", -1, true},
        {BuildDsMap(1, "Bad\nKey", 0.0, "v"), -1, "", -1, false},
    };
    for (const Case& c : cases) {
        int32_t length = c.length;
        bool noCookies = false;
        EXPECT_EQ(BuildHttpHeaderText(c.map, &length, &noCookies), c.text) << c.map;
        EXPECT_EQ(length, c.lengthAfter) << c.map;
        EXPECT_EQ(noCookies, c.noCookies) << c.map;
    }
}

} // namespace
