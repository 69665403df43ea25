#include "Files/Networking/WebSocket_Client.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/Support/Support_SHA1.h"
#include "Win32/Win32_Utilities.h"
#include "host/websocket/Stream.h"

WebSocketURL ParseWebSocketURL(const char* url, bool secureByDefault) {
    const std::string text = url ? url : "";
    auto fail = [&]() { return std::runtime_error("Invalid WebSocket URL '" + text + "'"); };
    WebSocketURL result;
    result.scheme = secureByDefault ? 1 : 0;
    size_t hostStart = 0;
    if (text.size() > 2) {
        size_t colon = text.find("://");
        if (colon != std::string::npos) {
            std::string scheme = text.substr(0, colon);
            if (scheme == "ws")
                result.scheme = 0;
            else if (scheme == "wss")
                result.scheme = 1;
            else
                throw fail();
            hostStart = text.find_first_not_of('/', colon + 1);
            if (hostStart == std::string::npos) throw fail();
        }
    }
    size_t hostEnd;
    size_t close = hostStart < text.size() && text[hostStart] == '[' ? text.find(']', hostStart) : std::string::npos;
    if (close != std::string::npos) {
        result.host = text.substr(hostStart + 1, close - hostStart - 1);
        result.hostIsIPv6Literal = true;
        hostEnd = close + 1;
    } else {
        hostEnd = text.find_first_of(":/", hostStart);
        if (hostEnd == std::string::npos) hostEnd = text.size();
        result.host = text.substr(hostStart, hostEnd - hostStart);
    }
    if (result.host.empty()) throw fail();
    if (hostEnd < text.size() && text[hostEnd] == ':') {
        size_t digits = hostEnd + 1;
        uint32_t port = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && port <= 65535)
            port = port * 10 + static_cast<uint32_t>(text[digits++] - '0');
        if (digits == hostEnd + 1 || port > 65535) throw fail();
        result.port = static_cast<uint16_t>(port);
        hostEnd = digits;
    } else {
        result.port = result.scheme == 1 ? 443 : 80;
    }
    if (hostEnd == text.size())
        result.path.assign(1, '/');
    else if (text[hostEnd] == '/')
        result.path = text.substr(hostEnd);
    else
        throw fail();
    return result;
}

// ---- the client connection -------------------------------------------------------------------
//
// The connection thread does all of the connection's input and output: the connect, the TLS
// handshake, the upgrade, and afterwards the frames. The socket's calls only change the state
// below under its locks and wake the thread. As with a system WebSocket service, at most one send
// and one receive are outstanding: the thread writes the front of the send queue when a send has
// been started, and reads the next message only while a receive is pending.

namespace {

constexpr size_t kResponseHeadLimit = 16384;  // the upgrade response's status line and headers
constexpr size_t kRefusalBodyLimit = 65536;   // the body of a refused upgrade that is logged
constexpr size_t kReadChunk = 4096;
constexpr uint32_t kInvalidParameter = 87;

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void RandomBytes(uint8_t* out, size_t n) {
    while (n > 0) {
        const ssize_t r = getrandom(out, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // The kernel's generator always answers on the systems we run on; a mask of zeros
            // is still a valid (if weak) mask.
            std::memset(out, 0, n);
            return;
        }
        out += r;
        n -= static_cast<size_t>(r);
    }
}

struct QueuedMessage {
    std::vector<uint8_t> bytes;
    bool text;
};

// The upgrade response: status, headers (names in lower case) and what followed them.
struct UpgradeResponse {
    uint32_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string rest;
    const std::string* Header(const char* name) const {
        for (const auto& h : headers)
            if (h.first == name) return &h.second;
        return nullptr;
    }
};

} // namespace

// Parses the status line and headers of an HTTP response head (the text before the blank
// line); false when it is no such thing.
bool WebSocket_ParseResponseHead(const std::string& head, uint32_t* status,
                                 std::vector<std::pair<std::string, std::string>>* headers) {
    size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    if (statusLine.compare(0, 5, "HTTP/") != 0) return false;
    const size_t space = statusLine.find(' ');
    if (space == std::string::npos || space + 4 > statusLine.size()) return false;
    uint32_t code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') return false;
        code = code * 10 + static_cast<uint32_t>(statusLine[i] - '0');
    }
    if (space + 4 < statusLine.size() && statusLine[space + 4] != ' ') return false;
    *status = code;
    headers->clear();
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        headers->emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
    return true;
}

