#include "Files/Networking/Network_Rely.h"

#include <cstring>
#include <list>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Network.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_Timing.h"

namespace {

constexpr float kAckInterval = 1.0f;
constexpr float kResendInterval = 3.0f;
constexpr int32_t kFastBuffer = 3;

struct RelyReceiver {
    std::string address;
    int32_t port;
    int32_t socketId;
    uint32_t received[kRelyRingSize] = {};
    uint8_t ackStart = 0;
    uint8_t writeIndex = 0;
    int64_t lastAck;

    int32_t Unacknowledged() const {
        return writeIndex >= ackStart ? writeIndex - ackStart : writeIndex + kRelyRingSize - ackStart;
    }
    void SendAcks();
};

struct RelyPending {
    uint32_t sequence;
    int32_t buffer;
    std::string address;
    int32_t port;
    int32_t socketId;
    int64_t lastSend;
};

uint32_t g_Sequence = 1;
std::list<RelyReceiver> g_Receivers; // creation order
std::list<RelyPending> g_Resend;     // oldest send first

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The counter skips 0 when it wraps: a receiver's ring starts zero-filled, so a packet numbered
// 0 would read as already received.
uint32_t TakeSequence() {
    const uint32_t sequence = g_Sequence++;
    if (g_Sequence == 0) g_Sequence = 1;
    return sequence;
}

float SecondsSince(int64_t now, int64_t then) { return static_cast<float>(now - then) / 1000000.0f; }

// A packet of the type around the payload in a new fast buffer; its id (-1 when none could be
// made) and its sequence.
int32_t BuildPacket(uint8_t type, const void* payload, int32_t size, uint32_t* sequence) {
    *sequence = TakeSequence();
    const int32_t id = CreateBuffer(size + kRelyHeaderSize, kFastBuffer, 1);
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) return -1;
    uint8_t* p = buffer->m_pData;
    PutLe32(p, 0);
    p[4] = type;
    p[5] = p[6] = p[7] = 0;
    PutLe32(p + 8, *sequence);
    if (size > 0) std::memcpy(p + kRelyHeaderSize, payload, static_cast<size_t>(size));
    buffer->m_UsedSize = size + kRelyHeaderSize;
    PutLe32(p, Crc32Block(p + 4, buffer->m_UsedSize - 4));
    return id;
}

void LogDamaged(const char* address, int32_t port) {
    g_DebugConsole.Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
}

void FreeAcknowledged(uint32_t sequence) {
    for (auto it = g_Resend.begin(); it != g_Resend.end(); ++it)
        if (it->sequence == sequence) {
            DestroyBuffer(it->buffer);
            g_Resend.erase(it);
            return;
        }
}

} // namespace

void RelyReceiver::SendAcks() {
    const int32_t n = Unacknowledged();
    if (n == 0) return;
    uint8_t list[kRelyRingSize * 4];
    for (int32_t i = 0; i < n; ++i)
        PutLe32(list + 4 * i, received[(ackStart + i) % kRelyRingSize]);
    uint32_t sequence;
    const int32_t packet = BuildPacket(2, list, 4 * n, &sequence);
    if (packet >= 0) {
        Rely_SendRaw(socketId, address.c_str(), port, packet, -1);
        Rely_QueueForResend(socketId, address.c_str(), port, packet, sequence);
    }
    ackStart = writeIndex;
    lastAck = GetTimeMicroseconds();
}

const uint8_t* Rely_ProcessIncoming(vxSocket* socket, const uint8_t* datagram, int32_t size, int32_t* payloadSize) {
    const char* address = socket->m_PeerAddressText;
    const int32_t port = socket->m_Port;
    // Too short for its header is as unusable as damaged: nothing past the end is read.
    if (size < kRelyUnsequencedHeaderSize || Crc32Block(datagram + 4, size - 4) != Le32(datagram)) {
        LogDamaged(address, port);
        return nullptr;
    }
    const uint8_t type = datagram[4];
    if (type == 0) {
        *payloadSize = size - kRelyUnsequencedHeaderSize;
        return datagram + kRelyUnsequencedHeaderSize;
    }
    if (type != 1 && type != 2) {
        g_DebugConsole.Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return nullptr;
    }
    if (size < kRelyHeaderSize) {
        LogDamaged(address, port);
        return nullptr;
    }
    if (!Rely_RecordReceived(socket->m_Id, address, port, Le32(datagram + 8))) return nullptr;
    if (type == 1) {
        *payloadSize = size - kRelyHeaderSize;
        return datagram + kRelyHeaderSize;
    }
    for (int32_t i = 3; i < size / 4; ++i)
        FreeAcknowledged(Le32(datagram + 4 * i));
    return nullptr;
}

