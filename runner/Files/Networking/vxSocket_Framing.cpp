// What the sockets put on the wire on top of TCP, UDP and WebSocket, and how received bytes
// become messages again: the 12-byte framed header, raw mode, the connection handshake of a
// framed client, and the RFC 6455 frames that clients of a WebSocket server send.
#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/Network_Bytes.h"
#include "Files/Networking/WebSocket_Client.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"

namespace {

void LogOverLimit(int64_t size, int32_t id) {
    g_DebugConsole.Output("WARNING: Discarding %lld byte message on socket %d - use network_set_config() to increase "
                          "message size limit\n",
                          static_cast<long long>(size), id);
}

} // namespace

bool vxSocket::UnpackKWS(const uint8_t** begin, const uint8_t** end, const uint8_t** message, int32_t* length) {
    if (m_DiscardCount > 0) {
        const int32_t skip = static_cast<int32_t>(std::min<int64_t>(m_DiscardCount, *end - *begin));
        *begin += skip;
        m_DiscardCount -= skip;
    }
    const uint8_t* q;
    int32_t len;
    if (m_Pending.m_Length > 0) {
        m_Pending.Append(*begin, static_cast<int32_t>(*end - *begin));
        q = m_Pending.m_pData;
        len = m_Pending.m_Length;
        m_Pending.m_Length = 0;
    } else {
        q = *begin;
        len = static_cast<int32_t>(*end - *begin);
    }
    const uint8_t* workEnd = q + len;
    if (m_pOwner) {
        if (m_ClientState == eClientState_WSHandshake) {
            // Nothing left is no request: callers loop until false.
            if (len <= 0) return false;
            *message = q;
            *length = len;
            *begin = *end = workEnd;
            return true;
        }
        if (m_ClientState == eClientState_Login) {
            if (len < kHelloSize) {
                m_Pending.Set(q, len);
                return false;
            }
            *message = q;
            *length = kHelloSize;
            *begin = q + kHelloSize;
            *end = workEnd;
            return true;
        }
    }
    const bool datagram = Socket_IsDatagramKind(m_Kind);
    if (m_Raw && Socket_IsStreamKind(m_Kind)) {
        if (len <= 0) return false;
        *message = q;
        *length = len;
        *begin = *end = workEnd;
        return true;
    }
    int32_t b = len;
    while (b >= 12) {
        const uint32_t magic = Net_ReadLe32(q), header = Net_ReadLe32(q + 4);
        const int32_t size = static_cast<int32_t>(Net_ReadLe32(q + 8));
        int64_t total = -1; // the message's bytes from q, header included
        int32_t skipHeader = 0;
        if (magic == kFrameMagic && header == kFrameHeaderSize && size >= 0) {
            total = static_cast<int64_t>(size) + 12;
            skipHeader = 12;
        } else if (magic == kDebuggerMagic && header == kDebuggerHeaderSize && size >= static_cast<int32_t>(kDebuggerHeaderSize)) {
            // A total below the packet's own header would be a message that never moves on.
            total = size;
        }
        if (total < 0) {
            if (Socket_IsStreamKind(m_Kind)) {
                g_DebugConsole.Output("WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw "
                                      "network APIs?\n",
                                      m_Id);
                return false;
            }
            break;
        }
        const int64_t payload = total - skipHeader;
        if (payload > m_MessageLimit) {
            LogOverLimit(payload, m_Id);
            if (b < total) {
                // A datagram's rest is gone with it; only a stream carries the rest into later reads.
                if (!datagram) m_DiscardCount = static_cast<int32_t>(total - b);
                return false;
            }
            q += total;
            b -= static_cast<int32_t>(total);
            continue;
        }
        if (b < total) break;
        *message = q + skipHeader;
        *length = static_cast<int32_t>(payload);
        *begin = q + total;
        *end = workEnd;
        return true;
    }
    if (datagram) {
        *message = q;
        *length = b;
        *begin = *end = workEnd;
        return true;
    }
    m_Pending.Set(q, b);
    return false;
}