namespace {

class WinHTTPWebSocketClient final : public WebSocketClient {
  public:
    WinHTTPWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* protocol, int32_t messageLimit);
    ~WinHTTPWebSocketClient() override;
    WinHTTPWebSocketClient(const WinHTTPWebSocketClient&) = delete;
    WinHTTPWebSocketClient& operator=(const WinHTTPWebSocketClient&) = delete;

    int32_t PollConnection() override;
    int32_t WaitForConnection(int32_t milliseconds) override;
    bool Send(const void* bytes, int32_t size, bool text) override;
    bool Receive(const uint8_t** bytes, int32_t* size, bool* text) override;
    bool IsClosed() override;

  private:
    int32_t StateLocked() const { return m_Open ? 1 : m_Failed ? 2 : 0; }
    void SetFailed();
    void LoseConnection();
    void Wake();

    // The connection thread.
    void Run();
    bool Upgrade();
    void ReadRefusalBody(std::string body, const UpgradeResponse& response);
    void Serve();
    bool WriteFrame(uint8_t opcode, const void* payload, int32_t length);
    // Hands out what the reader completes while a receive is pending; false when the connection
    // ended.
    bool ParseFrames();
    bool Fail(uint16_t closeCode, const char* why);

    const int32_t m_SocketId;
    const WebSocketURL m_Url;
    const std::string m_Protocol;
    const int64_t m_MessageLimit;

    std::mutex m_StateLock;
    std::condition_variable m_StateSignal;
    bool m_Open = false;
    bool m_Failed = false;

    std::recursive_mutex m_ReceiveLock;
    bool m_ReceivePending = false;
    std::vector<uint8_t> m_ReceiveBuffer;
    size_t m_ReceivedLength = 0;
    bool m_MessageReady = false;
    bool m_MessageIsText = false;
    bool m_Closed = false;

    std::recursive_mutex m_SendLock;
    std::deque<QueuedMessage> m_SendQueue;
    bool m_SendInFlight = false;

    // Thread-only state.
    host::websocket::Stream m_Stream;
    std::string m_Key;
    WebSocketFrameReader m_Reader;
    std::vector<uint8_t> m_FrameOut;

    int m_WakeFd = -1;   // work for the thread: a send was started, a receive requested
    int m_CancelFd = -1; // the client is going away
    std::thread m_Thread;
};

WinHTTPWebSocketClient::WinHTTPWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* protocol,
                                               int32_t messageLimit)
    : m_SocketId(socketId), m_Url(url), m_Protocol(protocol ? protocol : ""),
      m_MessageLimit(messageLimit > 0 ? messageLimit : 0), m_Reader(m_MessageLimit) {
    // A sub-protocol or path that holds a line break would add headers of the peer's choosing to
    // the request.
    if (HasLineBreak(m_Protocol) || HasLineBreak(m_Url.path) || HasLineBreak(m_Url.host)) {
        g_DebugConsole.Output("Socket(%d): Error add request headers (error code %u)\n", m_SocketId, kInvalidParameter);
        m_Failed = true;
        return;
    }
    m_WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_CancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_WakeFd < 0 || m_CancelFd < 0) {
        g_DebugConsole.Output("Socket(%d): Error opening WebSocket connection (error code %u)\n", m_SocketId,
                              static_cast<unsigned>(errno));
        m_Failed = true;
        return;
    }
    m_Thread = std::thread([this] { Run(); });
}

WinHTTPWebSocketClient::~WinHTTPWebSocketClient() {
    // The thread may be inside any wait: the cancel descriptor ends each of them, and the client
    // stays alive until the thread is gone.
    if (m_CancelFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t r = write(m_CancelFd, &one, sizeof one);
    }
    if (m_Thread.joinable()) m_Thread.join();
    if (m_WakeFd >= 0) close(m_WakeFd);
    if (m_CancelFd >= 0) close(m_CancelFd);
}

void WinHTTPWebSocketClient::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(m_WakeFd, &one, sizeof one);
}

void WinHTTPWebSocketClient::SetFailed() {
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Failed = true;
    m_StateSignal.notify_all();
}

void WinHTTPWebSocketClient::LoseConnection() {
    // Logged and marked under the receive lock: a send that follows the line sees the close.
    std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
    g_DebugConsole.Output("Socket(%d) - Lost connection to %s\n", m_SocketId, m_Url.host.c_str());
    m_Closed = true;
}

