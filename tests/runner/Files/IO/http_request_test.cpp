// HTTP requests against the tests' own server: threads, responses, headers, failures.
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>
#include <string>

#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Support/Support_Data_Structures.h"
#include "host/http/Http.h"
#include "runner/Files/IO/HttpServerFixture.h"
#include "runner/Files/Run/RunFixture.h"
#include "runner/Files/Support/DsMapRead.h"

namespace {

using http_test::PumpUntil;

// What the process callback found in a finished record.
struct Result {
    bool done = false;
    int32_t status = -1;
    bool complete = false;
    std::string body;
    std::string error;
    std::map<std::string, std::string> headers;
};
std::map<uint32_t, Result> g_Results;

std::string Text(const RValue& v) {
    return RValue_StringOrEmpty(&v);
}

int32_t Capture(HTTP_REQ_CONTEXT* record, void*, int32_t*) {
    auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(record);
    Result& x = g_Results[r->m_ID];
    x.done = true;
    x.status = r->m_HttpStatus;
    x.complete = r->m_Complete;
    x.body.assign(reinterpret_cast<const char*>(r->m_pData), static_cast<size_t>(r->m_DataSize.load()));
    x.error = r->m_pErrorText ? r->m_pErrorText : "";
    if (CDS_Map* map = GetDsMap(r->m_HeaderMap))
        map->ForEach([&](MapEntry* e) {
            x.headers[Text(e->key)] = Text(e->value);
            return true;
        });
    return 0;
}

// The progress events seen: (id, contentLength, sizeDownloaded).
struct Progress {
    double id, length, size;
};
std::vector<Progress> g_Progress;

class HttpRequestTest : public RunTest {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(server.Start()); }
    static void TearDownTestSuite() { server.Stop(); }
    void SetUp() override {
        RunTest::SetUp();
        g_Results.clear();
        g_Progress.clear();
        StartWithObject("obj_http",
                        {{7, 62, [](CInstance*, CInstance*) {
                              g_Progress.push_back({DsMapNumber(CurrentAsyncMap, "id"),
                                                    DsMapNumber(CurrentAsyncMap, "contentLength"),
                                                    DsMapNumber(CurrentAsyncMap, "sizeDownloaded")});
                          }}});
    }
    void TearDown() override {
        EXPECT_TRUE(PumpUntil([] { return Http_RunningThreads() == 0 && AsyncRequest_Count() == 0; }));
        g_HttpMaxResponseBytes = INT32_MAX;
        host::http::SetStallTimeoutSeconds(30);
        RunTest::TearDown();
    }
    uint32_t Get(const std::string& url) {
        uint32_t id = g_AsyncRequestCounter;
        HttpGet(url.c_str(), Capture, nullptr, nullptr, 60000);
        return id;
    }
    Result& Wait(uint32_t id) {
        EXPECT_TRUE(PumpUntil([id] { return g_Results[id].done; })) << "request " << id;
        return g_Results[id];
    }
    // Asks the server from the test's own thread, outside the request threads.
    static void Release(const std::string& key) {
        host::http::Request request;
        request.Connect("127.0.0.1", server.port, "", "");
        ASSERT_TRUE(request.Open("GET", "/release?key=" + key, 0));
        ASSERT_TRUE(request.Send("", nullptr, 0));
    }

    static inline http_test::TestServer server;
};

