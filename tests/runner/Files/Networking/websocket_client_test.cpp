// The WebSocket client: against the runner's own WebSocket servers, against a hand-written test
// server on a thread (refusals, fragments, pings, closes, bad answers), and over TLS with a
// certificate that the test makes at run time (its private key never leaves memory).
#include <functional>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <thread>

#include "Files/Networking/WebSocket_Client.h"
#include "host/websocket/Stream.h"
#include "runner/Files/Networking/NetworkRunFixture.h"

using namespace net_test;

namespace {

// The connection threads log too: the captured log has a lock of its own here.
std::mutex g_LogLock;

// One end of a test connection, plain or TLS, with blocking reads and writes.
struct Wire {
    int fd = -1;
    SSL* ssl = nullptr;
    ~Wire() {
        if (ssl) SSL_free(ssl);
        if (fd >= 0) close(fd);
    }
    bool Write(const std::string& bytes) {
        if (ssl) return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Exactly n bytes (fewer when the peer closed or 5 s passed).
    std::string Read(size_t n) {
        std::string got;
        while (got.size() < n) {
            char chunk[4096];
            const int want = static_cast<int>(std::min(sizeof chunk, n - got.size()));
            if (!ssl) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 5000) != 1) break;
            }
            const int r = ssl ? SSL_read(ssl, chunk, want) : static_cast<int>(recv(fd, chunk, static_cast<size_t>(want), 0));
            if (r <= 0) break;
            got.append(chunk, static_cast<size_t>(r));
        }
        return got;
    }
    std::string ReadHead() {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            std::string c = Read(1);
            if (c.empty()) break;
            head += c;
        }
        return head;
    }
    // One client frame: its first byte and unmasked payload; "!" when it was not masked.
    std::pair<int, std::string> ReadClientFrame() {
        std::string h = Read(2);
        if (h.size() < 2) return {-1, ""};
        size_t length = static_cast<uint8_t>(h[1]) & 0x7F;
        if (length == 126) {
            std::string e = Read(2);
            length = static_cast<size_t>(static_cast<uint8_t>(e[0])) << 8 | static_cast<uint8_t>(e[1]);
        }
        if (!(static_cast<uint8_t>(h[1]) & 0x80)) return {static_cast<uint8_t>(h[0]), "!"};
        std::string mask = Read(4);
        std::string payload = Read(length);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(payload[i] ^ mask[i & 3]);
        return {static_cast<uint8_t>(h[0]), payload};
    }
};

std::string ServerFrame(int first, const std::string& payload) {
    return Bytes({first, static_cast<int>(payload.size())}) + payload;
}

std::string AcceptFor(const std::string& head) {
    const std::string name = "Sec-WebSocket-Key: ";
    const size_t at = head.find(name);
    if (at == std::string::npos) return "";
    const size_t end = head.find("\r\n", at);
    return WebSocket_AcceptValue(head.substr(at + name.size(), end - at - name.size()));
}

std::string Switching(const std::string& accept) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
}

// A server for one connection on a thread of its own, running the test's script on it.
class TestServer {
  public:
    using Script = std::function<void(Wire&)>;
    explicit TestServer(Script script, SSL_CTX* tls = nullptr) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 1);
        socklen_t size = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        thread = std::thread([this, script, tls] {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) return;
            Wire wire;
            wire.fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (tls) {
                wire.ssl = SSL_new(tls);
                SSL_set_fd(wire.ssl, wire.fd);
                if (SSL_accept(wire.ssl) != 1) return;
            }
            script(wire);
        });
    }
    ~TestServer() {
        thread.join();
        close(listener);
    }
    int32_t port = 0;

  private:
    int listener = -1;
    std::thread thread;
};