int32_t WinHTTPWebSocketClient::PollConnection() {
    std::lock_guard<std::mutex> lock(m_StateLock);
    return StateLocked();
}

int32_t WinHTTPWebSocketClient::WaitForConnection(int32_t milliseconds) {
    std::unique_lock<std::mutex> lock(m_StateLock);
    auto settled = [this] { return m_Open || m_Failed; };
    if (milliseconds < 0)
        m_StateSignal.wait(lock, settled);
    else
        m_StateSignal.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds),
                                 settled);
    return StateLocked();
}

bool WinHTTPWebSocketClient::Send(const void* bytes, int32_t size, bool text) {
    bool open;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        open = m_Open;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
        if (m_Closed) {
            g_DebugConsole.Output("Attempted to send packet on closed WebSocket\n");
            open = false;
        }
    }
    if (!open || size < 0) return false;
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_SendQueue.push_back({std::vector<uint8_t>(p, p + size), text});
    if (m_SendQueue.size() == 1) {
        m_SendInFlight = true;
        Wake();
    }
    return true;
}

bool WinHTTPWebSocketClient::Receive(const uint8_t** bytes, int32_t* size, bool* text) {
    bool open;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        open = m_Open;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_SendLock);
        if (open && !m_SendInFlight && !m_SendQueue.empty()) {
            m_SendInFlight = true;
            Wake();
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
    if (!open || m_ReceivePending || m_Closed) return false;
    if (!m_MessageReady) {
        m_ReceivePending = true;
        Wake();
        return false;
    }
    *bytes = m_ReceiveBuffer.data();
    *size = static_cast<int32_t>(m_ReceivedLength);
    *text = m_MessageIsText;
    m_ReceivedLength = 0;
    m_MessageReady = false;
    return true;
}

bool WinHTTPWebSocketClient::IsClosed() {
    std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
    return m_Closed;
}

// ---- on the connection thread ------------------------------------------------------------------

void WinHTTPWebSocketClient::Run() {
    // A TLS write to a peer that has gone must fail, not raise SIGPIPE in the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::string why;
    uint32_t code = 0;
    if (!m_Stream.Open(m_Url.host, m_Url.port, m_Url.scheme == 1, m_CancelFd, &why, &code)) {
        g_DebugConsole.Output("Socket(%d): %s\n", m_SocketId, why.c_str());
        g_DebugConsole.Output("Socket(%d): WebSocket connection failed (error code %u)\n", m_SocketId, code);
        SetFailed();
        return;
    }
    if (!Upgrade()) {
        m_Stream.Close();
        SetFailed();
        return;
    }
    Serve();
    m_Stream.Close();
}

