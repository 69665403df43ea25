#pragma once
// The network built-ins: sockets and servers by id, connecting, sending, resolving and the
// connection settings. Network_RegisterFunctions is the "Networking.." group.

#include <cstdint>

// Always true here: the WebSocket kinds need no particular system version.
bool IsWindows8OrGreater();
void Network_RegisterFunctions();
// The UDP sends of network_send_udp (framed) and network_send_udp_raw: the script's result.
double Network_SendUDP(int32_t id, const char* host, int32_t port, int32_t bufferId, int32_t size, bool framed,
                       const char* name);