// A self-signed certificate for "localhost" and its key, made fresh for the test run.
struct TestCertificate {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    std::string pemPath;
    TestCertificate() {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_set_pubkey(certificate, key);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, certificate, certificate, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(certificate, e, -1);
            X509_EXTENSION_free(e);
        }
        X509_sign(certificate, key, EVP_sha256());
        char folder[] = "/tmp/kw-wss-XXXXXX";
        if (mkdtemp(folder)) {
            pemPath = std::string(folder) + "/trusted.pem";
            FILE* f = std::fopen(pemPath.c_str(), "w");
            PEM_write_X509(f, certificate);
            std::fclose(f);
        }
    }
    ~TestCertificate() {
        std::remove(pemPath.c_str());
        rmdir(pemPath.substr(0, pemPath.rfind('/')).c_str());
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    SSL_CTX* ServerContext() const {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx, certificate);
        SSL_CTX_use_PrivateKey(ctx, key);
        return ctx;
    }
};

} // namespace

class WebSocketClientTest : public NetworkRunTest {
  protected:
    void SetUp() override {
        NetworkRunTest::SetUp();
        ConsoleRouting_SetOverlaySink([](const char* text) {
            std::lock_guard<std::mutex> lock(g_LogLock);
            g_Log += text;
        });
        Call("network_set_config", {Num(1), Num(1)}); // asynchronous connects
    }
    void TearDown() override {
        // The clients' threads end with their sockets, before the sink goes.
        Network_FreeAllSockets();
        host::websocket::SetTrustFile(nullptr);
        NetworkRunTest::TearDown();
    }
    static bool LoggedNow(const std::string& text) {
        std::lock_guard<std::mutex> lock(g_LogLock);
        return g_Log.find(text) != std::string::npos;
    }
    static const NetEvent* FindEvent(const char* type, const std::string& id) {
        for (const NetEvent& e : g_Events)
            if (e.keys.at("type") == type && e.keys.count("id") && e.keys.at("id") == id) return &e;
        return nullptr;
    }
    // Connects a new client socket of the kind to the URL; its id, and the connect result
    // (1 or 0) once the event came.
    int32_t ConnectClient(int kind, const std::string& url, bool raw, int* succeeded) {
        const int32_t id = static_cast<int32_t>(Call("network_create_socket", {Num(kind)}));
        Call(raw ? "network_connect_raw_async" : "network_connect_async", {Num(id), Text(url.c_str()), Num(0)});
        const std::string key = std::to_string(id);
        *succeeded = -1;
        if (PumpUntil([&] { return FindEvent("4", key) != nullptr; }))
            *succeeded = std::stoi(FindEvent("4", key)->keys.at("succeeded"));
        return id;
    }
    double SendRaw(int32_t id, const std::string& bytes, int options) {
        return Call("network_send_raw", {Num(id), BufferRef(Buffer(bytes)), Num(static_cast<double>(bytes.size())), Num(options)});
    }
    static std::vector<NetEvent> DataFor(int32_t id) {
        std::vector<NetEvent> data;
        for (const NetEvent& e : g_Events)
            if (e.keys.at("type") == "3" && e.keys.at("id") == std::to_string(id)) data.push_back(e);
        return data;
    }
};

TEST_F(WebSocketClientTest, RawClientAndRawServerOfTheRunner) {
    const int32_t port = FreePort();
    ASSERT_GE(Call("network_create_server_raw", {Num(6), Num(port), Num(4)}), 0);
    int ok = -1;
    const int32_t client = ConnectClient(6, "ws://127.0.0.1:" + std::to_string(port) + "/game", true, &ok);
    ASSERT_EQ(ok, 1) << g_Log;
    EXPECT_TRUE(LoggedNow("Socket(" + std::to_string(client) + "): WebSocket connection established"));
    // The server's connect event names the accepted client.
    ASSERT_TRUE(PumpUntil([] {
        for (const NetEvent& e : g_Events)
            if (e.keys.at("type") == "1") return true;
        return false;
    }));
    int32_t accepted = -1;
    for (const NetEvent& e : g_Events)
        if (e.keys.at("type") == "1") accepted = std::stoi(e.keys.at("socket"));

    EXPECT_EQ(SendRaw(client, "to server", 2), 9);
    EXPECT_EQ(SendRaw(client, std::string("\x00\x01\x02", 3), 1), 3);
    ASSERT_TRUE(PumpUntil([&] { return DataFor(accepted).size() == 2; }));
    EXPECT_EQ(DataFor(accepted)[0].bytes, "to server");
    EXPECT_EQ(DataFor(accepted)[0].keys.at("message_type"), "2");
    EXPECT_EQ(DataFor(accepted)[1].keys.at("message_type"), "1");

    // A large answer arrives whole, with its type.
    const std::string big(70000, 'b');
    SendRaw(accepted, big, 1);
    SendRaw(accepted, "small", 2);
    ASSERT_TRUE(PumpUntil([&] { return DataFor(client).size() == 2; }));
    EXPECT_EQ(DataFor(client)[0].bytes, big);
    EXPECT_EQ(DataFor(client)[0].keys.at("message_type"), "1");
    EXPECT_EQ(DataFor(client)[1].bytes, "small");
    EXPECT_EQ(DataFor(client)[1].keys.at("message_type"), "2");
}