bool WinHTTPWebSocketClient::Upgrade() {
    uint8_t nonce[16];
    RandomBytes(nonce, sizeof nonce);
    char key[32] = {};
    Base64_Encode(nonce, sizeof nonce, key, sizeof key);
    m_Key = key;
    std::string host = m_Url.hostIsIPv6Literal ? "[" + m_Url.host + "]" : m_Url.host;
    if (m_Url.port != (m_Url.scheme == 1 ? 443 : 80)) host += ":" + std::to_string(m_Url.port);
    std::string request = "GET " + m_Url.path + " HTTP/1.1\r\nHost: " + host +
                          "\r\nUser-Agent: Kilnworks\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: " +
                          m_Key + "\r\nSec-WebSocket-Version: 13\r\n";
    if (!m_Protocol.empty()) request += "Sec-WebSocket-Protocol: " + m_Protocol + "\r\n";
    request += "\r\n";
    if (!m_Stream.WriteAll(request.data(), request.size(), m_CancelFd)) {
        g_DebugConsole.Output("Socket(%d): WebSocket connection failed (error code %u)\n", m_SocketId,
                              static_cast<unsigned>(errno));
        return false;
    }

    // The response head, read up to the blank line and no further than its limit.
    std::string received;
    size_t headEnd;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (received.size() > kResponseHeadLimit) {
            g_DebugConsole.Output("Socket(%d): Bad response (error code %u)\n", m_SocketId, kInvalidParameter);
            return false;
        }
        char chunk[kReadChunk];
        const int n = m_Stream.Read(chunk, sizeof chunk);
        if (n == host::websocket::Stream::kWouldBlock) {
            pollfd fds[2] = {{m_Stream.Descriptor(), POLLIN, 0}, {m_CancelFd, POLLIN, 0}};
            if (!m_Stream.HasBufferedInput() && (poll(fds, 2, -1) < 0 ? errno != EINTR : fds[1].revents != 0))
                return false;
            continue;
        }
        if (n <= 0) {
            g_DebugConsole.Output("Socket(%d): Bad response (error code %u)\n", m_SocketId,
                                  static_cast<unsigned>(n == 0 ? 0 : errno));
            return false;
        }
        received.append(chunk, static_cast<size_t>(n));
    }
    UpgradeResponse response;
    if (!WebSocket_ParseResponseHead(received.substr(0, headEnd), &response.status, &response.headers)) {
        g_DebugConsole.Output("Socket(%d): Error getting response status code (error code %u)\n", m_SocketId,
                              kInvalidParameter);
        return false;
    }
    response.rest = received.substr(headEnd + 4);
    if (response.status != 101) {
        g_DebugConsole.Output("Socket(%d): Bad HTTP response code from server (%u)\n", m_SocketId, response.status);
        ReadRefusalBody(std::move(response.rest), response);
        return false;
    }
    const std::string* upgrade = response.Header("upgrade");
    const std::string* connection = response.Header("connection");
    const std::string* accept = response.Header("sec-websocket-accept");
    const std::string* protocol = response.Header("sec-websocket-protocol");
    if (!upgrade || Lower(*upgrade) != "websocket" || !connection ||
        Lower(*connection).find("upgrade") == std::string::npos || !accept ||
        *accept != WebSocket_AcceptValue(m_Key) || (protocol && *protocol != m_Protocol)) {
        g_DebugConsole.Output("Socket(%d): WebSocket upgrade failed (error code %u)\n", m_SocketId, kInvalidParameter);
        return false;
    }
    m_Reader.Append(reinterpret_cast<const uint8_t*>(response.rest.data()), response.rest.size());
    g_DebugConsole.Output("Socket(%d): WebSocket connection established\n", m_SocketId);
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Open = true;
    m_StateSignal.notify_all();
    return true;
}

void WinHTTPWebSocketClient::ReadRefusalBody(std::string body, const UpgradeResponse& response) {
    size_t wanted = kRefusalBodyLimit;
    if (const std::string* length = response.Header("content-length")) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(length->c_str(), &end, 10);
        if (end != length->c_str() && n < wanted) wanted = static_cast<size_t>(n);
    }
    while (body.size() < wanted) {
        char chunk[kReadChunk];
        const int n = m_Stream.Read(chunk, sizeof chunk);
        if (n == host::websocket::Stream::kWouldBlock) {
            pollfd fds[2] = {{m_Stream.Descriptor(), POLLIN, 0}, {m_CancelFd, POLLIN, 0}};
            if (!m_Stream.HasBufferedInput() && (poll(fds, 2, -1) < 0 ? errno != EINTR : fds[1].revents != 0)) return;
            continue;
        }
        if (n <= 0) break;
        body.append(chunk, static_cast<size_t>(n));
    }
    if (body.size() > wanted) body.resize(wanted);
    for (size_t start = 0;;) {
        const size_t end = body.find('\n', start);
        g_DebugConsole.Output("Socket(%d): %s\n", m_SocketId, body.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

bool WinHTTPWebSocketClient::WriteFrame(uint8_t opcode, const void* payload, int32_t length) {
    uint8_t mask[4];
    RandomBytes(mask, sizeof mask);
    int32_t size = static_cast<int32_t>(m_FrameOut.size());
    if (!WebSocket_EncodeFrameOp(m_FrameOut.data(), &size, opcode, payload, length, mask)) {
        if (size <= static_cast<int32_t>(m_FrameOut.size())) return false;
        m_FrameOut.resize(static_cast<size_t>(size));
        if (!WebSocket_EncodeFrameOp(m_FrameOut.data(), &size, opcode, payload, length, mask)) return false;
    }
    return m_Stream.WriteAll(m_FrameOut.data(), static_cast<size_t>(size), m_CancelFd);
}

bool WinHTTPWebSocketClient::Fail(uint16_t closeCode, const char* why) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
        g_DebugConsole.Output("Socket(%d): %s, closing the WebSocket connection\n", m_SocketId, why);
        m_Closed = true;
    }
    const uint8_t code[2] = {static_cast<uint8_t>(closeCode >> 8), static_cast<uint8_t>(closeCode)};
    WriteFrame(eWSOp_Close, code, 2);
    return false;
}

