// Servers and clients in one process through the built-ins and the pump: the handshake, client
// limits, login failures, raw servers, datagram servers and WebSocket upgrades, with the events'
// exact maps.
#include "runner/Files/Networking/NetworkRunFixture.h"

using namespace net_test;

namespace {

const std::string kHello = Le32(kHelloWord1) + Le32(kHelloWord2) + Le32(16) + Le32(0);
const std::string kAnswer = Le32(kAnswerWord1) + Le32(kAnswerWord2) + Le32(12);
const std::string kGreetingBytes(kGreeting, kGreetingSize);

} // namespace

class ServersTest : public NetworkRunTest {
  protected:
    // A framed client of ours that has logged in: greeting read, hello sent, answer read.
    void LogIn(Peer& peer, int32_t port) {
        ASSERT_TRUE(peer.Connect(port));
        std::string greeting;
        ASSERT_TRUE(PumpUntil([&] { return (greeting = peer.Receive(0)), Pump(), true; }));
        ASSERT_EQ(peer.Receive(kGreetingSize), kGreetingBytes);
        ASSERT_TRUE(peer.SendAll(kHello));
        size_t before = g_Events.size();
        ASSERT_TRUE(PumpUntil([&] { return g_Events.size() > before; }));
        ASSERT_EQ(peer.Receive(12), kAnswer);
    }
};

TEST_F(ServersTest, SynchronousConnectCompletesItsHandshakeAgainstAServerInThisProcess) {
    const int32_t port = FreePort();
    const double server = Call("network_create_server", {Num(0), Num(port), Num(4)});
    ASSERT_GE(server, 0);
    const double client = Call("network_create_socket", {Num(0)});
    ASSERT_EQ(client, server + 1);
    EXPECT_EQ(Call("network_connect", {Num(client), Text("127.0.0.1"), Num(port)}), 0);
    EXPECT_TRUE(Logged("Socket(" + std::to_string(static_cast<int>(client)) + "): Synchronous connection completed\n"));
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    const NetEvent connect = g_Events[0];
    EXPECT_EQ(connect.keys.at("type"), "1");
    EXPECT_EQ(connect.keys.at("id"), std::to_string(static_cast<int>(server)));
    EXPECT_EQ(connect.keys.at("port"), std::to_string(port));
    EXPECT_EQ(connect.keys.at("other_port"), std::to_string(LocalPort(g_SocketTable[static_cast<int>(client)].socket->m_Handle)));
    EXPECT_EQ(connect.keys.at("ip"), "127.0.0.1");
    const std::string accepted = connect.keys.at("socket");

    // Client to server: the event names the server; the buffer is gone afterwards.
    EXPECT_EQ(Call("network_send_packet", {Num(client), BufferRef(Buffer("ping")), Num(4)}), 16);
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    const NetEvent data = g_Events[1];
    EXPECT_EQ(data.keys.at("type"), "3");
    EXPECT_EQ(data.keys.at("id"), accepted);
    EXPECT_EQ(data.keys.at("server"), std::to_string(static_cast<int>(server)));
    EXPECT_EQ(data.keys.at("size"), "4");
    EXPECT_EQ(data.bytes, "ping");
    EXPECT_FALSE(data.keys.count("message_type"));
    EXPECT_EQ(GetBufferByIndex(data.buffer), nullptr);

    // Server to client: no "server" key.
    EXPECT_EQ(Call("network_send_packet", {Num(std::stoi(accepted)), BufferRef(Buffer("pong!")), Num(5)}), 17);
    ASSERT_TRUE(PumpUntil([] { return EventCount(3); }));
    EXPECT_EQ(g_Events[2].keys.at("id"), std::to_string(static_cast<int>(client)));
    EXPECT_FALSE(g_Events[2].keys.count("server"));
    EXPECT_EQ(g_Events[2].bytes, "pong!");
    EXPECT_EQ(g_Events[2].keys.at("port"), std::to_string(port));

    // The server sees the client go.
    Call("network_destroy", {Num(client)});
    ASSERT_TRUE(PumpUntil([] { return EventCount(4); }));
    EXPECT_EQ(g_Events[3].keys.at("type"), "2");
    EXPECT_EQ(g_Events[3].keys.at("socket"), accepted);
    EXPECT_FALSE(SocketSlot_InUse(std::stoi(accepted)));
}

