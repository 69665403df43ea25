// libFuzzer target for what a WebSocket client reads from a server: byte 0 picks the split of the
// rest into the upgrade response's head (read up to its blank line) and the frames after it, fed
// to the frame reader in pieces of varying size under a small message limit. The normal test run
// replays the corpus.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Networking/WebSocket_Client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t headEnd = rest.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
        uint32_t status = 0;
        std::vector<std::pair<std::string, std::string>> headers;
        if (WebSocket_ParseResponseHead(rest.substr(0, headEnd), &status, &headers) && status > 999) std::abort();
    }
    const size_t framesAt = headEnd == std::string::npos ? 0 : headEnd + 4;
    WebSocketFrameReader reader(4096);
    const size_t piece = 1 + data[0] % 64;
    for (size_t at = framesAt; at < rest.size(); at += piece) {
        const size_t n = std::min(piece, rest.size() - at);
        reader.Append(reinterpret_cast<const uint8_t*>(rest.data() + at), n);
        for (WebSocketFrameReader::Result r; (r = reader.Next()) != WebSocketFrameReader::kNeedMore;) {
            if (r == WebSocketFrameReader::kError) return 0;
            if (r == WebSocketFrameReader::kMessage && reader.Message().size() > 4096) std::abort();
            if (r != WebSocketFrameReader::kMessage && reader.Payload().size() > 125) std::abort();
        }
    }
    return 0;
}
