// The network built-ins' errors, limits and results that need no peer.
#include "runner/Files/Networking/NetworkRunFixture.h"

using namespace net_test;

class NetworkBuiltinsTest : public NetworkRunTest {};

TEST_F(NetworkBuiltinsTest, SlotsRunOutAndIdsAreReused) {
    for (int i = 0; i < kSocketTableSize; ++i)
        ASSERT_EQ(Call("network_create_socket", {Num(0)}), i);
    Call("network_create_socket", {Num(0)});
    EXPECT_EQ(lastError, "Cannot allocate any more sockets");
    Call("network_create_server", {Num(0), Num(FreePort()), Num(4)});
    EXPECT_EQ(lastError, "Cannot allocate anymore sockets");
    Call("network_destroy", {Num(0)});
    EXPECT_EQ(Call("network_create_socket", {Num(0)}), 0);
}

TEST_F(NetworkBuiltinsTest, CreationErrors) {
    struct Case {
        const char* name;
        std::vector<double> args;
        std::string error;
    } cases[] = {
        {"network_create_socket", {2}, "Error: Bluetooth not yet implemented"},
        {"network_create_server", {7, 0, 4}, "Error: WSS not yet implemented"},
        {"network_create_server", {2, 0, 4}, "Error: Bluetooth not yet implemented"},
        {"network_create_server", {0, 0, 1015}, "Maximum number of clients for server must be less than 1014 on this platform"},
        {"network_create_server", {0, 0, 0}, "Maximum number of clients for server cannot be less than 1"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        EXPECT_EQ(Call(c.name, std::move(args)), -1) << c.name;
        EXPECT_EQ(lastError, c.error);
    }
    EXPECT_GE(Call("network_create_server", {Num(0), Num(FreePort()), Num(1014)}), 0);
    EXPECT_EQ(lastError, "<no error>");
    EXPECT_GE(Call("network_create_socket", {Num(7)}), 0);
}

TEST_F(NetworkBuiltinsTest, SocketExtKinds) {
    const double three = Call("network_create_socket_ext", {Num(3), Num(0)});
    ASSERT_GE(three, 0);
    EXPECT_EQ(g_SocketTable[static_cast<int>(three)].socket->m_Handle, -1);
    EXPECT_EQ(Call("network_create_socket_ext", {Num(4), Num(0)}), -1);
    EXPECT_FALSE(SocketSlot_InUse(static_cast<int>(three) + 1));
    // A bound port that is taken fails and frees the slot.
    const double first = Call("network_create_socket_ext", {Num(0), Num(0)});
    const int32_t port = LocalPort(g_SocketTable[static_cast<int>(first)].socket->m_Handle);
    listen(static_cast<int>(g_SocketTable[static_cast<int>(first)].socket->m_Handle), 1);
    EXPECT_EQ(Call("network_create_socket_ext", {Num(0), Num(port)}), -1);
}

TEST_F(NetworkBuiltinsTest, ConnectChecksItsArguments) {
    Call("network_connect", {Num(-1), Text("127.0.0.1"), Num(1)});
    EXPECT_EQ(lastError, "Illegal socket index");
    Call("network_connect_async", {Num(5), Text("127.0.0.1"), Num(1)});
    EXPECT_EQ(lastError, "Illegal socket index");
    Call("network_connect", {Num(0), Text("127.0.0.1")});
    EXPECT_EQ(lastError, "Illegal argument count");
    const double server = Call("network_create_server", {Num(0), Num(FreePort()), Num(4)});
    Call("network_connect_raw", {Num(server), Text("127.0.0.1"), Num(1)});
    EXPECT_EQ(lastError, "Illegal socket index");
}

TEST_F(NetworkBuiltinsTest, SendMisuse) {
    const double tcp = Call("network_create_socket", {Num(0)});
    const double udp = Call("network_create_socket", {Num(1)});
    const double server = Call("network_create_server", {Num(0), Num(FreePort()), Num(4)});
    const int32_t buffer = Buffer("12345678");

    EXPECT_EQ(Call("network_send_raw", {Num(tcp), BufferRef(buffer), Num(1), Num(3)}), -1);
    EXPECT_EQ(lastError, "network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    Call("network_send_raw", {Num(tcp), BufferRef(buffer), Num(1), Num(4)});
    EXPECT_EQ(lastError, "network_send_raw() - Invalid 'options' parameter");
    Call("network_send_raw", {Num(tcp), BufferRef(buffer), Num(1), Num(1)});
    EXPECT_EQ(lastError, "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");

    EXPECT_EQ(Call("network_send_packet", {Num(udp), BufferRef(buffer), Num(1)}), -1);
    EXPECT_TRUE(Logged("network_send_packet() - can only be used on TCP sockets\n"));
    EXPECT_EQ(Call("network_send_packet", {Num(server), BufferRef(buffer), Num(1)}), -1);
    EXPECT_TRUE(Logged("network_send_packet() - can only be used on TCP sockets (not servers)\n"));
    EXPECT_EQ(Call("network_send_udp", {Num(tcp), Text("127.0.0.1"), Num(9), BufferRef(buffer), Num(1)}), -1);
    EXPECT_TRUE(Logged("network_send_udp() - can only send UDP on UDP sockets\n"));
    EXPECT_EQ(Call("network_send_packet", {Num(tcp), BufferRef(9999), Num(1)}), -1);
    EXPECT_EQ(Call("network_send_packet", {Num(1000), BufferRef(buffer), Num(1)}), -1);

    // Sizes outside the buffer are refused before anything is read.
    EXPECT_EQ(Call("network_send_udp_raw", {Num(udp), Text("127.0.0.1"), Num(9), BufferRef(buffer), Num(9)}), -1);
    EXPECT_EQ(Call("network_send_udp_raw", {Num(udp), Text("127.0.0.1"), Num(9), BufferRef(buffer), Num(-1)}), -1);
    EXPECT_TRUE(Logged("network_send_udp_raw() - size 9 is outside the buffer (8 bytes)\n")) << g_Log;

    Call("network_send_broadcast", {Num(udp), Num(9), BufferRef(9999), Num(1)});
    EXPECT_EQ(lastError, "Illegal Buffer ID");
    EXPECT_EQ(Call("network_send_broadcast", {Num(tcp), Num(9), BufferRef(buffer), Num(1)}), -1);
    EXPECT_TRUE(Logged("network_send_broadcast - can only send broadcast on UDP sockets\n"));
    EXPECT_EQ(Call("network_send_broadcast", {Num(77), Num(9), BufferRef(buffer), Num(1)}), -1);
    EXPECT_TRUE(Logged("network_send_broadcast - invalid socket ID specified (77)\n"));
}

TEST_F(NetworkBuiltinsTest, BroadcastGoesThroughTheRecordingOnly) {
    host::net::SetRecordBroadcasts(true);
    const double udp = Call("network_create_socket", {Num(1)});
    EXPECT_EQ(Call("network_send_broadcast", {Num(udp), Num(6510), BufferRef(Buffer("hey")), Num(3)}), 3);
    auto sent = host::net::TakeRecordedDatagrams();
    host::net::SetRecordBroadcasts(false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 6510);
    EXPECT_EQ(sent[0].size, 3);
}

TEST_F(NetworkBuiltinsTest, Config) {
    const double tcp = Call("network_create_socket", {Num(0)});
    const double server = Call("network_create_server", {Num(0), Num(FreePort()), Num(4)});
    EXPECT_EQ(Call("network_set_config", {Num(0), Num(1234)}), 0);
    EXPECT_EQ(g_network_connect_timeout, 1234);
    Call("network_set_config", {Num(1), Num(1)});
    EXPECT_TRUE(g_network_async_connect);
    Call("network_set_config", {Num(2), Num(tcp)});
    EXPECT_TRUE(g_SocketTable[static_cast<int>(tcp)].socket->m_ReliableUDP);
    Call("network_set_config", {Num(2), Num(server)});
    EXPECT_EQ(lastError, "unable to enable reliable UDP on a server it must be a socket");
    Call("network_set_config", {Num(5), Num(tcp), Text("chat")});
    EXPECT_STREQ(g_SocketTable[static_cast<int>(tcp)].socket->m_pWebSocketProtocol, "chat");
    Call("network_set_config", {Num(8), Num(server), Num(100)});
    EXPECT_EQ(g_SocketTable[static_cast<int>(server)].server->m_pListener->m_MessageLimit, 100);
    Call("network_set_config", {Num(2), Num(900)}); // a free slot is ignored
    EXPECT_EQ(lastError, "<no error>");
    EXPECT_EQ(Call("network_set_config", {Num(9)}), -1);
    EXPECT_EQ(lastError, "network_set_config : unknown parameter");
    EXPECT_EQ(Call("network_set_timeout", {Num(500), Num(1), Num(1)}), 0);
}

TEST_F(NetworkBuiltinsTest, ResolveAndWallpaper) {
    EXPECT_EQ(CallText("network_resolve", {Text("localhost")}), "127.0.0.1");
    EXPECT_EQ(CallText("network_resolve", {Text("no-such-host.invalid")}), "");
    g_Wallpaper = true;
    for (const char* name : {"network_create_socket", "network_resolve", "network_set_config"}) {
        Call(name, {Num(0)});
        EXPECT_EQ(lastError, std::string("Error :: ") + name + " invalid in a Live Wallpaper\n");
    }
    g_Wallpaper = false;
}

TEST_F(NetworkBuiltinsTest, DestroyingAServerFreesItsClients) {
    const int32_t port = FreePort();
    const double server = Call("network_create_server_raw", {Num(0), Num(port), Num(4)});
    Peer a, b;
    ASSERT_TRUE(a.Connect(port));
    ASSERT_TRUE(b.Connect(port));
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    const int first = std::stoi(g_Events[0].keys.at("socket"));
    const int second = std::stoi(g_Events[1].keys.at("socket"));
    EXPECT_TRUE(SocketSlot_InUse(first) && SocketSlot_InUse(second));
    Call("network_destroy", {Num(server)});
    EXPECT_FALSE(SocketSlot_InUse(first) || SocketSlot_InUse(second) || SocketSlot_InUse(static_cast<int>(server)));
    EXPECT_TRUE(a.SeesClose());
    Call("network_destroy", {Num(5000)});
    EXPECT_TRUE(Logged("FreeSocket: Specified socket 5000 invalid\n"));
}

TEST_F(NetworkBuiltinsTest, RegistrationOrder) {
    const char* names[] = {"network_create_socket", "network_create_socket_ext", "network_create_server",
                           "network_create_server_raw", "network_connect", "network_connect_raw",
                           "network_connect_async", "network_connect_raw_async", "network_send_packet",
                           "network_send_raw", "network_send_broadcast", "network_send_udp",
                           "network_send_udp_raw", "network_resolve", "network_destroy",
                           "network_set_timeout", "network_set_config"};
    int32_t previous = -1;
    for (const char* name : names) {
        int32_t index = -1;
        ASSERT_TRUE(Function_Find(name, &index)) << name;
        EXPECT_EQ(index, previous + 1 == 0 ? index : previous + 1) << name;
        previous = index;
    }
}