TEST_F(WebSocketClientTest, FramedClientShakesHandsWithTheRunnersServer) {
    const int32_t port = FreePort();
    ASSERT_GE(Call("network_create_server", {Num(6), Num(port), Num(4)}), 0);
    int ok = -1;
    const int32_t client = ConnectClient(6, "ws://localhost:" + std::to_string(port), false, &ok);
    ASSERT_EQ(ok, 1) << g_Log;
    EXPECT_EQ(Call("network_send_packet", {Num(client), BufferRef(Buffer("framed hello")), Num(12)}), 12);
    int32_t accepted = -1;
    ASSERT_TRUE(PumpUntil([&] {
        for (const NetEvent& e : g_Events)
            if (e.keys.at("type") == "3" && e.keys.count("server")) accepted = std::stoi(e.keys.at("id"));
        return accepted >= 0;
    }));
    EXPECT_EQ(DataFor(accepted)[0].bytes, "framed hello");
    Call("network_send_packet", {Num(accepted), BufferRef(Buffer("framed answer")), Num(13)});
    ASSERT_TRUE(PumpUntil([&] { return !DataFor(client).empty(); }));
    EXPECT_EQ(DataFor(client)[0].bytes, "framed answer");
}

TEST_F(WebSocketClientTest, RefusedUpgradeLogsTheBodyLineByLine) {
    TestServer server([](Wire& w) {
        w.ReadHead();
        w.Write("HTTP/1.1 404 Not Found\r\nContent-Length: 23\r\n\r\nNo game here\nTry later");
    });
    int ok = -1;
    const int32_t client = ConnectClient(6, "ws://127.0.0.1:" + std::to_string(server.port) + "/x", true, &ok);
    EXPECT_EQ(ok, 0);
    const std::string id = std::to_string(client);
    EXPECT_TRUE(LoggedNow("Socket(" + id + "): Bad HTTP response code from server (404)\n")) << g_Log;
    EXPECT_TRUE(LoggedNow("Socket(" + id + "): No game here\nSocket(" + id + "): Try later\n")) << g_Log;
}

TEST_F(WebSocketClientTest, FragmentsPingAndClose) {
    std::string request;
    std::pair<int, std::string> pong, sent;
    TestServer server([&](Wire& w) {
        request = w.ReadHead();
        w.Write(Switching(AcceptFor(request)));
        w.Write(ServerFrame(0x89, "are you there"));
        pong = w.ReadClientFrame();
        w.Write(ServerFrame(0x01, "hel") + ServerFrame(0x00, "lo ") + ServerFrame(0x80, "world"));
        sent = w.ReadClientFrame();
        w.Write(ServerFrame(0x88, Bytes({0x03, 0xE8})));
        w.ReadClientFrame();
    });
    int ok = -1;
    const int32_t client = ConnectClient(6, "ws://127.0.0.1:" + std::to_string(server.port) + "/chat?room=1", true, &ok);
    ASSERT_EQ(ok, 1) << g_Log;
    ASSERT_TRUE(PumpUntil([&] { return !DataFor(client).empty(); }));
    EXPECT_EQ(DataFor(client)[0].bytes, "hello world");
    EXPECT_EQ(DataFor(client)[0].keys.at("message_type"), "2");
    EXPECT_EQ(SendRaw(client, "reply", 2), 5);
    ASSERT_TRUE(PumpUntil([&] { return LoggedNow("Lost connection to 127.0.0.1"); }));
    EXPECT_EQ(SendRaw(client, "late", 2), -1);
    EXPECT_TRUE(LoggedNow("Attempted to send packet on closed WebSocket\n"));

    EXPECT_EQ(request.rfind("GET /chat?room=1 HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n"), std::string::npos);
    EXPECT_NE(request.find("Sec-WebSocket-Version: 13\r\n"), std::string::npos);
    EXPECT_EQ(pong, std::make_pair(0x8A, std::string("are you there")));
    EXPECT_EQ(sent, std::make_pair(0x81, std::string("reply")));
}

