// The live wallpaper: the configuration built from a definition, the subscriptions, and the link
// to a test host on loopback (its port given to the link), with the ping's time from a virtual
// clock.
#include <chrono>
#include <climits>
#include <netinet/tcp.h>
#include <thread>

#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/Support_Timing.h"
#include "runner/Files/Networking/NetworkRunFixture.h"
#include "wallpaper/wallpaper_functions.h"

using namespace net_test;

namespace {

int64_t g_Now = 0;
int64_t ClockNow(void*) { return g_Now; }
void ClockSleep(void*, int64_t us) { g_Now += us; }
int g_ConfigEvents = 0;
int g_SubscriptionEvents = 0;

std::string Message(const std::string& text) { return Le32(static_cast<uint32_t>(text.size())) + text; }

} // namespace

class WallpaperTest : public NetworkRunTest {
  protected:
    VirtualClock clock{ClockNow, ClockSleep, nullptr};

    WallpaperTest() {
        extraHandlers = {{7, 79, [](CInstance*, CInstance*) { ++g_ConfigEvents; }},
                         {7, 81, [](CInstance*, CInstance*) { ++g_SubscriptionEvents; }}};
    }
    void SetUp() override {
        NetworkRunTest::SetUp();
        // The clock counts from its installation: 0 is start-up.
        g_Now = 0;
        Timing_SetVirtualClock(&clock);
        g_ConfigEvents = g_SubscriptionEvents = 0;
        Wallpaper_ClearState();
        int32_t id = -1;
        if (!Function_Find("wallpaper_set_config", &id)) Wallpaper_RegisterFunctions();
        if (BuiltinVariable_Find("wallpaper_config") < 0) Wallpaper_RegisterVariables();
    }
    void TearDown() override {
        NetworkManager_Free();
        Wallpaper_ClearState();
        g_Wallpaper = false;
        NetworkRunTest::TearDown();
        Timing_SetVirtualClock(nullptr);
    }

    // A script value from JSON text.
    static RValue Json(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        EXPECT_TRUE(JsonParseText(&v, text)) << text;
        return v;
    }
    // The variable's value as JSON text, or "<fails>".
    static std::string Variable(const char* name) {
        Value v;
        if (!BuiltinVariable_Get(nullptr, BuiltinVariable_Find(name), INT_MIN, &v.v)) return "<fails>";
        Value text;
        json_stringify(&text.v, &v.v, false);
        return PrintedValue(&text.v);
    }
    void SetConfig(const char* definition) { Call("wallpaper_set_config", {Json(definition)}); }
};

TEST_F(WallpaperTest, ConfigurationFromTheDefinition) {
    EXPECT_EQ(Variable("wallpaper_config"), "<fails>");
    SetConfig(R"([{"type": "section", "name": "colours", "label": "Colours", "children": [{"name": "sky", "value": 3}]},
                  {"name": "speed", "value": true}, {"name": "novalue"}, {"type": "section", "name": "empty"},
                  {}, {"name": 5, "value": 1}])");
    EXPECT_EQ(lastError, "<no error>");
    const std::string config = Variable("wallpaper_config");
    EXPECT_NE(config.find("\"colours\":{\"sky\":3.0}"), std::string::npos) << config;
    EXPECT_NE(config.find("\"speed\":1.0"), std::string::npos) << config;
    EXPECT_EQ(config.find("novalue"), std::string::npos);
    EXPECT_EQ(config.find("empty"), std::string::npos);
    EXPECT_EQ(g_ConfigEvents, 1);

    struct Case {
        const char* definition;
        const char* error;
    } cases[] = {
        {R"({"name": "x"})", "Error in LiveWallpaper config definition. Expected array."},
        {R"([1])", "Error in LiveWallpaper config definition. Array members should be objects."},
        {R"([{"name": "x", "value": [1]}])",
         "Error in LiveWallpaper config definition. Unsupported value of property 'x' of kind '2'."},
        {R"([{"type": "section", "name": "s", "children": 4}])",
         "Error in LiveWallpaper config definition. Expected array in children property in section."},
    };
    for (const Case& c : cases) {
        SetConfig(c.definition);
        EXPECT_EQ(lastError, c.error);
    }
    // A failed definition leaves the last good one in place.
    EXPECT_EQ(Variable("wallpaper_config"), config);
    EXPECT_EQ(g_ConfigEvents, 1);
    SetConfig("[]");
    EXPECT_EQ(Variable("wallpaper_config"), "{}");
    EXPECT_EQ(g_ConfigEvents, 2);
}

