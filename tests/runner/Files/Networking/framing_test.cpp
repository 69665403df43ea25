// Framed messages, raw mode, WebSocket frames from clients and the client handshake, fed by hand
// (the handshake over a local socket pair, its time checks on the virtual clock).
#include <sys/socket.h>
#include <vector>

#include "Files/Networking/Network_Main.h"
#include "Files/Networking/WebSocket_Client.h"
#include "Files/Networking/vxServer.h"
#include "Files/Support/Support_Timing.h"
#include "runner/Files/Networking/NetworkFixture.h"

using namespace net_test;

namespace {

std::vector<std::string> Feed(vxSocket& s, const std::string& chunk) {
    std::vector<uint8_t> bytes(chunk.begin(), chunk.end());
    const uint8_t* begin = bytes.data();
    const uint8_t* end = begin + bytes.size();
    const uint8_t* message = nullptr;
    int32_t length = 0;
    std::vector<std::string> out;
    // A datagram yields one message: the socket's reader takes exactly one.
    const bool once = Socket_IsDatagramKind(s.m_Kind);
    while (s.UnpackKWS(&begin, &end, &message, &length)) {
        out.emplace_back(reinterpret_cast<const char*>(message), static_cast<size_t>(length));
        if (once) break;
    }
    return out;
}

struct WsMessage {
    std::string bytes;
    bool text;
};
std::vector<WsMessage> FeedWs(vxSocket& s, const std::string& chunk) {
    std::vector<uint8_t> bytes(chunk.begin(), chunk.end());
    uint8_t* begin = bytes.data();
    uint8_t* end = begin + bytes.size();
    uint8_t* payload = nullptr;
    int32_t length = 0;
    bool text = false;
    std::vector<WsMessage> out;
    while (s.UnpackWebSocket(&begin, &end, &payload, &length, &text))
        out.push_back({std::string(reinterpret_cast<const char*>(payload), static_cast<size_t>(length)), text});
    return out;
}

// A client frame: FIN, opcode, masked with a fixed key.
std::string ClientFrame(int opcode, const std::string& payload, bool fin = true, bool mask = true) {
    std::string f;
    f.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
    const char maskBit = mask ? static_cast<char>(0x80) : 0;
    if (payload.size() <= 125) {
        f.push_back(static_cast<char>(maskBit | static_cast<char>(payload.size())));
    } else if (payload.size() <= 65535) {
        f.push_back(static_cast<char>(maskBit | 126));
        f.push_back(static_cast<char>(payload.size() >> 8));
        f.push_back(static_cast<char>(payload.size() & 0xFF));
    } else {
        f.push_back(static_cast<char>(maskBit | 127));
        for (int i = 7; i >= 0; --i)
            f.push_back(static_cast<char>((static_cast<uint64_t>(payload.size()) >> (8 * i)) & 0xFF));
    }
    const char key[4] = {0x37, static_cast<char>(0xFA), 0x21, 0x3D};
    if (mask) f.append(key, 4);
    for (size_t i = 0; i < payload.size(); ++i)
        f.push_back(mask ? static_cast<char>(payload[i] ^ key[i & 3]) : payload[i]);
    return f;
}

int64_t g_Now = 0;
const VirtualClock kClock{[](void*) { return g_Now; }, [](void*, int64_t us) { g_Now += us; }, nullptr};

} // namespace