bool vxSocket::UnpackWebSocket(uint8_t** begin, uint8_t** end, uint8_t** payloadOut, int32_t* lengthOut, bool* text) {
    if (m_WSDiscardCount > 0) {
        const int64_t skip = std::min<int64_t>(m_WSDiscardCount, *end - *begin);
        *begin += skip;
        m_WSDiscardCount -= skip;
    }
    if (m_ClientState == eClientState_WSHandshake || m_Kind != eSocketType_ws) {
        if (*begin == *end) return false;
        *payloadOut = *begin;
        *lengthOut = static_cast<int32_t>(*end - *begin);
        *begin = *end;
        return true;
    }
    uint8_t* p;
    uint8_t* workEnd;
    if (m_WSPending.m_Length > 0) {
        m_WSPending.Append(*begin, static_cast<int32_t>(*end - *begin));
        p = m_WSPending.m_pData;
        workEnd = p + m_WSPending.m_Length;
        m_WSPending.m_Length = 0;
    } else {
        p = *begin;
        workEnd = *end;
    }
    while (p < workEnd) {
        const int64_t left = workEnd - p;
        if (left < 2) break;
        const uint8_t byte0 = p[0];
        const bool fin = (byte0 & 0x80) != 0;
        const int32_t opcode = byte0 & 0x0F;
        const bool masked = (p[1] & 0x80) != 0;
        uint64_t length = p[1] & 0x7F;
        int64_t header = 2;
        if (length == 126) {
            if (left < 4) break;
            length = static_cast<uint64_t>(p[2]) << 8 | p[3];
            header = 4;
        } else if (length == 127) {
            if (left < 10) break;
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = length << 8 | p[2 + i];
            header = 10;
        }
        if (length > static_cast<uint64_t>(INT32_MAX)) {
            // No message of this size can be taken or skipped within 32-bit counts.
            g_DebugConsole.Output("Socket(%d): WebSocket frame of %llu bytes, dropping the client\n", m_Id,
                                  static_cast<unsigned long long>(length));
            m_DropRequested = true;
            return false;
        }
        if (opcode >= 8 && (!fin || length > 125)) {
            g_DebugConsole.Output("Socket(%d): Invalid WebSocket control frame (opcode %d, length %llu), dropping the "
                                  "client\n",
                                  m_Id, opcode, static_cast<unsigned long long>(length));
            m_DropRequested = true;
            return false;
        }
        if (masked) header += 4;
        const int64_t frameSize = header + static_cast<int64_t>(length);
        const bool dataFrame = opcode <= 2;
        if (dataFrame && static_cast<int64_t>(length) > m_MessageLimit) {
            if (left < header) break;
            LogOverLimit(static_cast<int64_t>(length), m_Id);
            if (left >= frameSize) {
                p += frameSize;
                continue;
            }
            m_WSDiscardCount = frameSize - left;
            return false;
        }
        if (left < frameSize) break;
        uint8_t* payload = p + header;
        const int32_t n = static_cast<int32_t>(length);
        if (masked) {
            const uint8_t* key = p + header - 4;
            for (int32_t i = 0; i < n; ++i)
                payload[i] ^= key[i & 3];
        }
        p += frameSize;
        if (dataFrame) {
            if (opcode == 1) m_LastFrameText = true;
            if (opcode == 2) m_LastFrameText = false;
            uint8_t* message = payload;
            int32_t messageLength = n;
            if (!fin || opcode == 0) {
                const int32_t at = opcode == 0 ? m_AssemblyLength : 0;
                if (opcode != 0) m_AssemblyDiscarding = false;
                if (!m_AssemblyDiscarding && static_cast<int64_t>(at) + n > m_MessageLimit) {
                    // The whole message counts against the limit, not each fragment.
                    LogOverLimit(static_cast<int64_t>(at) + n, m_Id);
                    m_AssemblyDiscarding = true;
                    m_AssemblyLength = 0;
                }
                if (m_AssemblyDiscarding) {
                    if (fin) m_AssemblyDiscarding = false;
                    continue;
                }
                if (m_AssemblySize < at + n) {
                    m_pAssembly = static_cast<uint8_t*>(MemoryManager_Realloc(m_pAssembly, static_cast<size_t>(at + n),
                                                                              "Files/Networking/vxSocket", __LINE__, false));
                    m_AssemblySize = at + n;
                }
                if (n > 0) std::memcpy(m_pAssembly + at, payload, static_cast<size_t>(n));
                m_AssemblyLength = at + n;
                if (!fin) continue;
                message = m_pAssembly;
                messageLength = m_AssemblyLength;
            }
            m_AssemblyLength = 0;
            *payloadOut = message;
            *lengthOut = messageLength;
            *begin = p;
            *end = workEnd;
            *text = m_LastFrameText;
            return true;
        }
        if (opcode == 8) {
            if (n >= 2)
                g_DebugConsole.Output("Socket(%d): Connection closed, error code %d.\n", m_Id, payload[0] << 8 | payload[1]);
            else
                g_DebugConsole.Output("Socket(%d): Connection closed, no error.\n", m_Id);
            return false;
        }
        if (opcode == 9) {
            // A control frame is at most 125 bytes (checked above), so the pong always fits.
            uint8_t pong[2 + 125];
            int32_t size = sizeof pong;
            if (WebSocket_EncodeFrameOp(pong, &size, eWSOp_Pong, payload, static_cast<int32_t>(n), nullptr))
                Write(pong, size);
            continue;
        }
        if (opcode == 10) continue;
        g_DebugConsole.Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", m_Id, opcode,
                              byte0, static_cast<int32_t>(left));
        return false;
    }
    if (p < workEnd) m_WSPending.Set(p, static_cast<int32_t>(workEnd - p));
    return false;
}

