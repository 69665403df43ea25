#include "Files/Networking/WebSocket_Client.h"

#include <cstring>
#include <stdexcept>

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
        result.path = "/";
    else if (text[hostEnd] == '/')
        result.path = text.substr(hostEnd);
    else
        throw fail();
    return result;
}

namespace {

// Stands in for the client connection until it is built: the connection fails at once.
class FailedWebSocketClient final : public WebSocketClient {
  public:
    int32_t PollConnection() override { return 2; }
    int32_t WaitForConnection(int32_t) override { return 2; }
    bool Send(const void*, int32_t, bool) override { return false; }
    bool Receive(const uint8_t**, int32_t*, bool*) override { return false; }
    bool IsClosed() override { return true; }
};

} // namespace

WebSocketClient* WebSocket_CreateClient(int32_t, const WebSocketURL&, const char*) { return new FailedWebSocketClient(); }

bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const void* payload, int32_t length, bool text) {
    const int32_t header = length <= 125 ? 2 : length <= 65535 ? 4 : 10;
    const int64_t needed = static_cast<int64_t>(header) + length;
    if (length < 0 || needed > INT32_MAX) return false;
    if (*size < needed) {
        *size = static_cast<int32_t>(needed);
        return false;
    }
    out[0] = text ? 0x81 : 0x82;
    if (length <= 125) {
        out[1] = static_cast<uint8_t>(length);
    } else if (length <= 65535) {
        out[1] = 126;
        out[2] = static_cast<uint8_t>(length >> 8);
        out[3] = static_cast<uint8_t>(length);
    } else {
        out[1] = 127;
        const uint64_t n = static_cast<uint64_t>(length);
        for (int i = 0; i < 8; ++i)
            out[2 + i] = static_cast<uint8_t>(n >> (56 - 8 * i));
    }
    if (length > 0) std::memcpy(out + header, payload, static_cast<size_t>(length));
    *size = static_cast<int32_t>(needed);
    return true;
}