class FramingTest : public NetworkTest {
  protected:
    void SetUp() override {
        NetworkTest::SetUp();
        g_Now = 1000000;
        Timing_SetVirtualClock(&kClock);
    }
    void TearDown() override {
        Timing_SetVirtualClock(nullptr);
        NetworkTest::TearDown();
    }
    static size_t Count(const std::string& text) {
        size_t n = 0;
        for (size_t at = g_Log.find(text); at != std::string::npos; at = g_Log.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(FramingTest, StreamMessagesAcrossReads) {
    vxSocket s(eSocketType_tcp, 1024);
    EXPECT_EQ(Feed(s, Framed("one") + Framed("two")), (std::vector<std::string>{"one", "two"}));
    const std::string whole = Framed("split message");
    EXPECT_TRUE(Feed(s, whole.substr(0, 5)).empty());
    EXPECT_TRUE(Feed(s, whole.substr(5, 10)).empty());
    EXPECT_EQ(Feed(s, whole.substr(15) + Framed("")), (std::vector<std::string>{"split message", ""}));
}

TEST_F(FramingTest, SizeLimitSkipsOverLimitMessagesWithOneWarning) {
    vxSocket s(eSocketType_tcp, 8);
    EXPECT_EQ(Feed(s, Framed("12345678")), (std::vector<std::string>{"12345678"}));
    // One byte over: skipped whole, also the bytes that arrive in later reads.
    const std::string over = Framed("123456789");
    EXPECT_TRUE(Feed(s, over.substr(0, 14)).empty());
    EXPECT_EQ(s.m_DiscardCount, 7);
    EXPECT_EQ(Feed(s, over.substr(14) + Framed("next")), (std::vector<std::string>{"next"}));
    EXPECT_EQ(Count("WARNING: Discarding 9 byte message on socket 0"), 1u);
    // An over-limit message wholly present is skipped and the walk goes on.
    EXPECT_EQ(Feed(s, over + Framed("after")), (std::vector<std::string>{"after"}));
}

TEST_F(FramingTest, RawAndMalformedStreams) {
    vxSocket s(eSocketType_tcp, 1024);
    s.m_Id = 3;
    EXPECT_TRUE(Feed(s, "plain bytes, no header").empty());
    EXPECT_TRUE(Logged("WARNING: Discarding malformed data on socket 3 - are you mixing raw/non-raw network APIs?\n"));
    // The next read starts again expecting a header.
    EXPECT_EQ(Feed(s, Framed("ok")), (std::vector<std::string>{"ok"}));
    s.m_Raw = true;
    EXPECT_EQ(Feed(s, "raw chunk"), (std::vector<std::string>{"raw chunk"}));
    EXPECT_TRUE(Feed(s, "").empty());
}

TEST_F(FramingTest, Datagrams) {
    vxSocket s(eSocketType_udp, 1024);
    EXPECT_EQ(Feed(s, "12345"), (std::vector<std::string>{"12345"}));
    // A header announcing more than the datagram holds: delivered whole.
    const std::string shortOne = Le32(0xDEADC0DE) + Le32(12) + Le32(100) + std::string(50, 'x');
    EXPECT_EQ(Feed(s, shortOne), (std::vector<std::string>{shortOne}));
    // Two framed messages in one datagram: the first is taken (the caller takes one only).
    const std::string two = Framed("a") + Framed("b");
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(two.data());
    const uint8_t* end = begin + two.size();
    const uint8_t* message = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(s.UnpackKWS(&begin, &end, &message, &length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(message), static_cast<size_t>(length)), "a");
    // A raw datagram socket still strips a valid header.
    s.m_Raw = true;
    EXPECT_EQ(Feed(s, Framed("hdr")), (std::vector<std::string>{"hdr"}));
}

TEST_F(FramingTest, AnOverLimitDatagramDoesNotSwallowTheNextOne) {
    vxSocket s(eSocketType_udp, 8);
    EXPECT_TRUE(Feed(s, Le32(0xDEADC0DE) + Le32(12) + Le32(1000) + "partial").empty());
    EXPECT_EQ(s.m_DiscardCount, 0);
    EXPECT_EQ(Feed(s, "12345"), (std::vector<std::string>{"12345"}));
}

TEST_F(FramingTest, DebuggerPacketsPassWholeAndAnEmptyOneIsMalformed) {
    vxSocket s(eSocketType_tcp, 1024);
    std::string packet = Le32(0xBE11C0DE) + Le32(44) + Le32(48) + std::string(36, 'd');
    EXPECT_EQ(Feed(s, packet), (std::vector<std::string>{packet}));
    // A total below the packet's own header would never move on.
    EXPECT_TRUE(Feed(s, Le32(0xBE11C0DE) + Le32(44) + Le32(0)).empty());
    EXPECT_TRUE(Logged("malformed data"));
}

TEST_F(FramingTest, ServerClientStates) {
    vxServer server(false);
    vxSocket client(eSocketType_tcp, 1024);
    client.m_pOwner = &server;
    client.m_ClientState = eClientState_Login;
    const std::string hello = Le32(kHelloWord1) + Le32(kHelloWord2) + Le32(16) + Le32(0);
    EXPECT_TRUE(Feed(client, hello.substr(0, 10)).empty());
    EXPECT_EQ(Feed(client, hello.substr(10)), (std::vector<std::string>{hello}));
    client.m_ClientState = eClientState_WSHandshake;
    EXPECT_EQ(Feed(client, "GET / HTTP/1.1\r\n"), (std::vector<std::string>{"GET / HTTP/1.1\r\n"}));
}

class WebSocketFramesTest : public FramingTest {
  protected:
    vxServer server{false};
    vxSocket client{eSocketType_ws, 64};
    int pair[2] = {-1, -1};
    void SetUp() override {
        FramingTest::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        client.m_Handle = pair[0];
        client.m_pOwner = &server;
        client.m_ClientState = eClientState_Connected;
        client.m_Id = 9;
    }
    void TearDown() override {
        close(pair[1]);
        FramingTest::TearDown();
    }
    std::string Written() {
        char buffer[512];
        ssize_t n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }
};

TEST_F(WebSocketFramesTest, FragmentsJoinIntoOneTextMessage) {
    const std::string frames = ClientFrame(1, "frag", false) + ClientFrame(0, "ment", false) + ClientFrame(0, "ed!");
    auto got = FeedWs(client, frames.substr(0, 7));
    EXPECT_TRUE(got.empty());
    got = FeedWs(client, frames.substr(7));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, "fragmented!");
    EXPECT_TRUE(got[0].text);
    got = FeedWs(client, ClientFrame(2, "bin") + ClientFrame(2, "ary"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[1].text);
}

TEST_F(WebSocketFramesTest, PingIsAnsweredWithAnUnmaskedPong) {
    auto got = FeedWs(client, ClientFrame(9, "are you there") + ClientFrame(10, "") + ClientFrame(1, "after"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, "after");
    EXPECT_EQ(Written(), Bytes({0x8A, 13}) + "are you there");
}

TEST_F(WebSocketFramesTest, BrokenControlFramesDropTheClient) {
    EXPECT_TRUE(FeedWs(client, ClientFrame(9, std::string(126, 'p'))).empty());
    EXPECT_TRUE(client.m_DropRequested);
    EXPECT_EQ(Written(), "");
    client.m_DropRequested = false;
    EXPECT_TRUE(FeedWs(client, ClientFrame(9, "x", false)).empty());
    EXPECT_TRUE(client.m_DropRequested);
}

TEST_F(WebSocketFramesTest, OverLimitFramesAreSkippedAcrossReads) {
    const std::string big = ClientFrame(2, std::string(100, 'b'));
    EXPECT_TRUE(FeedWs(client, big.substr(0, 30)).empty());
    EXPECT_EQ(Count("WARNING: Discarding 100 byte message on socket 9"), 1u);
    auto got = FeedWs(client, big.substr(30) + ClientFrame(2, "small"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, "small");
    EXPECT_EQ(Count("WARNING"), 1u);
}

TEST_F(WebSocketFramesTest, FragmentsCountAgainstTheLimitTogether) {
    const std::string part(40, 'f');
    auto got = FeedWs(client, ClientFrame(2, part, false) + ClientFrame(0, part, false) + ClientFrame(0, part) +
                                  ClientFrame(1, "fits"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, "fits");
    EXPECT_EQ(Count("WARNING: Discarding 80 byte message"), 1u);
}

TEST_F(WebSocketFramesTest, AHugeLengthDropsTheClientWithoutAllocating) {
    std::string frame = Bytes({0x82, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
    EXPECT_TRUE(FeedWs(client, frame).empty());
    EXPECT_TRUE(client.m_DropRequested);
}

TEST_F(WebSocketFramesTest, CloseAndUnknownOpcodesEndTheRead) {
    EXPECT_TRUE(FeedWs(client, ClientFrame(8, Bytes({0x03, 0xE8})) + ClientFrame(1, "lost")).empty());
    EXPECT_TRUE(Logged("Socket(9): Connection closed, error code 1000.\n"));
    EXPECT_TRUE(FeedWs(client, ClientFrame(8, "")).empty());
    EXPECT_TRUE(Logged("Socket(9): Connection closed, no error.\n"));
    EXPECT_TRUE(FeedWs(client, ClientFrame(3, "zz")).empty());
    EXPECT_TRUE(Logged("Socket(9): Unknown WebSocket opcode 3 (header is 0x83, length is 8)\n")) << g_Log;
}

TEST(WebSocketEncodeFrame, HeaderSizes) {
    struct Case {
        int32_t length;
        int32_t header;
        std::string start;
    } cases[] = {{5, 2, Bytes({0x82, 5})}, {126, 4, Bytes({0x82, 126, 0, 0x7E})}, {65536, 10, Bytes({0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0})}};
    for (const Case& c : cases) {
        std::string payload(static_cast<size_t>(c.length), 'p');
        int32_t size = 0;
        EXPECT_FALSE(WebSocket_EncodeFrame(nullptr, &size, payload.data(), c.length, false));
        EXPECT_EQ(size, c.header + c.length);
        std::vector<uint8_t> out(static_cast<size_t>(size));
        ASSERT_TRUE(WebSocket_EncodeFrame(out.data(), &size, payload.data(), c.length, false));
        EXPECT_EQ(std::string(out.begin(), out.begin() + c.header), c.start);
    }
    uint8_t out[8];
    int32_t size = 8;
    ASSERT_TRUE(WebSocket_EncodeFrame(out, &size, "hi", 2, true));
    EXPECT_EQ(std::string(out, out + size), Bytes({0x81, 2}) + "hi");
}

TEST(WebSocketURL, Parsing) {
    WebSocketURL u = ParseWebSocketURL("ws://h", false);
    EXPECT_EQ(u.scheme, 0);
    EXPECT_EQ(u.host, "h");
    EXPECT_EQ(u.port, 80);
    EXPECT_EQ(u.path, "/");
    u = ParseWebSocketURL("wss://h/chat?x=1", false);
    EXPECT_EQ(u.port, 443);
    EXPECT_EQ(u.path, "/chat?x=1");
    u = ParseWebSocketURL("ws://[::1]:8080/a", false);
    EXPECT_TRUE(u.hostIsIPv6Literal);
    EXPECT_EQ(u.host, "::1");
    EXPECT_EQ(u.port, 8080);
    u = ParseWebSocketURL("h:9000/x", true);
    EXPECT_EQ(u.scheme, 1);
    EXPECT_EQ(u.port, 9000);
    u = ParseWebSocketURL("ws://h:8080", false);
    EXPECT_EQ(u.port, 8080);
    EXPECT_EQ(u.path, "/");
    u = ParseWebSocketURL("ws://h#x", false);
    EXPECT_EQ(u.host, "h#x");
    EXPECT_EQ(u.port, 80);
    for (const char* bad : {"ftp://h", "ws://:80/", "ws://h:/", "ws://h:70000/"})
        EXPECT_THROW(ParseWebSocketURL(bad, false), std::runtime_error) << bad;
}

class HandshakeTest : public FramingTest {
  protected:
    vxSocket client{eSocketType_tcp, 1024};
    int pair[2] = {-1, -1};
    void SetUp() override {
        FramingTest::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        client.m_Handle = pair[0];
        client.m_Id = 2;
        client.m_HandshakeWanted = true;
        client.m_HandshakeState = eHandshake_Start;
    }
    void TearDown() override {
        close(pair[1]);
        FramingTest::TearDown();
    }
    void ServerSends(const std::string& bytes) { ASSERT_EQ(send(pair[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size())); }
    static std::string Greeting() { return std::string(kGreeting, kGreetingSize); }
    static std::string Answer(uint32_t w1 = kAnswerWord1) { return Le32(w1) + Le32(kAnswerWord2) + Le32(12); }
};

TEST_F(HandshakeTest, CompletesAndLeavesLaterBytesInTheConnection) {
    EXPECT_EQ(client.ProcessKWSHandshake(), 1);
    EXPECT_TRUE(Logged("Starting KWS handshake for socket(2) at t=0\n"));
    EXPECT_EQ(client.ProcessKWSHandshake(), 1); // nothing yet
    ServerSends(Greeting());
    EXPECT_EQ(client.ProcessKWSHandshake(), 1);
    char hello[16];
    ASSERT_EQ(recv(pair[1], hello, 16, 0), 16);
    EXPECT_EQ(std::string(hello, 16), Le32(kHelloWord1) + Le32(kHelloWord2) + Le32(16) + Le32(0));
    ServerSends(Answer() + Framed("first"));
    EXPECT_EQ(client.ProcessKWSHandshake(), 2);
    EXPECT_TRUE(Logged("Socket(2): Handshake completed.\n"));
    EXPECT_EQ(client.BytesAvailable(), 17);
}

TEST_F(HandshakeTest, StepFailures) {
    client.ProcessKWSHandshake();
    ServerSends(std::string("KW:Something-Else") + '\0');
    EXPECT_EQ(client.ProcessKWSHandshake(), 0);
    EXPECT_TRUE(Logged("Socket(2): Handshake step 1 failed (format mismatch).\n"));

    client.m_HandshakeState = eHandshake_Start;
    client.ProcessKWSHandshake();
    ServerSends(Greeting());
    client.ProcessKWSHandshake();
    ServerSends(Answer(0x1234));
    EXPECT_EQ(client.ProcessKWSHandshake(), 0);
    EXPECT_TRUE(Logged("Socket(2): Handshake step 2 failed (format mismatch).\n"));
}

TEST_F(HandshakeTest, EachStepTimesOutOnTheConfiguredLimit) {
    g_network_connect_timeout = 2000;
    client.ProcessKWSHandshake();
    g_Now += 2000 * 1000;
    EXPECT_EQ(client.ProcessKWSHandshake(), 1); // exactly the limit still waits
    g_Now += 1000;
    EXPECT_EQ(client.ProcessKWSHandshake(), 0);
    EXPECT_TRUE(Logged("Socket(2): Handshake step 1 timed out (start=0, now=2001000).\n")) << g_Log;

    client.m_HandshakeState = eHandshake_Start;
    client.ProcessKWSHandshake();
    ServerSends(Greeting());
    EXPECT_EQ(client.ProcessKWSHandshake(), 1);
    g_Now += 2001 * 1000;
    EXPECT_EQ(client.ProcessKWSHandshake(), 0);
    EXPECT_TRUE(Logged("Socket(2): Handshake step 2 timed out"));
}