TEST_F(WebSocketClientTest, BadUpgradeAnswersAndRequestsFail) {
    struct Case {
        std::string answer; // with "%s" for the right accept value
        std::string logged;
    } cases[] = {
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
         "d3Jvbmc=\r\n\r\n",
         "WebSocket upgrade failed"},
        {"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n\r\n",
         "WebSocket upgrade failed"},
        {"SSH-2.0-nonsense\r\n\r\n", "Error getting response status code"},
        {"HTTP/1.1 101 Switching Protocols\r\n" + std::string(20000, 'x'), "Bad response"},
    };
    for (const Case& c : cases) {
        TestServer server([&](Wire& w) {
            const std::string head = w.ReadHead();
            std::string answer = c.answer;
            if (size_t at = answer.find("%s"); at != std::string::npos) answer.replace(at, 2, AcceptFor(head));
            w.Write(answer);
            w.Read(1); // until the client gives up
        });
        g_Events.clear();
        int ok = -1;
        ConnectClient(6, "ws://127.0.0.1:" + std::to_string(server.port), true, &ok);
        EXPECT_EQ(ok, 0) << c.logged;
        EXPECT_TRUE(LoggedNow(c.logged)) << c.logged;
    }
    // A sub-protocol with a line break would add a header of the script's making: refused.
    const int32_t id = static_cast<int32_t>(Call("network_create_socket", {Num(6)}));
    Call("network_set_config", {Num(5), Num(id), Text("chat\r\nX-Evil: 1")});
    g_Events.clear();
    Call("network_connect_raw_async", {Num(id), Text("ws://127.0.0.1:9/"), Num(0)});
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(g_Events[0].keys.at("succeeded"), "0");
    EXPECT_TRUE(LoggedNow("Error add request headers"));
}

TEST_F(WebSocketClientTest, SecureConnectionsVerifyTheCertificate) {
    TestCertificate certificate;
    ASSERT_FALSE(certificate.pemPath.empty());
    SSL_CTX* tls = certificate.ServerContext();
    auto echo = [](Wire& w) {
        const std::string head = w.ReadHead();
        if (head.empty()) return;
        w.Write(Switching(AcceptFor(head)));
        auto frame = w.ReadClientFrame();
        w.Write(ServerFrame(0x81, "echo:" + frame.second));
        w.ReadClientFrame();
    };
    // Trusted and named right: the message goes both ways.
    host::websocket::SetTrustFile(certificate.pemPath.c_str());
    {
        TestServer server(echo, tls);
        int ok = -1;
        const int32_t client = ConnectClient(7, "localhost:" + std::to_string(server.port) + "/secure", true, &ok);
        ASSERT_EQ(ok, 1) << g_Log;
        SendRaw(client, "over tls", 2);
        ASSERT_TRUE(PumpUntil([&] { return !DataFor(client).empty(); }));
        EXPECT_EQ(DataFor(client)[0].bytes, "echo:over tls");
        Call("network_destroy", {Num(client)});
    }
    // A certificate for another name, and one that nothing trusts, fail.
    struct Case {
        const char* host;
        const char* trust;
    } cases[] = {{"127.0.0.1", certificate.pemPath.c_str()}, {"localhost", nullptr}};
    for (const Case& c : cases) {
        host::websocket::SetTrustFile(c.trust);
        TestServer server([](Wire&) {}, tls);
        g_Events.clear();
        int ok = -1;
        ConnectClient(7, std::string("wss://") + c.host + ":" + std::to_string(server.port), true, &ok);
        EXPECT_EQ(ok, 0) << c.host;
        EXPECT_TRUE(LoggedNow("certificate not trusted")) << g_Log;
    }
    SSL_CTX_free(tls);
}