bool WinHTTPWebSocketClient::ParseFrames() {
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
            if (!m_ReceivePending) return true;
        }
        switch (m_Reader.Next()) {
        case WebSocketFrameReader::kNeedMore:
            return true;
        case WebSocketFrameReader::kPing: {
            const std::vector<uint8_t>& payload = m_Reader.Payload();
            if (!WriteFrame(eWSOp_Pong, payload.data(), static_cast<int32_t>(payload.size()))) {
                LoseConnection();
                return false;
            }
            break;
        }
        case WebSocketFrameReader::kPong:
            break;
        case WebSocketFrameReader::kClose: {
            LoseConnection();
            const std::vector<uint8_t>& payload = m_Reader.Payload();
            WriteFrame(eWSOp_Close, payload.data(), static_cast<int32_t>(payload.size() < 2 ? payload.size() : 2));
            return false;
        }
        case WebSocketFrameReader::kMessage: {
            std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
            m_ReceiveBuffer.swap(m_Reader.Message());
            m_ReceivedLength = m_ReceiveBuffer.size();
            m_MessageIsText = m_Reader.IsText();
            m_MessageReady = true;
            m_ReceivePending = false;
            break;
        }
        case WebSocketFrameReader::kError:
            return Fail(m_Reader.CloseCode(), m_Reader.Reason());
        }
    }
}

