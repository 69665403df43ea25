#pragma once
// Secure map files: a map's JSON text, Base64-encoded, behind an 80-character header made from
// this machine's identifier, so that a file or buffer written elsewhere (or with its header
// changed) loads as no map. The payload is encoded, not enciphered.
#include <cstddef>
#include <cstdint>

// The header: 80 lower-case hexadecimal digits and a zero, in a memory-manager block the caller
// frees. The same on every call on one machine; it differs between machine identifiers.
char* SecureMap_DeviceHeader();
// The first 80 characters of text equal this machine's header (text holds at least 80).
bool SecureMap_CheckHeader(const char* text);

// A new map from a secure text (header and Base64, length bytes followed by a zero); -1 when it
// is shorter than the header, the header is not this machine's or the payload is not Base64 of
// a JSON object.
int32_t SecureMap_LoadText(const char* text, size_t length);

// ds_map_secure_save, ds_map_secure_load, ds_map_secure_save_buffer, ds_map_secure_load_buffer.
void DS_RegisterSecureBuiltins();
