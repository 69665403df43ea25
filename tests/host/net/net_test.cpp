// host::net on loopback: error numbering, non-blocking connects, readiness through poll (also for
// descriptors above 1023), datagrams, name resolution and the recording of broadcasts.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/net/Net.h"

namespace net = host::net;

namespace {

sockaddr_in6 Loopback(uint16_t port) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
    return a;
}

uint16_t LocalPort(net::Handle h) {
    sockaddr_in6 a{};
    socklen_t size = sizeof a;
    getsockname(static_cast<int>(h), reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin6_port);
}

// A dual-stack listening handle on a free loopback port.
net::Handle Listener(uint16_t* port) {
    net::Handle h = net::OpenSocket(AF_INET6, SOCK_STREAM, 0);
    EXPECT_NE(h, net::kInvalidHandle);
    net::SetV6Only(h, false);
    sockaddr_in6 a = Loopback(0);
    EXPECT_EQ(net::Bind(h, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(net::Listen(h, 5), 0);
    *port = LocalPort(h);
    return h;
}

bool WaitReadable(net::Handle h) {
    net::PollItem item;
    item.handle = h;
    item.wantRead = true;
    return net::Poll(&item, 1, 5000) == 1 && item.readable;
}

} // namespace

TEST(HostNet, ErrnoBecomesTheSocketErrorNumbering) {
    struct Case {
        int error;
        int32_t code;
    } cases[] = {{0, 0},
                 {EINPROGRESS, net::kWouldBlock},
                 {EAGAIN, net::kWouldBlock},
                 {ECONNREFUSED, net::kConnectionRefused},
                 {ETIMEDOUT, net::kTimedOut},
                 {EPIPE, net::kConnectionReset},
                 {EADDRINUSE, net::kAddressInUse},
                 {EHOSTUNREACH, net::kHostUnreachable},
                 {ENOENT, net::kUnknownError + ENOENT}};
    for (const Case& c : cases)
        EXPECT_EQ(net::ErrorFromErrno(c.error), c.code) << c.error;
}

TEST(HostNet, NonBlockingConnectAcceptAndStream) {
    uint16_t port = 0;
    net::Handle server = Listener(&port);
    net::Handle client = net::OpenSocket(AF_INET6, SOCK_STREAM, 0);
    net::SetV6Only(client, false);
    ASSERT_EQ(net::SetNonBlocking(client, true), 0);
    sockaddr_in6 to = Loopback(port);
    int32_t r = net::Connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (r != 0) {
        EXPECT_EQ(net::LastError(), net::kWouldBlock);
    }

    net::PollItem item;
    item.handle = client;
    item.wantWrite = item.wantError = true;
    ASSERT_EQ(net::Poll(&item, 1, 5000), 1);
    EXPECT_TRUE(item.writable);
    int32_t pending = -1;
    ASSERT_EQ(net::PendingError(client, &pending), 0);
    EXPECT_EQ(pending, 0);

    ASSERT_TRUE(WaitReadable(server));
    sockaddr_storage peer{};
    uint32_t peerLength = sizeof peer;
    net::Handle accepted = net::Accept(server, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    ASSERT_NE(accepted, net::kInvalidHandle);
    EXPECT_EQ(peerLength, sizeof(sockaddr_in6));

    ASSERT_EQ(net::Send(client, "hello", 5), 5);
    ASSERT_TRUE(WaitReadable(accepted));
    int32_t available = 0;
    ASSERT_EQ(net::BytesAvailable(accepted, &available), 0);
    EXPECT_EQ(available, 5);
    char text[8] = {};
    EXPECT_EQ(net::Receive(accepted, text, 8), 5);
    EXPECT_STREQ(text, "hello");

    // A closed peer reads as readable with nothing available; sending to it never raises SIGPIPE.
    net::CloseSocket(client);
    ASSERT_TRUE(WaitReadable(accepted));
    ASSERT_EQ(net::BytesAvailable(accepted, &available), 0);
    EXPECT_EQ(available, 0);
    for (int i = 0; i < 4; ++i)
        net::Send(accepted, "x", 1);
    net::CloseSocket(accepted);
    net::CloseSocket(server);
}

TEST(HostNet, RefusedConnectShowsInThePendingError) {
    uint16_t port = 0;
    net::Handle closed = Listener(&port);
    net::CloseSocket(closed);
    net::Handle client = net::OpenSocket(AF_INET6, SOCK_STREAM, 0);
    net::SetV6Only(client, false);
    net::SetNonBlocking(client, true);
    sockaddr_in6 to = Loopback(port);
    if (net::Connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 &&
        net::LastError() == net::kWouldBlock) {
        net::PollItem item;
        item.handle = client;
        item.wantWrite = item.wantError = true;
        ASSERT_EQ(net::Poll(&item, 1, 5000), 1);
        EXPECT_TRUE(item.failed);
        EXPECT_FALSE(item.writable);
        int32_t code = 0;
        ASSERT_EQ(net::PendingError(client, &code), 0);
        EXPECT_EQ(code, net::kConnectionRefused);
    } else {
        EXPECT_EQ(net::LastError(), net::kConnectionRefused);
    }
    net::CloseSocket(client);
}

TEST(HostNet, PollServesDescriptorsAboveAnFdSetsRange) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 1500) GTEST_SKIP() << "descriptor limit below 1500";
    uint16_t port = 0;
    net::Handle server = Listener(&port);
    int high = dup2(static_cast<int>(server), 1400);
    ASSERT_EQ(high, 1400);
    net::Handle client = net::OpenSocket(AF_INET6, SOCK_STREAM, 0);
    net::SetV6Only(client, false);
    sockaddr_in6 to = Loopback(port);
    ASSERT_EQ(net::Connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    EXPECT_TRUE(WaitReadable(high));
    net::CloseSocket(client);
    net::CloseSocket(high);
    net::CloseSocket(server);
}

TEST(HostNet, DatagramsCarryTheirSender) {
    net::Handle a = net::OpenSocket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    net::Handle b = net::OpenSocket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    net::SetV6Only(a, false);
    net::SetV6Only(b, false);
    sockaddr_in6 any = Loopback(0);
    ASSERT_EQ(net::Bind(a, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(net::Bind(b, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    sockaddr_in6 to = Loopback(LocalPort(b));
    ASSERT_EQ(net::SendTo(a, "abc", 3, reinterpret_cast<sockaddr*>(&to), sizeof to), 3);
    ASSERT_TRUE(WaitReadable(b));
    int32_t available = 0;
    net::BytesAvailable(b, &available);
    EXPECT_EQ(available, 3);
    char bytes[8];
    sockaddr_storage from{};
    uint32_t fromLength = sizeof from;
    EXPECT_EQ(net::ReceiveFrom(b, bytes, 8, reinterpret_cast<sockaddr*>(&from), &fromLength), 3);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in6*>(&from)->sin6_port), LocalPort(a));
    net::CloseSocket(a);
    net::CloseSocket(b);
}

TEST(HostNet, ResolvesNumericTextAndFailsUnknownNames) {
    std::vector<net::ResolvedAddress> found;
    ASSERT_EQ(net::ResolveHost("127.0.0.1", false, &found), 0);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(reinterpret_cast<sockaddr*>(found[0].bytes)->sa_family, AF_INET);
    found.clear();
    EXPECT_NE(net::ResolveHost("no-such-host.invalid", false, &found), 0);
    EXPECT_NE(net::LastError(), 0);
    EXPECT_TRUE(found.empty());
}

TEST(HostNet, BroadcastsAndGroupChangesAreRecordedNotSent) {
    net::SetRecordBroadcasts(true);
    std::vector<uint32_t> interfaces{3, 7};
    net::SetInterfacesForTests(&interfaces);
    EXPECT_EQ(net::LinkLocalInterfaces(), interfaces);
    net::Handle h = net::OpenSocket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in6 to = Loopback(6510);
    inet_pton(AF_INET6, "::ffff:255.255.255.255", &to.sin6_addr);
    EXPECT_EQ(net::SendTo(h, "ping", 4, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
    inet_pton(AF_INET6, "ff02::1", &to.sin6_addr);
    to.sin6_scope_id = 7;
    EXPECT_EQ(net::SendTo(h, "ping", 4, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
    std::vector<net::RecordedDatagram> sent = net::TakeRecordedDatagrams();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, "::ffff:255.255.255.255");
    EXPECT_EQ(sent[0].port, 6510);
    EXPECT_EQ(sent[1].address, "ff02::1%7");
    uint8_t group[16] = {0xFF, 0x02};
    group[15] = 1;
    EXPECT_EQ(net::JoinGroup(h, group, 3), 0);
    EXPECT_EQ(net::LeaveGroup(h, group, 3), 0);
    std::vector<net::GroupChange> changes = net::TakeGroupChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].join);
    EXPECT_FALSE(changes[1].join);
    net::CloseSocket(h);
    net::SetInterfacesForTests(nullptr);
    net::SetRecordBroadcasts(false);
}