TEST_F(ServersTest, AsynchronousConnectsReportTheirResult) {
    const int32_t port = FreePort();
    ASSERT_GE(Call("network_create_server", {Num(0), Num(port), Num(4)}), 0);
    const double client = Call("network_create_socket", {Num(0)});
    EXPECT_EQ(Call("network_connect_async", {Num(client), Text("localhost"), Num(port)}), client);
    EXPECT_FALSE(g_network_async_connect);
    ASSERT_TRUE(PumpUntil([&] {
        for (const NetEvent& e : g_Events)
            if (e.keys.at("type") == "4") return true;
        return false;
    }));
    const NetEvent* result = nullptr;
    for (const NetEvent& e : g_Events)
        if (e.keys.at("type") == "4") result = &e;
    EXPECT_EQ(result->keys.at("succeeded"), "1");
    EXPECT_EQ(result->keys.at("socket"), std::to_string(static_cast<int>(client)));
    EXPECT_EQ(result->keys.at("ip"), "127.0.0.1");
    EXPECT_EQ(result->keys.at("port"), std::to_string(port));

    // A closed port fails in the background.
    g_Events.clear();
    const double other = Call("network_create_socket", {Num(0)});
    EXPECT_EQ(Call("network_connect_raw_async", {Num(other), Text("127.0.0.1"), Num(FreePort())}), other);
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(g_Events[0].keys.at("type"), "4");
    EXPECT_EQ(g_Events[0].keys.at("succeeded"), "0");
}

TEST_F(ServersTest, AHandshakeThatNeverAnswersTimesOutOnTheVirtualClock) {
    static int64_t now = 0;
    static const VirtualClock clock{[](void*) { return now; }, [](void*, int64_t us) { now += us; }, nullptr};
    Timing_SetVirtualClock(&clock);
    Peer silent;
    const int32_t port = silent.Bind();
    ASSERT_EQ(listen(silent.fd, 1), 0);
    Call("network_set_config", {Num(0), Num(1000)});
    const double client = Call("network_create_socket", {Num(0)});
    EXPECT_EQ(Call("network_connect_async", {Num(client), Text("127.0.0.1"), Num(port)}), client);
    ASSERT_TRUE(PumpUntil([&] { return g_SocketTable[static_cast<int>(client)].socket->m_HandshakeRunning; }));
    Pump();
    EXPECT_TRUE(g_Events.empty());
    now += 1001 * 1000;
    Pump();
    Timing_SetVirtualClock(nullptr);
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].keys.at("succeeded"), "0");
    EXPECT_TRUE(Logged("Handshake step 1 timed out"));
}

TEST_F(ServersTest, AClientLimitRefusesWithByeAndAdmitsAfterADisconnect) {
    const int32_t port = FreePort();
    const double server = Call("network_create_server", {Num(0), Num(port), Num(2)});
    Peer a, b;
    LogIn(a, port);
    LogIn(b, port);
    ASSERT_EQ(g_Events.size(), 2u);
    {
        Peer refused;
        ASSERT_TRUE(refused.Connect(port));
        ASSERT_TRUE(PumpUntil([] { return Logged("Client Refused: 127.0.0.1\n"); }));
        EXPECT_EQ(refused.Receive(7), "KW:BYE");
        EXPECT_EQ(g_SocketTable[static_cast<int>(server)].server->m_ClientCount, 2);
    }
    close(a.fd);
    a.fd = -1;
    ASSERT_TRUE(PumpUntil([] { return EventCount(3); }));
    EXPECT_EQ(g_Events[2].keys.at("type"), "2");
    Peer c;
    LogIn(c, port);
    EXPECT_EQ(g_Events.back().keys.at("type"), "1");
}

