#pragma once
// Socket tests: the error console captured, a clean connect configuration, and loopback helpers
// that find free ports (never a fixed one).
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/vxSocket.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "host/net/Net.h"

namespace net_test {

inline std::string g_Log;

// The local port of a handle.
inline int32_t LocalPort(int64_t handle) {
    sockaddr_in6 a{};
    socklen_t size = sizeof a;
    getsockname(static_cast<int>(handle), reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin6_port);
}

// A plain loopback peer made with the system's calls, for the far end of a test.
struct Peer {
    int fd = -1;
    explicit Peer(int type = SOCK_STREAM) { fd = socket(AF_INET, type | SOCK_CLOEXEC, 0); }
    ~Peer() {
        if (fd >= 0) close(fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool Connect(int32_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    int32_t Bind() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        return ntohs(a.sin_port);
    }
    bool SendAll(const std::string& bytes) const {
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool SendTo(int32_t port, const std::string& bytes) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Exactly n bytes, waiting up to 5 s; fewer when the peer closed first.
    std::string Receive(size_t n) const {
        std::string got;
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[65536];
        while (got.size() < n) {
            ssize_t r = recv(fd, buffer, std::min(sizeof buffer, n - got.size()), 0);
            if (r <= 0) break;
            got.append(buffer, static_cast<size_t>(r));
        }
        return got;
    }
    // True when the peer closed the connection (after any bytes still in flight).
    bool SeesClose() const {
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[256];
        for (;;) {
            ssize_t r = recv(fd, buffer, sizeof buffer, 0);
            if (r == 0) return true;
            if (r < 0) return errno == ECONNRESET;
        }
    }
};

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

inline std::string Le32(uint32_t v) {
    return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                  static_cast<int>(v >> 24)});
}

// A framed message: the 12-byte header and the payload.
inline std::string Framed(const std::string& payload) {
    return Le32(0xDEADC0DE) + Le32(12) + Le32(static_cast<uint32_t>(payload.size())) + payload;
}

} // namespace net_test

class NetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        net_test::g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { net_test::g_Log += text; });
        g_network_async_connect = false;
        g_network_connect_timeout = 50000;
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        g_network_async_connect = false;
        g_network_connect_timeout = 50000;
    }
    static bool Logged(const std::string& text) { return net_test::g_Log.find(text) != std::string::npos; }
};

namespace net_test {
// A TCP listener on 127.0.0.1 at a port the system picks (a test's own peer server).
inline int ListenOnLoopback(int32_t* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 1);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    *port = ntohs(a.sin_port);
    return fd;
}

// A port that was free a moment ago (of the given type), for servers that take a port number.
inline int32_t FreePort(int type = SOCK_STREAM) {
    int fd = socket(AF_INET6, type | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin6_port);
}
} // namespace net_test
