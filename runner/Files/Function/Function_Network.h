#pragma once
// The network built-ins: sockets and servers by id, connecting, sending, resolving and the
// connection settings. Network_RegisterFunctions is the "Networking.." group.

// Always true here: the WebSocket kinds need no particular system version.
bool IsWindows8OrGreater();
void Network_RegisterFunctions();
