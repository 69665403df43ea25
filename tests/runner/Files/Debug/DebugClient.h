#pragma once
// A debugger over a loopback socket: logs in to the runner's debug server and exchanges
// packets with it. The runner side makes progress only when the test ticks the link (or the
// interpreter polls it), so every wait is bounded by real time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dbgtest {

constexpr uint32_t kDebugMagic = 0xBE11C0DEu;

// A packet payload, little-endian.
struct Bytes {
    std::vector<uint8_t> b;
    template <typename T> Bytes& Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& U32(uint32_t v) { return Put(v); }
    Bytes& S32(int32_t v) { return Put(v); }
    Bytes& U64(uint64_t v) { return Put(v); }
    Bytes& F64(double v) { return Put(v); }
    Bytes& Text(const std::string& s) {
        U32(static_cast<uint32_t>(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& r) {
        b.insert(b.end(), r.begin(), r.end());
        return *this;
    }
    // A code block without names or strings.
    Bytes& Code(const std::vector<uint8_t>& code) {
        Text("w").U32(static_cast<uint32_t>(code.size())).Raw(code);
        return U32(0).U32(0).U32(0).U32(0);
    }
};

// The debugger's packet: magic, header word 44, total size, command, payload; at least the
// 44 bytes the framing asks of a debugger packet.
inline std::vector<uint8_t> Packet(int32_t command, const Bytes& payload = {}) {
    Bytes p;
    p.U32(kDebugMagic).U32(44).U32(0).S32(command).Raw(payload.b);
    if (p.b.size() < 44) p.b.resize(44);
    const uint32_t size = static_cast<uint32_t>(p.b.size());
    std::memcpy(p.b.data() + 8, &size, 4);
    return p.b;
}

class DebugClient {
  public:
    ~DebugClient() {
        if (m_Fd >= 0) close(m_Fd);
    }
    // `service` runs the runner's side between reads (null: another thread does it).
    std::function<void()> service;

    bool Connect(int32_t port) {
        m_Fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(m_Fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    void Close() {
        if (m_Fd >= 0) close(m_Fd);
        m_Fd = -1;
    }
    bool Send(const std::vector<uint8_t>& bytes) {
        return write(m_Fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Exactly n bytes; false after 10 s.
    bool Read(size_t n, std::vector<uint8_t>* out) {
        out->clear();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out->size() < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (service) service();
            pollfd p{m_Fd, POLLIN, 0};
            if (poll(&p, 1, service ? 1 : 20) <= 0) continue;
            uint8_t chunk[65536];
            const size_t want = std::min(sizeof chunk, n - out->size());
            const ssize_t got = read(m_Fd, chunk, want);
            if (got <= 0) return false;
            out->insert(out->end(), chunk, chunk + got);
        }
        return true;
    }
    // Whether anything arrives within `ms` milliseconds of servicing.
    bool Quiet(int ms) {
        for (int i = 0; i < ms; ++i) {
            if (service) service();
            pollfd p{m_Fd, POLLIN, 0};
            if (poll(&p, 1, 1) > 0) return false;
        }
        return true;
    }
    // Services the server until `done` holds (a command without a reply has been handled), for
    // at most about `ms` milliseconds: a loaded machine may take a while to deliver a packet.
    template <class Done>
    bool ServiceUntil(Done done, int ms = 5000) {
        for (int i = 0; i < ms && !done(); ++i) {
            if (service) service();
            pollfd p{m_Fd, POLLIN, 0};
            poll(&p, 1, done() ? 0 : 1);
        }
        return done();
    }
    // Greeting, hello, answer.
    bool Login() {
        std::vector<uint8_t> greeting, answer;
        if (!Read(18, &greeting) || std::memcmp(greeting.data(), "KW:Atelie-Connect", 18) != 0) return false;
        Bytes hello;
        hello.U32(0x6E6C694B).U32(0x6B726F77).U32(16).U32(0);
        return Send(hello.b) && Read(12, &answer);
    }
    // A whole reply: magic, length, the rest; empty on a bad or missing reply.
    std::vector<uint8_t> Reply() {
        std::vector<uint8_t> head, rest;
        if (!Read(8, &head)) return {};
        uint32_t magic, length;
        std::memcpy(&magic, head.data(), 4);
        std::memcpy(&length, head.data() + 4, 4);
        if (magic != kDebugMagic || length < 8 || !Read(length - 8, &rest)) return {};
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    }
    std::vector<uint8_t> Ask(int32_t command, const Bytes& payload = {}) {
        return Send(Packet(command, payload)) ? Reply() : std::vector<uint8_t>{};
    }

  private:
    int m_Fd = -1;
};

// Installs the debug server on a free loopback port (environment as the runner reads it).
inline int32_t InstallServer() {
    for (int32_t attempt = 0; attempt < 50; ++attempt) {
        const int32_t port = 20000 + static_cast<int32_t>((getpid() * 7 + attempt * 131) % 30000);
        setenv("KILNWORKS_DEBUG_PORT", std::to_string(port).c_str(), 1);
        Debug_PlatformInit();
        unsetenv("KILNWORKS_DEBUG_PORT");
        if (g_DebugLink.server) return port;
    }
    return -1;
}

} // namespace dbgtest
