#pragma once
// WebSocket client connections (ws:// and wss://) of script sockets, and the frame writer the
// server side uses. The client connection itself is not built yet: WebSocket_CreateClient makes
// a stand-in that reports a failed connection at once, so ws and wss connects fail cleanly.
#include <cstdint>
#include <string>

struct WebSocketURL {
    int32_t scheme = 0; // 0 ws, 1 wss
    std::string host;
    bool hostIsIPv6Literal = false;
    uint16_t port = 80;
    std::string path = "/";
};

// Throws std::runtime_error("Invalid WebSocket URL '<url>'") for a text that is no such URL.
WebSocketURL ParseWebSocketURL(const char* url, bool secureByDefault);

// One client connection, polled by its socket under "SocketMutex".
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

WebSocketClient* WebSocket_CreateClient(int32_t socketId, const WebSocketURL& url, const char* protocol);

// Writes one unfragmented, unmasked frame (server to client) into out. When *size is too small,
// sets it to the size needed and returns false; else sets it to the frame's size.
bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const void* payload, int32_t length, bool text);