TEST_F(ServersTest, AWrongHelloIsClosedWithoutAnEvent) {
    const int32_t port = FreePort();
    Call("network_create_server", {Num(0), Num(port), Num(4)});
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(PumpUntil([] { return Logged("Connected: 127.0.0.1"); }));
    ASSERT_EQ(peer.Receive(kGreetingSize), kGreetingBytes);
    // More bytes behind the bad hello in the same read: the freed client is not read further.
    ASSERT_TRUE(peer.SendAll(Le32(1) + Le32(2) + Le32(16) + Le32(0) + Framed("more")));
    ASSERT_TRUE(PumpUntil([] { return Logged("ERROR: login failed\n"); }));
    EXPECT_TRUE(peer.SeesClose());
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_TRUE(g_Events.empty());
}

TEST_F(ServersTest, ARawServerRaisesTheConnectEventAtOnce) {
    const int32_t port = FreePort();
    const double server = Call("network_create_server_raw", {Num(0), Num(port), Num(4)});
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(g_Events[0].keys.at("type"), "1");
    EXPECT_EQ(g_Events[0].keys.at("id"), std::to_string(static_cast<int>(server)));
    ASSERT_TRUE(peer.SendAll("no greeting, no header"));
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    EXPECT_EQ(g_Events[1].bytes, "no greeting, no header");
    // Nothing was sent to the client.
    char c;
    EXPECT_EQ(recv(peer.fd, &c, 1, MSG_DONTWAIT), -1);
}

TEST_F(ServersTest, ADatagramServerHearsTwoSenders) {
    const int32_t port = FreePort(SOCK_DGRAM);
    const double server = Call("network_create_server", {Num(1), Num(port), Num(4)});
    ASSERT_GE(server, 0);
    Peer one(SOCK_DGRAM), two(SOCK_DGRAM);
    const int32_t portOne = one.Bind(), portTwo = two.Bind();
    ASSERT_TRUE(one.SendTo(port, Framed("from one")));
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    ASSERT_TRUE(two.SendTo(port, "raw two"));
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    const std::string id = std::to_string(static_cast<int>(server));
    EXPECT_EQ(g_Events[0].keys.at("id"), id);
    EXPECT_EQ(g_Events[0].bytes, "from one");
    EXPECT_EQ(g_Events[0].keys.at("port"), std::to_string(portOne));
    EXPECT_EQ(g_Events[1].keys.at("id"), id);
    EXPECT_EQ(g_Events[1].bytes, "raw two");
    EXPECT_EQ(g_Events[1].keys.at("port"), std::to_string(portTwo));
    EXPECT_EQ(g_Events[1].keys.at("ip"), "127.0.0.1");
}

TEST_F(ServersTest, UdpSocketsSendFramedAndRawDatagrams) {
    const double a = Call("network_create_socket", {Num(1)});
    const double b = Call("network_create_socket_ext", {Num(1), Num(0)});
    ASSERT_GE(b, 0);
    const int32_t portB = LocalPort(g_SocketTable[static_cast<int>(b)].socket->m_Handle);
    EXPECT_EQ(Call("network_send_udp", {Num(a), Text("127.0.0.1"), Num(portB), BufferRef(Buffer("abc")), Num(3)}), 15);
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(g_Events[0].bytes, "abc");
    EXPECT_EQ(Call("network_send_udp_raw", {Num(a), Text("127.0.0.1"), Num(portB), BufferRef(Buffer("xyz")), Num(3)}), 3);
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    EXPECT_EQ(g_Events[1].bytes, "xyz");
    EXPECT_EQ(g_Events[1].keys.at("id"), std::to_string(static_cast<int>(b)));
}