TEST_F(HttpRequestTest, GetPostAndOtherMethodsReachTheServerAsSent) {
    uint32_t get = Get(server.Url("/echo"));
    uint32_t post = g_AsyncRequestCounter;
    HttpPost(server.Url("/echo").c_str(), "a=1&b=2", Capture, nullptr, nullptr, 60000);
    uint32_t put = g_AsyncRequestCounter;
    HttpRequest(server.Url("/echo?q=1").c_str(), "PUT", "X-Custom: yes\r\nContent-Type: text/plain\r\n",
                "0123456789", Capture, nullptr, nullptr, 60000, 4, false);
    EXPECT_EQ(post, get + 1);
    EXPECT_EQ(put, post + 1);

    Result& g = Wait(get);
    EXPECT_EQ(g.status, 200);
    EXPECT_TRUE(g.complete);
    EXPECT_EQ(g.body.rfind("GET /echo HTTP/1.1\r\n", 0), 0u) << g.body;
    EXPECT_NE(g.body.find("User-Agent: Kilnworks HTTP\n"), std::string::npos) << g.body;
    EXPECT_EQ(g.body.find("Accept:"), std::string::npos) << "a GET names no accept types";
    EXPECT_EQ(g.headers["Content-Length"], std::to_string(g.body.size()));

    Result& p = Wait(post);
    EXPECT_NE(p.body.find("POST /echo HTTP/1.1"), std::string::npos);
    EXPECT_NE(p.body.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(p.body.substr(p.body.size() - 7), "a=1&b=2");

    Result& u = Wait(put);
    EXPECT_NE(u.body.find("PUT /echo?q=1 HTTP/1.1"), std::string::npos);
    EXPECT_NE(u.body.find("X-Custom: yes"), std::string::npos);
    EXPECT_EQ(u.body.substr(u.body.size() - 5), "\n0123") << "the given body length is sent";
}

TEST_F(HttpRequestTest, ResponsesOfEveryShapeArriveWhole) {
    struct Case {
        const char* path;
        int32_t status;
        size_t size;
        const char* body; // or null: the server's letter pattern
    } cases[] = {
        {"/nolength?n=300000", 200, 300000, nullptr}, // past 128 KiB without a length: the block grows
        {"/chunked?n=50000", 200, 50000, nullptr},
        {"/big?n=1000000", 200, 1000000, nullptr},
        {"/missing", 404, 8, "not here"},
        {"/redirect?to=/big%3Fn%3D10", 200, 10, "abcdefghij"},
        {"/manyheaders?n=5000", 200, 4, "many"},
    };
    std::vector<uint32_t> ids;
    for (const Case& c : cases)
        ids.push_back(Get(server.Url(c.path)));
    for (size_t i = 0; i < ids.size(); ++i) {
        const Case& c = cases[i];
        Result& r = Wait(ids[i]);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_TRUE(r.complete) << c.path << " " << r.error;
        ASSERT_EQ(r.body.size(), c.size) << c.path;
        if (c.body)
            EXPECT_EQ(r.body, c.body) << c.path;
        else
            EXPECT_EQ(r.body.substr(c.size - 3), std::string(1, char('a' + (c.size - 3) % 26)) +
                                                     char('a' + (c.size - 2) % 26) +
                                                     char('a' + (c.size - 1) % 26))
                << c.path;
    }
    EXPECT_EQ(g_Results[ids[5]].headers["X-Header-4999"], "4999") << "thousands of header lines";
}

TEST_F(HttpRequestTest, ARepeatedHeaderKeepsItsFirstValue) {
    Result& r = Wait(Get(server.Url("/repeat")));
    EXPECT_EQ(r.headers["X-Twice"], "first");
}

TEST_F(HttpRequestTest, NineRequestsInOneFrameRunEightThreadsAndTheNinthWaits) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(Get(server.Url("/slow?n=10&key=nine")));
    EXPECT_EQ(Http_RunningThreads(), 8);
    HTTP_REQ_CONTEXT* ninth = g_AsyncRequestList; // linked at the head
    EXPECT_EQ(ninth->m_ID, ids[8]);
    EXPECT_EQ(ninth->m_State.load(), eAsync_WaitGet);
    HandleAsyncRequests();
    EXPECT_EQ(ninth->m_State.load(), eAsync_WaitGet) << "still no free thread";
    Release("nine");
    for (uint32_t id : ids)
        EXPECT_EQ(Wait(id).body, "abcdefghij");
}

TEST_F(HttpRequestTest, ProgressEventsRepeatWhileTheBodyArrives) {
    uint32_t id = Get(server.Url("/slow?n=200000&key=progress"));
    ASSERT_TRUE(PumpUntil([] { return !g_Progress.empty() && g_Progress.back().size >= 100000; }));
    EXPECT_EQ(g_Progress.back().id, id);
    EXPECT_EQ(g_Progress.back().length, 200000);
    EXPECT_FALSE(g_Results[id].done);
    Release("progress");
    EXPECT_EQ(Wait(id).body.size(), 200000u);

    g_Progress.clear();
    uint32_t unknown = Get(server.Url("/nolength?n=300000"));
    Wait(unknown);
    for (const Progress& p : g_Progress)
        EXPECT_EQ(p.length, -1) << "no Content-Length";
}

