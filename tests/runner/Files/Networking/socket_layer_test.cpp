// The socket layer over host::net on loopback.
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

#include "Files/Networking/Winsock/vxSocketM.h"
#include "Files/Support/Support_Timing.h"
#include "runner/Files/Networking/NetworkFixture.h"

using namespace net_test;

namespace {

sockaddr_in6 AnyAddress(int32_t port) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    return a;
}

// A listening TCP socket of ours on a free port.
std::unique_ptr<vxSocket> ListeningSocket(int32_t* port) {
    auto s = std::make_unique<vxSocket>(eSocketType_tcp, kServerMessageLimit);
    EXPECT_EQ(s->Create(), 0);
    sockaddr_in6 a = AnyAddress(0);
    EXPECT_GE(s->Bind(reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(s->Listen(5), 0);
    *port = LocalPort(s->m_Handle);
    return s;
}

} // namespace

class SocketLayerTest : public NetworkTest {};

TEST_F(SocketLayerTest, LocalhostResolvesToTheMappedIPv4Loopback) {
    sockaddr* a = Socket_Resolve("localhost");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->sa_family, AF_INET6);
    char text[64];
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
    EXPECT_STREQ(text, "::ffff:127.0.0.1");
    MemoryManager_Free(a);

    char* resolved = Socket_ResolveToText("localhost");
    ASSERT_NE(resolved, nullptr);
    EXPECT_STREQ(resolved, "127.0.0.1");
    MemoryManager_Free(resolved);
    EXPECT_EQ(Socket_ResolveToText("no-such-host.invalid"), nullptr);
    EXPECT_NE(g_LastSocketError, 0);
}