class WebSocketServerTest : public ServersTest {
  protected:
    static std::string Upgrade(const char* connection = "Upgrade") {
        return std::string("GET /chat HTTP/1.1\r\nHost: server.example.com\r\nUpgrade: websocket\r\nConnection: ") +
               connection + "\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    }
    static std::string Masked(int first, const std::string& payload) {
        std::string f = Bytes({first, 0x80 | static_cast<int>(payload.size()), 1, 2, 3, 4});
        for (size_t i = 0; i < payload.size(); ++i)
            f.push_back(static_cast<char>(payload[i] ^ (1 + static_cast<int>(i & 3))));
        return f;
    }
    static std::string Reply() {
        return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    }
};

TEST_F(WebSocketServerTest, RawServerUpgradesAndReadsFrames) {
    const int32_t port = FreePort();
    Call("network_create_server_raw", {Num(6), Num(port), Num(4)});
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(PumpUntil([] { return Logged("Connected: 127.0.0.1"); }));
    ASSERT_TRUE(peer.SendAll(Upgrade()));
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(peer.Receive(Reply().size()), Reply());
    EXPECT_EQ(g_Events[0].keys.at("type"), "1");

    ASSERT_TRUE(peer.SendAll(Masked(0x01, "Hel") + Masked(0x00, "lo, ") + Masked(0x89, "ping!") + Masked(0x80, "world")));
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    EXPECT_EQ(g_Events[1].bytes, "Hello, world");
    EXPECT_EQ(g_Events[1].keys.at("message_type"), "2");
    EXPECT_EQ(peer.Receive(7), Bytes({0x8A, 5}) + "ping!");

    ASSERT_TRUE(peer.SendAll(Masked(0x82, "bin")));
    ASSERT_TRUE(PumpUntil([] { return EventCount(3); }));
    EXPECT_EQ(g_Events[2].keys.at("message_type"), "1");
}

TEST_F(WebSocketServerTest, FramedServerGreetsInsideFrames) {
    const int32_t port = FreePort();
    Call("network_create_server", {Num(6), Num(port), Num(4)});
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(peer.SendAll(Upgrade()));
    ASSERT_TRUE(PumpUntil([] { return Logged("switching to WS protocol"); }));
    EXPECT_EQ(peer.Receive(Reply().size()), Reply());
    EXPECT_EQ(peer.Receive(20), Bytes({0x82, kGreetingSize}) + kGreetingBytes);
    ASSERT_TRUE(peer.SendAll(Masked(0x82, kHello)));
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(peer.Receive(14), Bytes({0x82, 12}) + kAnswer);
    ASSERT_TRUE(peer.SendAll(Masked(0x82, Framed("in a frame"))));
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    EXPECT_EQ(g_Events[1].bytes, "in a frame");
    // The server's reply is framed inside one binary frame.
    EXPECT_EQ(Call("network_send_packet", {Num(std::stoi(g_Events[1].keys.at("id"))), BufferRef(Buffer("ok")), Num(2)}), 2);
    EXPECT_EQ(peer.Receive(16), Bytes({0x82, 14}) + Framed("ok"));
}

TEST_F(WebSocketServerTest, BadUpgradesAreRefused) {
    struct Case {
        std::string request;
        std::string reason;
    } cases[] = {{Upgrade("upgrade"), "'Connection' does not contain 'Upgrade'"},
                 {"POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
                 {"GET / HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n", "'Sec-WebSocket-Key' was not sent"},
                 {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key", "'Sec-WebSocket-Key' was not sent"}};
    const int32_t port = FreePort();
    Call("network_create_server_raw", {Num(6), Num(port), Num(4)});
    for (const Case& c : cases) {
        g_Log.clear();
        Peer peer;
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_TRUE(peer.SendAll(c.request));
        ASSERT_TRUE(PumpUntil([&] { return Logged("WS handshake failed (" + c.reason + ")"); })) << c.reason << g_Log;
        EXPECT_TRUE(peer.SeesClose());
    }
    EXPECT_TRUE(g_Events.empty());
}