int32_t vxSocket::ProcessKWSHandshake() {
    const int64_t now = GetTimeMicroseconds();
    auto timeCheck = [&](int step) {
        const int64_t elapsed = (GetTimeMicroseconds() - m_HandshakeStepStart) / 1000;
        if (elapsed <= g_network_connect_timeout) return 1;
        g_DebugConsole.Output("Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n", m_Id, step,
                              static_cast<long long>(m_HandshakeStepStart), static_cast<long long>(GetTimeMicroseconds()));
        return 0;
    };
    switch (m_HandshakeState) {
    case eHandshake_Start:
        m_HandshakeStepStart = now;
        if (!m_HandshakeWanted) {
            g_DebugConsole.Output("ProcessKWSHandshake shouldn't happen %d\n", m_Id);
            return 2;
        }
        g_DebugConsole.Output("Starting KWS handshake for socket(%d) at t=%lld\n", m_Id, static_cast<long long>(now));
        m_HandshakeState = eHandshake_AwaitGreeting;
        return 1;
    case eHandshake_AwaitGreeting: {
        uint8_t greeting[kGreetingSize];
        const int32_t read = ReadExact(greeting, kGreetingSize);
        if (read == 1) return timeCheck(1);
        if (read == 0 || std::memcmp(greeting, kGreeting, kGreetingSize) != 0) {
            g_DebugConsole.Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", m_Id);
            return 0;
        }
        uint8_t hello[kHelloSize];
        Net_WriteLe32(hello, kHelloWord1);
        Net_WriteLe32(hello + 4, kHelloWord2);
        Net_WriteLe32(hello + 8, kHelloSize);
        Net_WriteLe32(hello + 12, 0);
        if (m_pWebSocketClient)
            m_pWebSocketClient->Send(hello, kHelloSize, false);
        else
            Write(hello, kHelloSize);
        g_DebugConsole.Output("Socket(%d): Handshake step 1 completed.\n", m_Id);
        m_HandshakeStepStart = GetTimeMicroseconds();
        m_HandshakeState = eHandshake_AwaitAnswer;
        return timeCheck(1);
    }
    case eHandshake_AwaitAnswer: {
        uint8_t answer[kAnswerSize];
        const int32_t read = ReadExact(answer, kAnswerSize);
        if (read == 1) return timeCheck(2);
        if (read == 2) {
            const uint32_t w1 = Net_ReadLe32(answer), w2 = Net_ReadLe32(answer + 4), w3 = Net_ReadLe32(answer + 8);
            if (w1 == kAnswerWord1 && w2 == kAnswerWord2 && w3 == static_cast<uint32_t>(kAnswerSize)) {
                g_DebugConsole.Output("ProcessKWSHandshakeData2 returning true %d\n", m_Id);
                g_DebugConsole.Output("Socket(%d): Handshake completed.\n", m_Id);
                return 2;
            }
            g_DebugConsole.Output("ProcessKWSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", static_cast<int32_t>(w1),
                                  static_cast<int32_t>(w2), static_cast<int32_t>(w3));
        }
        g_DebugConsole.Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", m_Id);
        return 0;
    }
    default:
        return 1;
    }
}