TEST_F(HttpRequestTest, FailuresEndInACleanEventWithTheirErrorText) {
    // A port that nothing listens on.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    int deadPort = ntohs(address.sin_port);
    close(probe);

    host::http::SetStallTimeoutSeconds(1);
    g_HttpUsed = true;
    struct Case {
        std::string url;
        int32_t status;
        const char* error;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(deadPort) + "/", 0,
         "HttpSendRequest: Couldn't connect to server"},
        {server.Url("/truncated"), 200, "InternetReadFile: "},
        {server.Url("/hugelength"), 200, "InternetReadFile: The response is larger than 2147483647 bytes"},
        {server.Url("/stall?key=never"), 200, "InternetReadFile: Timeout was reached"},
        {server.Url("/redirect?to=ftp://127.0.0.1/x"), 0, "HttpSendRequest: "},
        {"notaurl", 0, "HttpSendRequest: "},
    };
    testing::internal::CaptureStdout();
    std::vector<uint32_t> ids;
    for (const Case& c : cases)
        ids.push_back(Get(c.url));
    for (size_t i = 0; i < ids.size(); ++i)
        Wait(ids[i]);
    std::string printed = testing::internal::GetCapturedStdout();
    g_HttpUsed = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        Result& r = g_Results[ids[i]];
        EXPECT_FALSE(r.complete) << cases[i].url;
        EXPECT_EQ(r.status, cases[i].status) << cases[i].url << " (0: no response at all)";
        EXPECT_EQ(r.error.rfind(cases[i].error, 0), 0u) << cases[i].url << ": " << r.error;
        EXPECT_NE(printed.find("HttpError:" + r.error + "\n"), std::string::npos) << r.error;
    }
    EXPECT_NE(printed.find("InternetCrackUrl: "), std::string::npos);
}

TEST_F(HttpRequestTest, ABodyPastTheLimitFailsTheRequestInsteadOfGrowingWithoutBound) {
    g_HttpMaxResponseBytes = 1000;
    uint32_t announced = Get(server.Url("/big?n=5000"));
    uint32_t unannounced = Get(server.Url("/nolength?n=5000"));
    uint32_t fits = Get(server.Url("/big?n=1000"));
    for (uint32_t id : {announced, unannounced}) {
        Result& r = Wait(id);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.error, "InternetReadFile: The response is larger than 1000 bytes");
        EXPECT_LE(r.body.size(), 1000u);
    }
    EXPECT_TRUE(Wait(fits).complete);
}

TEST_F(HttpRequestTest, CookiesAreSharedUnlessTheRequestOptsOut) {
    Wait(Get(server.Url("/setcookie")));
    Result& shared = Wait(Get(server.Url("/echo")));
    EXPECT_NE(shared.body.find("Cookie: flavour=oat"), std::string::npos) << shared.body;
    uint32_t own = g_AsyncRequestCounter;
    HttpRequest(server.Url("/echo").c_str(), "GET", "Cookie: mine=1\r\n", nullptr, Capture, nullptr, nullptr,
                60000, -1, true);
    Result& alone = Wait(own);
    EXPECT_NE(alone.body.find("Cookie: mine=1"), std::string::npos);
    EXPECT_EQ(alone.body.find("flavour"), std::string::npos);
}

TEST_F(HttpRequestTest, AMethodThatIsNotATokenIsNeverSent) {
    uint32_t id = g_AsyncRequestCounter;
    HttpRequest(server.Url("/echo").c_str(), "GET /x HTTP/1.1\r\nX-Injected: 1\r\n", "", nullptr, Capture,
                nullptr, nullptr, 60000, -1, false);
    Result& r = Wait(id);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error.rfind("HttpOpenRequest: ", 0), 0u) << r.error;
}

TEST_F(HttpRequestTest, OtherMethodsKeepTheirStateUntilReceiving) {
    uint32_t id = g_AsyncRequestCounter;
    HttpRequest(server.Url("/slow?n=10&key=state").c_str(), "DELETE", "", nullptr, Capture, nullptr, nullptr,
                60000, -1, false);
    HTTP_REQ_CONTEXT* r = g_AsyncRequestList;
    ASSERT_EQ(r->m_ID, id);
    ASSERT_TRUE(PumpUntil([r] { return r->m_State.load() == eAsync_Receiving; }));
    Release("state");
    EXPECT_EQ(Wait(id).body, "abcdefghij");
}

