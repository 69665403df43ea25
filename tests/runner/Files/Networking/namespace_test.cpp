// Broadcast and link-local multicast sent for real, but only inside a network namespace that the
// test makes itself: a forked child enters a fresh namespace, joins a veth pair to it and sends
// and receives there, so nothing reaches the machine's own interfaces. Where namespaces cannot
// be made (no privilege, no "ip" tool) the test is skipped with the reason.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Files/Networking/Winsock/vxSocketM.h"
#include "runner/Files/Networking/NetworkFixture.h"

extern char** environ;

using namespace net_test;

namespace {

constexpr int kSkipCode = 77;

bool WriteFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Runs the "ip" tool with an argument vector (no shell); true when it exits 0.
bool Ip(std::vector<const char*> args) {
    args.insert(args.begin(), "ip");
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ip", nullptr, nullptr, const_cast<char**>(args.data()), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh network namespace for this (single-threaded, forked) process: directly when we may,
// else inside a user namespace of our own.
bool EnterNamespace(std::string* why) {
    if (unshare(CLONE_NEWNET) == 0) return true;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        *why = std::string("network namespaces are not allowed here: ") + std::strerror(errno);
        return false;
    }
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
        *why = "cannot map the user namespace";
        return false;
    }
    return true;
}

// Both ends of a veth pair up in the namespace, an IPv4 subnet on one end with the default
// route through it, and link-local IPv6 on both without duplicate detection (so the addresses
// are usable at once).
bool MakeLink(std::string* why) {
    WriteFile("/proc/sys/net/ipv6/conf/default/accept_dad", "0");
    if (!Ip({"link", "add", "kwa", "type", "veth", "peer", "name", "kwb"})) {
        *why = "cannot create a veth pair (is the 'ip' tool installed?)";
        return false;
    }
    if (!Ip({"link", "set", "lo", "up"}) || !Ip({"addr", "add", "10.213.0.1/24", "dev", "kwa"}) ||
        !Ip({"link", "set", "kwa", "up"}) || !Ip({"link", "set", "kwb", "up"}) ||
        !Ip({"route", "add", "default", "dev", "kwa"})) {
        *why = "cannot configure the veth pair";
        return false;
    }
    return true;
}

sockaddr_in6 AnyAddress() {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    return a;
}

struct Received {
    std::string payload, from;
};

// Every datagram that arrives at the socket within a short wait after the last one.
std::vector<Received> Drain(vxSocket& socket) {
    std::vector<Received> got;
    for (;;) {
        host::net::PollItem item;
        item.handle = socket.m_Handle;
        item.wantRead = true;
        if (host::net::Poll(&item, 1, got.empty() ? 3000 : 300) != 1) return got;
        char bytes[64];
        const char* from = nullptr;
        int32_t port = 0;
        int32_t n = socket.ReadFrom(bytes, sizeof bytes, &from, &port);
        if (n < 0) return got;
        got.push_back({std::string(bytes, static_cast<size_t>(n)), from ? from : ""});
    }
}

bool Has(const std::vector<Received>& got, const std::string& payload, bool ipv6) {
    for (const Received& r : got)
        if (r.payload == payload && (r.from.find(':') != std::string::npos) == ipv6) return true;
    return false;
}

// The child's work; an empty text on success.
std::string SendAndReceiveInsideTheNamespace() {
    Network_OnInterfaceChange();
    Network_RefreshInterfaces();
    const std::set<uint32_t> interfaces = Network_GetInterfaces();
    if (interfaces.size() != 2) return "expected the two veth ends as link-local interfaces, found " +
                                      std::to_string(interfaces.size());

    vxSocket receiver(eSocketType_udp, 1024), sender(eSocketType_udp, 1024);
    if (receiver.Create() != 0 || sender.Create() != 0) return "cannot create the sockets";
    sockaddr_in6 any = AnyAddress();
    if (receiver.Bind(reinterpret_cast<sockaddr*>(&any), sizeof any) < 0) return "cannot bind the receiver";
    const int32_t port = LocalPort(receiver.m_Handle);
    receiver.SetMulticast(true);
    if (receiver.m_JoinedInterfaces != interfaces) return "the receiver did not join FF02::1 on both ends";

    if (sender.SendBroadcast(port, "v4", 2) != 0) return "the broadcast failed: " + g_Log;
    std::vector<Received> got = Drain(receiver);
    if (!Has(got, "v4", false)) return "the broadcast did not arrive";
    if (Has(got, "v4", true)) return "a broadcast went out as multicast with multicast off";

    sender.m_Multicast = true;
    if (sender.SendBroadcast(port, "v6", 2) != 0) return "the multicast send failed: " + g_Log;
    got = Drain(receiver);
    if (!Has(got, "v6", true)) return "the link-local multicast did not arrive";
    if (!Has(got, "v6", false)) return "the broadcast beside the multicast did not arrive";

    receiver.SetMulticast(false);
    if (!receiver.m_JoinedInterfaces.empty()) return "the receiver did not leave the groups";
    return {};
}

} // namespace

class NamespaceTest : public NetworkTest {};

TEST_F(NamespaceTest, BroadcastAndMulticastInsideAPrivateNamespace) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        std::string message;
        int code = 1;
        if (!EnterNamespace(&message) || !MakeLink(&message))
            code = kSkipCode;
        else if ((message = SendAndReceiveInsideTheNamespace()).empty())
            code = 0;
        if (write(pipeEnds[1], message.data(), message.size()) < 0) code = 1;
        // No exit handlers: the parent's fixture and leak checks belong to the parent.
        _exit(code);
    }
    close(pipeEnds[1]);
    std::string message;
    char chunk[256];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        message.append(chunk, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == kSkipCode) GTEST_SKIP() << message;
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
}