void WinHTTPWebSocketClient::Serve() {
    for (;;) {
        // The started send, if any: written whole, then completed.
        QueuedMessage* front = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(m_SendLock);
            if (m_SendInFlight && !m_SendQueue.empty()) front = &m_SendQueue.front();
        }
        if (front) {
            // Only this thread removes queue entries, so the front stays put while it is written.
            if (!WriteFrame(front->text ? eWSOp_Text : eWSOp_Binary, front->bytes.data(),
                            static_cast<int32_t>(front->bytes.size()))) {
                LoseConnection();
                return;
            }
            std::lock_guard<std::recursive_mutex> lock(m_SendLock);
            m_SendInFlight = false;
            m_SendQueue.pop_front();
        }
        if (!ParseFrames()) return;
        bool wantRead;
        {
            std::lock_guard<std::recursive_mutex> lock(m_ReceiveLock);
            wantRead = m_ReceivePending;
        }
        if (wantRead && m_Stream.HasBufferedInput()) {
            // Decrypted bytes wait inside TLS: the descriptor would not show them.
        } else {
            pollfd fds[3] = {{m_CancelFd, POLLIN, 0},
                             {m_WakeFd, POLLIN, 0},
                             {m_Stream.Descriptor(), static_cast<short>(wantRead ? POLLIN : 0), 0}};
            if (poll(fds, 3, -1) < 0 && errno != EINTR) return;
            if (fds[0].revents) return;
            if (fds[1].revents) {
                uint64_t count;
                [[maybe_unused]] ssize_t r = read(m_WakeFd, &count, sizeof count);
            }
            if (!(fds[2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        }
        uint8_t chunk[kReadChunk];
        const int n = m_Stream.Read(chunk, sizeof chunk);
        if (n == host::websocket::Stream::kWouldBlock) continue;
        if (n <= 0) {
            LoseConnection();
            return;
        }
        m_Reader.Append(chunk, static_cast<size_t>(n));
    }
}

} // namespace

WebSocketClient* WebSocket_CreateClient(int32_t socketId, const WebSocketURL& url, const char* protocol,
                                        int32_t messageLimit) {
    return new WinHTTPWebSocketClient(socketId, url, protocol, messageLimit);
}

// ---- frames ------------------------------------------------------------------------------------

void WebSocketFrameReader::Append(const uint8_t* bytes, size_t n) {
    if (m_Consumed > 0 && m_Consumed * 2 >= m_In.size()) {
        m_In.erase(m_In.begin(), m_In.begin() + static_cast<std::ptrdiff_t>(m_Consumed));
        m_Consumed = 0;
    }
    m_In.insert(m_In.end(), bytes, bytes + n);
}

WebSocketFrameReader::Result WebSocketFrameReader::Error(uint16_t code, const char* reason) {
    m_CloseCode = code;
    m_Reason = reason;
    m_In.clear();
    m_Consumed = 0;
    return kError;
}

WebSocketFrameReader::Result WebSocketFrameReader::Next() {
    for (;;) {
        if (m_Reason) return kError;
        const size_t available = m_In.size() - m_Consumed;
        if (available < 2) return kNeedMore;
        const uint8_t* p = m_In.data() + m_Consumed;
        const bool fin = p[0] & 0x80;
        const uint8_t opcode = p[0] & 0x0F;
        if (p[0] & 0x70) return Error(1002, "WebSocket frame with reserved bits set");
        if (p[1] & 0x80) return Error(1002, "masked WebSocket frame from the server");
        uint64_t length = p[1] & 0x7F;
        size_t header = 2;
        if (length == 126) {
            header = 4;
            if (available < header) return kNeedMore;
            length = static_cast<uint64_t>(p[2]) << 8 | p[3];
        } else if (length == 127) {
            header = 10;
            if (available < header) return kNeedMore;
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = length << 8 | p[2 + i];
        }
        const bool control = opcode & 0x08;
        if (control && (length > 125 || !fin)) return Error(1002, "bad WebSocket control frame");
        const uint64_t assembled = m_Assembling ? m_Assembly.size() : 0;
        if (!control && length > static_cast<uint64_t>(m_Limit) - assembled)
            return Error(1009, "WebSocket message over the size limit");
        if (available - header < length) return kNeedMore;
        const uint8_t* payload = p + header;
        const size_t n = static_cast<size_t>(length);
        m_Consumed += header + n;
        switch (opcode) {
        case eWSOp_Ping:
        case eWSOp_Pong:
        case eWSOp_Close:
            m_Control.assign(payload, payload + n);
            return opcode == eWSOp_Ping ? kPing : opcode == eWSOp_Pong ? kPong : kClose;
        case 0:
        case eWSOp_Text:
        case eWSOp_Binary:
            if ((opcode == 0) != m_Assembling) return Error(1002, "WebSocket fragments out of order");
            if (opcode != 0) {
                m_Assembly.clear();
                m_Assembling = true;
                m_AssemblyIsText = opcode == eWSOp_Text;
            }
            m_Assembly.insert(m_Assembly.end(), payload, payload + n);
            if (!fin) continue;
            m_Assembling = false;
            m_Message.swap(m_Assembly);
            m_Assembly.clear();
            m_MessageIsText = m_AssemblyIsText;
            return kMessage;
        default:
            return Error(1002, "unknown WebSocket opcode");
        }
    }
}

bool WebSocket_EncodeFrameOp(uint8_t* out, int32_t* size, uint8_t opcode, const void* payload, int32_t length,
                             const uint8_t* mask) {
    const int32_t header = (length <= 125 ? 2 : length <= 65535 ? 4 : 10) + (mask ? 4 : 0);
    const int64_t needed = static_cast<int64_t>(header) + length;
    if (length < 0 || needed > INT32_MAX) return false;
    if (*size < needed) {
        *size = static_cast<int32_t>(needed);
        return false;
    }
    out[0] = static_cast<uint8_t>(0x80 | opcode);
    const uint8_t maskBit = mask ? 0x80 : 0;
    int32_t at;
    if (length <= 125) {
        out[1] = static_cast<uint8_t>(maskBit | length);
        at = 2;
    } else if (length <= 65535) {
        out[1] = maskBit | 126;
        out[2] = static_cast<uint8_t>(length >> 8);
        out[3] = static_cast<uint8_t>(length);
        at = 4;
    } else {
        out[1] = maskBit | 127;
        const uint64_t n = static_cast<uint64_t>(length);
        for (int i = 0; i < 8; ++i)
            out[2 + i] = static_cast<uint8_t>(n >> (56 - 8 * i));
        at = 10;
    }
    if (mask) {
        std::memcpy(out + at, mask, 4);
        at += 4;
    }
    if (length > 0) std::memcpy(out + at, payload, static_cast<size_t>(length));
    if (mask)
        for (int32_t i = 0; i < length; ++i)
            out[at + i] ^= mask[i & 3];
    *size = static_cast<int32_t>(needed);
    return true;
}

bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const void* payload, int32_t length, bool text,
                           const uint8_t* mask) {
    return WebSocket_EncodeFrameOp(out, size, text ? eWSOp_Text : eWSOp_Binary, payload, length, mask);
}

std::string WebSocket_AcceptValue(const std::string& key) {
    static constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1Context sha;
    const std::string keyed = key + kGuid;
    sha.Update(keyed.data(), static_cast<uint32_t>(keyed.size()));
    sha.Final();
    uint8_t digest[20];
    sha.Digest(digest);
    char accept[32] = {};
    Base64_Encode(digest, 20, accept, sizeof accept);
    return accept;
}
