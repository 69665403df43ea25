#pragma once
// Reliable UDP as the sockets use it. Not built yet: these stand-ins pass datagrams through
// unchanged, send reliable data as a plain framed datagram and keep no acknowledgement state.
#include <cstdint>

class vxSocket;

// The payload inside an incoming datagram (null when the datagram carries none for the script).
const uint8_t* Rely_ProcessIncoming(vxSocket* socket, const uint8_t* datagram, int32_t size, int32_t* payloadSize);
// Sends one reliable data packet; the bytes that went out (header included), or the send's
// negative result.
int32_t Rely_SendData(vxSocket* socket, const char* host, int32_t port, const void* bytes, int32_t size);
// The pump's two passes.
void Rely_SendAcks(int64_t now);
void Rely_ResendPass(int64_t now);
