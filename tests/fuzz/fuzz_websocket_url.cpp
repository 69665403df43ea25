// libFuzzer target for WebSocket URLs: any text either parses into a host and a path that lie
// within it, or is refused with the parser's error. Byte 0 picks the secure default. The normal
// test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Files/Networking/WebSocket_Client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.find('\0') != std::string::npos) return 0;
    try {
        const WebSocketURL url = ParseWebSocketURL(text.c_str(), data[0] & 1);
        if (url.host.empty() || url.path.empty() || url.path[0] != '/' || url.scheme < 0 || url.scheme > 1 ||
            text.find(url.host) == std::string::npos)
            std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