TEST_F(SocketLayerTest, AddressText) {
    struct Case {
        const char* address;
        uint32_t scope;
        const char* text;
    } cases[] = {{"fe80::1", 12, "fe80::1%12"}, {"::ffff:10.0.0.1", 0, "10.0.0.1"}, {"2001:db8::5", 3, "2001:db8::5"}};
    for (const Case& c : cases) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, c.address, &a.sin6_addr);
        a.sin6_scope_id = c.scope;
        char text[64];
        EXPECT_TRUE(Socket_AddressToText(reinterpret_cast<sockaddr*>(&a), text, sizeof text));
        EXPECT_STREQ(text, c.text);
    }
    sockaddr_in four{};
    four.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.1.2", &four.sin_addr);
    char text[64];
    EXPECT_TRUE(Socket_AddressToText(reinterpret_cast<sockaddr*>(&four), text, sizeof text));
    EXPECT_STREQ(text, "192.168.1.2");
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_FALSE(Socket_AddressToText(&other, text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST_F(SocketLayerTest, ErrorTextsByName) {
    host::net::SetLastError(host::net::kConnectionRefused);
    Socket_LogLastError();
    host::net::SetLastError(host::net::kHostUnreachable); // no name: nothing logged
    Socket_LogLastError();
    host::net::SetLastError(host::net::kWouldBlock);
    Socket_LogLastError();
    EXPECT_EQ(g_Log, "Error (WSAECONNREFUSED): Connection refused.\nError (WSAEWOULDBLOCK): operation would block\n");
}

TEST_F(SocketLayerTest, BindingAHeldPortFailsTwice) {
    int32_t port = 0;
    auto holder = ListeningSocket(&port);
    vxSocket second(eSocketType_tcp, kServerMessageLimit);
    ASSERT_EQ(second.Create(), 0);
    sockaddr_in6 a = AnyAddress(port);
    EXPECT_LT(second.Bind(reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_TRUE(Logged("Can't bind port\n"));
    EXPECT_TRUE(Logged("Setting SO_REUSEADDR and retrying..."));
    EXPECT_TRUE(Logged("Can't bind port even with SO_REUSEADDR\n"));
}

TEST_F(SocketLayerTest, SynchronousConnectAndAccept) {
    int32_t port = 0;
    auto server = ListeningSocket(&port);
    vxSocket client(eSocketType_tcp, kScriptSocketMessageLimit);
    ASSERT_EQ(client.Connect("127.0.0.1", port), 0);
    EXPECT_STREQ(client.m_PeerAddressText, "127.0.0.1");
    EXPECT_EQ(client.m_Port, port);
    int64_t accepted = server->Accept();
    ASSERT_NE(accepted, host::net::kInvalidHandle);
    vxSocket other(accepted, eSocketType_tcp, kServerMessageLimit, true);
    other.FetchPeerName();
    EXPECT_STREQ(other.m_PeerAddressText, "127.0.0.1");
    EXPECT_EQ(other.m_PeerPort, LocalPort(client.m_Handle));
    ASSERT_EQ(client.Write("abcd", 4), 4);
    uint8_t got[4];
    int32_t result = 0;
    while ((result = other.ReadExact(got, 4)) == 1) {
    }
    EXPECT_EQ(result, 2);
    EXPECT_EQ(std::memcmp(got, "abcd", 4), 0);
}

TEST_F(SocketLayerTest, ConnectToAClosedPortIsRefusedBeforeTheTimeOut) {
    int32_t port = 0;
    { auto gone = ListeningSocket(&port); }
    vxSocket client(eSocketType_tcp, kScriptSocketMessageLimit);
    client.m_Id = 4;
    int64_t start = GetTimeMicroseconds();
    EXPECT_EQ(client.Connect("127.0.0.1", port), -1);
    EXPECT_LT(GetTimeMicroseconds() - start, 5000000);
    EXPECT_TRUE(Logged("Socket(4): Connection to 127.0.0.1 failed (" + std::to_string(host::net::kConnectionRefused) + ")\n"))
        << g_Log;
    EXPECT_EQ(client.m_Handle, host::net::kInvalidHandle);
    EXPECT_EQ(g_LastSocketError, -1);
}

TEST_F(SocketLayerTest, AsynchronousConnectIsPolled) {
    int32_t port = 0;
    auto server = ListeningSocket(&port);
    g_network_async_connect = true;
    vxSocket client(eSocketType_tcp, kScriptSocketMessageLimit);
    ASSERT_EQ(client.Connect("localhost", port), 0);
    EXPECT_TRUE(client.m_ConnectPending);
    int32_t state = 0;
    for (int i = 0; i < 5000 && state == 0; ++i) {
        host::net::PollItem item;
        item.handle = client.m_Handle;
        item.wantWrite = true;
        host::net::Poll(&item, 1, 1);
        state = client.PollConnect();
    }
    EXPECT_EQ(state, 1);
}

TEST_F(SocketLayerTest, SocketSetKeepsItsItemsAndFindsReadyOnes) {
    int32_t port = 0;
    auto server = ListeningSocket(&port);
    vxSocket a(eSocketType_tcp, 16), b(eSocketType_tcp, 16);
    ASSERT_EQ(a.Create(), 0);
    ASSERT_EQ(b.Create(), 0);
    vxSocketSet set;
    ASSERT_TRUE(set.Add(server.get(), true, false, false));
    ASSERT_TRUE(set.Add(&a, true, false, false));
    ASSERT_TRUE(set.Add(&b, true, false, false));
    EXPECT_EQ(set.Select(0), 0);
    EXPECT_FALSE(set.IsSet(0));

    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    EXPECT_EQ(set.Select(5000), 1);
    EXPECT_TRUE(set.IsSet(0));
    EXPECT_FALSE(set.IsSet(1));
    EXPECT_FALSE(set.IsSet(7));

    // The last item moves into a removed one's place.
    EXPECT_TRUE(set.Remove(&a));
    EXPECT_FALSE(set.Remove(&a));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Get(1), &b);
    EXPECT_EQ(set.Get(2), nullptr);
    set.Clear();
    EXPECT_EQ(set.Count(), 0);
}

TEST_F(SocketLayerTest, SocketSetHoldsAtMost1024Items) {
    auto set = std::make_unique<vxSocketSet>();
    vxSocket s(eSocketType_tcp, 16);
    for (int i = 0; i < vxSocketSet::kCapacity; ++i)
        ASSERT_TRUE(set->Add(&s, true, false, false));
    EXPECT_FALSE(set->Add(&s, true, false, false));
}

TEST_F(SocketLayerTest, BroadcastReachesEveryLinkLocalInterfaceWithMulticastOn) {
    std::vector<uint32_t> interfaces{2, 5};
    host::net::SetInterfacesForTests(&interfaces);
    host::net::SetRecordBroadcasts(true);
    Network_OnInterfaceChange();
    ASSERT_TRUE(Network_RefreshInterfaces());
    EXPECT_EQ(Network_GetInterfaces(), (std::set<uint32_t>{2, 5}));

    vxSocket s(eSocketType_udp, 1024);
    ASSERT_EQ(s.Create(), 0);
    EXPECT_EQ(s.SendBroadcast(6510, "hi", 2), 0);
    EXPECT_TRUE(s.m_BroadcastEnabled);
    auto sent = host::net::TakeRecordedDatagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, "::ffff:255.255.255.255");

    s.m_Multicast = true;
    EXPECT_EQ(s.SendBroadcast(6510, "hi", 2), 0);
    sent = host::net::TakeRecordedDatagrams();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].address, "ff02::1%2");
    EXPECT_EQ(sent[2].address, "ff02::1%5");

    s.UpdateMulticastGroups({2, 5});
    s.UpdateMulticastGroups({5, 9});
    EXPECT_EQ(s.m_JoinedInterfaces, (std::set<uint32_t>{5, 9}));
    auto changes = host::net::TakeGroupChanges();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_TRUE(changes[0].join && changes[0].interfaceIndex == 2);
    EXPECT_TRUE(!changes[2].join && changes[2].interfaceIndex == 2);
    EXPECT_TRUE(changes[3].join && changes[3].interfaceIndex == 9);

    host::net::SetRecordBroadcasts(false);
    host::net::SetInterfacesForTests(nullptr);
    Network_OnInterfaceChange();
    Network_RefreshInterfaces();
}

TEST_F(SocketLayerTest, DatagramsBetweenTwoSockets) {
    vxSocket a(eSocketType_udp, 1024), b(eSocketType_udp, 1024);
    ASSERT_EQ(a.Create(), 0);
    ASSERT_EQ(b.Create(), 0);
    sockaddr_in6 any = AnyAddress(0);
    ASSERT_GE(b.Bind(reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(a.SendTo("127.0.0.1", LocalPort(b.m_Handle), "xyz", 3), 0);
    EXPECT_EQ(a.SendTo("no-such-host.invalid", 9, "xyz", 3), -1);
    host::net::PollItem item;
    item.handle = b.m_Handle;
    item.wantRead = true;
    ASSERT_EQ(host::net::Poll(&item, 1, 5000), 1);
    char bytes[8];
    const char* from = nullptr;
    int32_t port = 0;
    EXPECT_EQ(b.ReadFrom(bytes, 8, &from, &port), 3);
    EXPECT_STREQ(from, "127.0.0.1");
    EXPECT_EQ(port, LocalPort(a.m_Handle));
}
