#pragma once
// WebSocket client connections (ws:// and wss://) of script sockets, and the frame writer that
// both sides use. A client runs its connection (TCP or TLS, the HTTP upgrade, frames) on a thread
// of its own; the socket polls it once per step under "SocketMutex".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WebSocketURL {
    int32_t scheme = 0; // 0 ws, 1 wss
    std::string host;
    bool hostIsIPv6Literal = false;
    uint16_t port = 80;
    std::string path = "/";
};

// Throws std::runtime_error("Invalid WebSocket URL '<url>'") for a text that is no such URL.
WebSocketURL ParseWebSocketURL(const char* url, bool secureByDefault);

// One client connection, used by its socket only.
class WebSocketClient {
  public:
    virtual ~WebSocketClient() = default;
    // 0 still connecting, 1 open, 2 failed.
    virtual int32_t PollConnection() = 0;
    virtual int32_t WaitForConnection(int32_t milliseconds) = 0;
    virtual bool Send(const void* bytes, int32_t size, bool text) = 0;
    // A whole message, valid until the next call.
    virtual bool Receive(const uint8_t** bytes, int32_t* size, bool* text) = 0;
    virtual bool IsClosed() = 0;
};

// Starts a connection; messages larger than messageLimit bytes end it.
WebSocketClient* WebSocket_CreateClient(int32_t socketId, const WebSocketURL& url, const char* protocol,
                                        int32_t messageLimit);

// WebSocket opcodes of the frames written here.
enum eWebSocketOpcode : uint8_t {
    eWSOp_Text = 1,
    eWSOp_Binary = 2,
    eWSOp_Close = 8,
    eWSOp_Ping = 9,
    eWSOp_Pong = 10,
};

// Writes one unfragmented frame into out: unmasked (server to client) without a mask, masked
// with the 4 given bytes (client to server). When *size is too small, sets it to the size needed
// and returns false; else sets it to the frame's size.
bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const void* payload, int32_t length, bool text,
                           const uint8_t* mask = nullptr);
bool WebSocket_EncodeFrameOp(uint8_t* out, int32_t* size, uint8_t opcode, const void* payload, int32_t length,
                             const uint8_t* mask);

// The Sec-WebSocket-Accept value that answers a Sec-WebSocket-Key.
std::string WebSocket_AcceptValue(const std::string& key);
// Parses an HTTP response head (the text before its blank line): the status and the headers,
// names in lower case and values trimmed. False when it is no such thing.
bool WebSocket_ParseResponseHead(const std::string& head, uint32_t* status,
                                 std::vector<std::pair<std::string, std::string>>* headers);

// Turns the bytes a WebSocket server sends into whole messages and control frames. Sizes are
// checked before anything is kept: a frame may claim up to 2^63 bytes, and a message (all of its
// fragments) may not pass the limit.
class WebSocketFrameReader {
  public:
    enum Result { kNeedMore, kMessage, kPing, kPong, kClose, kError };
    explicit WebSocketFrameReader(int64_t messageLimit) : m_Limit(messageLimit) {}
    void Append(const uint8_t* bytes, size_t n);
    // The next complete item. kMessage: Message() and IsText(); kPing, kPong, kClose: Payload();
    // kError: Reason() and CloseCode() (nothing more is read after an error).
    Result Next();
    std::vector<uint8_t>& Message() { return m_Message; }
    bool IsText() const { return m_MessageIsText; }
    const std::vector<uint8_t>& Payload() const { return m_Control; }
    const char* Reason() const { return m_Reason; }
    uint16_t CloseCode() const { return m_CloseCode; }

  private:
    Result Error(uint16_t code, const char* reason);
    int64_t m_Limit;
    std::vector<uint8_t> m_In;
    size_t m_Consumed = 0;
    std::vector<uint8_t> m_Assembly;
    bool m_Assembling = false;
    bool m_AssemblyIsText = false;
    std::vector<uint8_t> m_Message;
    bool m_MessageIsText = false;
    std::vector<uint8_t> m_Control;
    const char* m_Reason = nullptr;
    uint16_t m_CloseCode = 0;
};