bool Rely_RecordReceived(int32_t socketId, const char* address, int32_t port, uint32_t sequence) {
    RelyReceiver* record = nullptr;
    auto oldestOfSocket = g_Receivers.end();
    int32_t recordsOfSocket = 0;
    for (auto it = g_Receivers.begin(); it != g_Receivers.end(); ++it) {
        if (it->socketId != socketId) continue;
        if (recordsOfSocket++ == 0) oldestOfSocket = it;
        if (it->port == port && it->address == address) {
            record = &*it;
            break;
        }
    }
    if (record) {
        for (uint32_t seen : record->received)
            if (seen == sequence) {
                g_DebugConsole.Output("Already received packet %d from %s:%d\n", static_cast<int32_t>(sequence),
                                      address, port);
                return false;
            }
    } else {
        if (recordsOfSocket >= kRelyReceiversPerSocket) g_Receivers.erase(oldestOfSocket);
        record = &g_Receivers.emplace_back();
        record->address = address;
        record->port = port;
        record->socketId = socketId;
        record->lastAck = GetTimeMicroseconds();
    }
    record->received[record->writeIndex] = sequence;
    record->writeIndex = static_cast<uint8_t>((record->writeIndex + 1) % kRelyRingSize);
    if (record->Unacknowledged() == kRelyRingSize - 1) record->SendAcks();
    return true;
}

int32_t Rely_SendData(int32_t socketId, const char* address, int32_t port, const void* bytes, int32_t size) {
    if (size < 0 || size > INT32_MAX - kRelyHeaderSize) return -1;
    uint32_t sequence;
    const int32_t packet = BuildPacket(1, bytes, size, &sequence);
    if (packet < 0) return -1;
    const int32_t result = Rely_SendRaw(socketId, address, port, packet, size + kRelyHeaderSize);
    Rely_QueueForResend(socketId, address, port, packet, sequence);
    if (result > kRelyHeaderSize) return result - kRelyHeaderSize;
    return result < 0 ? result : -4;
}

void Rely_QueueForResend(int32_t socketId, const char* address, int32_t port, int32_t buffer, uint32_t sequence) {
    g_Resend.push_back({sequence, buffer, address, port, socketId, GetTimeMicroseconds()});
}

int32_t Rely_SendRaw(int32_t socketId, const char* address, int32_t port, int32_t buffer, int32_t size) {
    IBuffer* b = GetBufferByIndex(buffer);
    if (!b) return -1;
    if (size == -1) size = b->m_UsedSize;
    return static_cast<int32_t>(
        Network_SendUDP(socketId, address, port, buffer, size, false, "network_send_udp_raw"));
}

void Rely_SendAcks(int64_t now) {
    for (RelyReceiver& record : g_Receivers)
        if (SecondsSince(now, record.lastAck) > kAckInterval) record.SendAcks();
}

void Rely_ResendPass(int64_t now) {
    while (!g_Resend.empty() && SecondsSince(now, g_Resend.front().lastSend) > kResendInterval) {
        // Moved to the tail first: the send runs through a built-in that may reach this queue.
        g_Resend.splice(g_Resend.end(), g_Resend, g_Resend.begin());
        RelyPending& entry = g_Resend.back();
        if (Rely_SendRaw(entry.socketId, entry.address.c_str(), entry.port, entry.buffer, -1) < 0) {
            DestroyBuffer(entry.buffer);
            g_Resend.pop_back();
            continue;
        }
        entry.lastSend = now;
        return;
    }
}

void Rely_ForgetSocket(int32_t socketId) {
    g_Receivers.remove_if([socketId](const RelyReceiver& r) { return r.socketId == socketId; });
    for (auto it = g_Resend.begin(); it != g_Resend.end();) {
        if (it->socketId != socketId) {
            ++it;
            continue;
        }
        DestroyBuffer(it->buffer);
        it = g_Resend.erase(it);
    }
}

uint32_t Rely_PeekSequence() { return g_Sequence; }
void Rely_SetSequence(uint32_t next) { g_Sequence = next == 0 ? 1 : next; }
size_t Rely_PendingCount() { return g_Resend.size(); }
size_t Rely_ReceiverCount() { return g_Receivers.size(); }

void Rely_Reset() {
    for (const RelyPending& entry : g_Resend)
        DestroyBuffer(entry.buffer);
    g_Resend.clear();
    g_Receivers.clear();
    g_Sequence = 1;
}
