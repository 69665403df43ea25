#pragma once
// Reliable UDP: messages that network_send_udp sends on a socket with reliable delivery on go out
// as checked, numbered packets and are sent again every 3 s until the receiver acknowledges
// them; the receiver drops damaged packets and duplicates and acknowledges what it got about
// once a second. One sequence counter, one receiver list and one resend queue serve the whole
// process. Everything here runs with "SocketMutex" held.
//
// Packet (little-endian): check value (CRC-32/JAMCRC of every byte after it), type byte
// (0 unsequenced data, 1 data, 2 acknowledgement), three zero bytes, then for types 1 and 2 the
// sequence number and the payload (type 2: the acknowledged sequence numbers, 4 bytes each);
// type 0's payload starts at offset 8.
#include <cstddef>
#include <cstdint>

class vxSocket;

constexpr int32_t kRelyHeaderSize = 12;
constexpr int32_t kRelyUnsequencedHeaderSize = 8;
constexpr int32_t kRelyRingSize = 255;
// A peer that keeps changing its port would otherwise grow the receiver list without end; past
// this many records for one socket the oldest of that socket's records goes.
constexpr int32_t kRelyReceiversPerSocket = 256;

// The payload inside a datagram that `socket` received from its m_PeerAddressText and m_Port
// (null when the datagram carries nothing for the script: damaged, a duplicate, an
// acknowledgement); *payloadSize is then set to the payload's length.
const uint8_t* Rely_ProcessIncoming(vxSocket* socket, const uint8_t* datagram, int32_t size, int32_t* payloadSize);
// Records a received sequence number; false for a duplicate.
bool Rely_RecordReceived(int32_t socketId, const char* address, int32_t port, uint32_t sequence);
// Sends the first `size` bytes as one data packet and keeps it for resending; the payload bytes
// sent, the negative send result, or -4 when no more than the header went out.
int32_t Rely_SendData(int32_t socketId, const char* address, int32_t port, const void* bytes, int32_t size);
// Queues a packet buffer (taking it over) to be resent until acknowledged.
void Rely_QueueForResend(int32_t socketId, const char* address, int32_t port, int32_t buffer, uint32_t sequence);
// Sends a buffer as one raw datagram through network_send_udp_raw; size -1 is the buffer's used
// size; -1 when the buffer does not exist.
int32_t Rely_SendRaw(int32_t socketId, const char* address, int32_t port, int32_t buffer, int32_t size);
// The pump's passes: acknowledgements of records not acknowledged for more than 1 s, and the
// resend of at most one packet last sent more than 3 s ago.
void Rely_SendAcks(int64_t now);
void Rely_ResendPass(int64_t now);
// Drops the receiver records and queued packets of a socket that is being freed.
void Rely_ForgetSocket(int32_t socketId);

// For tests and the benchmark: the counter's next value, and the list sizes.
uint32_t Rely_PeekSequence();
void Rely_SetSequence(uint32_t next);
size_t Rely_PendingCount();
size_t Rely_ReceiverCount();
// Empties both lists (their buffers destroyed) and restarts the counter at 1.
void Rely_Reset();