TEST_F(HttpRequestTest, AForgottenRequestIsFreedWhenItsThreadEnds) {
    Get(server.Url("/slow?n=10&key=forgotten"));
    HTTP_REQ_CONTEXT* r = g_AsyncRequestList;
    AsyncRequests_Forget();
    EXPECT_TRUE(r->m_Orphaned);
    EXPECT_EQ(AsyncRequest_Count(), 0);
    Release("forgotten");
    EXPECT_TRUE(PumpUntil([] { return Http_RunningThreads() == 0; }));
    EXPECT_TRUE(g_Results.empty()) << "no event for a forgotten request";
}

class HttpsTest : public HttpRequestTest {
  protected:
    static void SetUpTestSuite() {
        folder = std::filesystem::temp_directory_path() / ("kw_https_" + std::to_string(getpid()));
        ASSERT_TRUE(http_test::MakeCertificate(folder, &cert, &key));
        ASSERT_TRUE(tls.Start(cert, key));
        HttpRequestTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        HttpRequestTest::TearDownTestSuite();
        tls.Stop();
        host::http::SetExtraTrustedCertificates("");
        std::filesystem::remove_all(folder);
    }
    static inline http_test::TestServer tls;
    static inline std::filesystem::path folder;
    static inline std::string cert, key;
};

TEST_F(HttpsTest, TheCertificateIsCheckedAndTrustedOnlyThroughTheTrustSetting) {
    host::http::SetExtraTrustedCertificates("");
    Result& refused = Wait(Get(tls.Url("/echo", "https")));
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.error.find("HttpSendRequest: "), std::string::npos) << refused.error;

    host::http::SetExtraTrustedCertificates(cert);
    Result& trusted = Wait(Get(tls.Url("/echo", "https")));
    EXPECT_EQ(trusted.status, 200) << trusted.error;
    EXPECT_TRUE(trusted.complete);
    std::string byName = "https://localhost:" + std::to_string(tls.port) + "/echo";
    EXPECT_EQ(Wait(Get(byName)).status, 200) << "the name in the certificate matches";
}

TEST_F(HttpRequestTest, ParseResponseHeadersNamesBeforeTheFirstSeparatorAndKeepsTheFirstValue) {
    auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    const char text[] = "HTTP/1.1 200 OK\r\nA: 1\r\nA: 2\r\nB:none\r\n\r\nC: x: y\nD: \r";
    ParseResponseHeaders(r, text, sizeof text - 1);
    std::map<std::string, std::string> seen;
    GetDsMap(r->m_HeaderMap)->ForEach([&](MapEntry* e) {
        seen[Text(e->key)] = Text(e->value);
        return true;
    });
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"A", "1"}, {"C", "x: y"}, {"D", ""}}));
    AsyncRequest_Remove(r);
}

TEST(CrackUrl, SplitsEscapesAndRefuses) {
    struct Case {
        const char* url;
        bool ok;
        const char *scheme, *host, *user, *password, *path;
        int32_t port;
    } cases[] = {
        {"http://example.com", true, "http", "example.com", "", "", "/", 80},
        {"HTTPS://u:p@example.com:8443/a b?c=d#frag", true, "https", "example.com", "u", "p", "/a%20b?c=d",
         8443},
        {"http://[::1]:81/x", true, "http", "::1", "", "", "/x", 81},
        {"http://host?q", true, "http", "host", "", "", "/?q", 80},
        {"http://host:99999/", false, "http", "host", "", "", "/", 80},
        {"http://:80/", false, "http", "", "", "", "/", 80},
        {"nothing", false, "", "", "", "", "", 0},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        CrackedUrl u;
        EXPECT_EQ(CrackUrl(c.url, &u), c.ok) << c.url;
        EXPECT_EQ(u.scheme, c.scheme) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.user, c.user) << c.url;
        EXPECT_EQ(u.password, c.password) << c.url;
        EXPECT_EQ(u.path, c.path) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("InternetCrackUrl: URL using bad/illegal format"),
              std::string::npos);
}

} // namespace
