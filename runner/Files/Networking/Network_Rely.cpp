#include "Files/Networking/Network_Rely.h"

#include "Files/Networking/vxSocket.h"

const uint8_t* Rely_ProcessIncoming(vxSocket*, const uint8_t* datagram, int32_t size, int32_t* payloadSize) {
    *payloadSize = size;
    return datagram;
}

int32_t Rely_SendData(vxSocket* socket, const char* host, int32_t port, const void* bytes, int32_t size) {
    return socket->SendPacketTo(host, port, bytes, size, true);
}

void Rely_SendAcks(int64_t) {}
void Rely_ResendPass(int64_t) {}