TEST_F(WallpaperTest, UpdatesResetsAndSubscriptionsOutsideWallpaperMode) {
    SetConfig(R"([{"name": "speed", "value": 2}, {"name": "title", "value": "sea"}])");
    RValue update = Json(R"({"speed": 7})");
    Wallpaper_ApplyConfigUpdate(&update);
    RValue_Release(&update);
    EXPECT_EQ(Variable("wallpaper_config"), R"({"speed":7.0})");
    EXPECT_EQ(g_ConfigEvents, 2);
    Wallpaper_ResetConfig();
    const std::string reset = Variable("wallpaper_config");
    EXPECT_NE(reset.find("\"speed\":2.0"), std::string::npos) << reset;
    EXPECT_NE(reset.find("\"title\":\"sea\""), std::string::npos) << reset;
    EXPECT_EQ(g_ConfigEvents, 3);
    // Not a wallpaper: subscriptions change nothing and nothing is sent.
    Call("wallpaper_set_subscriptions", {Json(R"(["desktop_mouse"])")});
    EXPECT_EQ(Variable("wallpaper_subscription_data"), "<fails>");
    EXPECT_EQ(NetworkManager_Get(), nullptr);
}

class WallpaperHostTest : public WallpaperTest {
  protected:
    int listener = -1;
    int host = -1;
    void SetUp() override {
        WallpaperTest::SetUp();
        g_Wallpaper = true;
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 1);
        socklen_t size = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
        NetworkManager::Start(ntohs(a.sin_port));
        ASSERT_NE(NetworkManager_Get(), nullptr);
        EXPECT_TRUE(Logged("Connecting to localhost:" + std::to_string(ntohs(a.sin_port))));
        host = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(host, 0);
        // Each test write goes out at once (a message may be split on purpose).
        int one = 1;
        setsockopt(host, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    void TearDown() override {
        if (host >= 0) close(host);
        close(listener);
        WallpaperTest::TearDown();
    }
    void HostSends(const std::string& bytes) {
        ASSERT_EQ(send(host, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Steps the link until the host's bytes have been read (the log shows the read).
    void Step() {
        NetworkManager* link = NetworkManager_Get();
        const size_t before = g_Log.size();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (g_Log.find("read ", before) == std::string::npos && std::chrono::steady_clock::now() < limit) {
            link->Process();
            std::this_thread::yield();
        }
    }
    // The messages the host has received so far, as texts.
    std::vector<std::string> HostReceives(size_t count) {
        std::vector<std::string> texts;
        Peer reader;
        close(reader.fd);
        reader.fd = host;
        while (texts.size() < count) {
            const std::string length = reader.Receive(4);
            if (length.size() < 4) break;
            const uint32_t n = static_cast<uint8_t>(length[0]) | static_cast<uint8_t>(length[1]) << 8 |
                               static_cast<uint8_t>(length[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(length[3])) << 24;
            texts.push_back(reader.Receive(n));
        }
        reader.fd = -1;
        return texts;
    }
};

TEST_F(WallpaperHostTest, PingEveryTenSecondsAndTheConnectedExchange) {
    NetworkManager* link = NetworkManager_Get();
    g_Now = 9000000;
    link->Process();
    g_Now = 10000000;
    link->Process();
    std::vector<std::string> got = HostReceives(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "{\"type\": \"ping\"}");
    SetConfig(R"([{"name": "speed", "value": 2}])");
    Call("wallpaper_set_subscriptions", {Json(R"(["desktop_mouse", "audio"])")});
    EXPECT_EQ(lastError, "<no error>");
    got = HostReceives(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[0].find("\"config_definition\""), std::string::npos) << got[0];
    EXPECT_NE(got[1].find("\"type\":\"config\""), std::string::npos) << got[1];
    EXPECT_NE(got[2].find("\"subscriptions\":[\"desktop_mouse\",\"audio\"]"), std::string::npos) << got[2];
    EXPECT_NE(got[2].find("\"subscriber\":\"win_runner\""), std::string::npos) << got[2];

    // "connected" with a configuration: applied, then the three messages again.
    HostSends(Message(R"({"type": "connected", "value": {"speed": 9}})"));
    Step();
    EXPECT_EQ(Variable("wallpaper_config"), R"({"speed":9.0})");
    got = HostReceives(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[1].find("\"speed\":9.0"), std::string::npos) << got[1];
    EXPECT_EQ(g_ConfigEvents, 2);
}

TEST_F(WallpaperHostTest, MessagesFromTheHost) {
    SetConfig(R"([{"name": "speed", "value": 2}, {"name": "size", "value": 4}])");
    Call("wallpaper_set_subscriptions", {Json(R"([])")});
    HostReceives(3);
    // Two messages in one read, in order; unknown types and numeric types change nothing.
    HostSends(Message(R"({"type": "config_update", "value": {"speed": 5}})") + Message(R"({"type": "weather"})") +
              Message(R"({"type": 3, "value": {}})") +
              Message(R"({"type": "subscription_data", "value": {"mouse_x": 12}})"));
    Step();
    EXPECT_EQ(Variable("wallpaper_config"), R"({"speed":5.0})");
    EXPECT_EQ(Variable("wallpaper_subscription_data"), R"({"mouse_x":12.0})");
    EXPECT_EQ(g_SubscriptionEvents, 1);
    // A reset brings the defaults back and sends the configuration.
    HostSends(Message(R"({"type": "config_reset"})"));
    Step();
    const std::string reset = Variable("wallpaper_config");
    EXPECT_NE(reset.find("\"size\":4.0"), std::string::npos) << reset;
    std::vector<std::string> got = HostReceives(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("\"size\":4.0"), std::string::npos) << got[0];
    // A message whose length word comes a step before its text is kept.
    const std::string late = Message(R"({"type": "config_update", "value": {"late": 1}})");
    HostSends(late.substr(0, 4));
    Step();
    HostSends(late.substr(4));
    Step();
    EXPECT_EQ(Variable("wallpaper_config"), R"({"late":1.0})");
    // What is no JSON object, or no object where one is needed, is logged and dropped.
    HostSends(Message("not json") + Message("[1, 2]") + Message(R"({"type": "config_update", "value": 4})"));
    Step();
    EXPECT_EQ(lastError, "<no error>");
    EXPECT_TRUE(Logged("JSON parse error of packet.\n"));
    EXPECT_TRUE(Logged("Unsupported structure of packet.\n"));
    EXPECT_TRUE(Logged("Error in LiveWallpaper config update. Expected object as argument.\n"));
    EXPECT_EQ(Variable("wallpaper_config"), R"({"late":1.0})");
    // A length past the limit drops the connection.
    HostSends(Le32(kWallpaperMessageLimit + 1) + "x");
    Step();
    EXPECT_EQ(NetworkManager_Get()->socket, nullptr);
}

TEST_F(WallpaperHostTest, PingFailureDropsTheSocketAndReconnectsLater) {
    NetworkManager* link = NetworkManager_Get();
    close(host);
    host = -1;
    close(listener);
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Writes to a closed peer fail within a few pings.
    for (int i = 1; i <= 5 && link->socket; ++i) {
        g_Now = i * 10000000LL;
        link->Process();
    }
    EXPECT_EQ(link->socket, nullptr);
    EXPECT_TRUE(Logged("Error sending packet. Error code: "));
    g_Log.clear();
    g_Now += 10000000;
    link->Process();
    EXPECT_TRUE(Logged("Connecting to localhost:"));
}
