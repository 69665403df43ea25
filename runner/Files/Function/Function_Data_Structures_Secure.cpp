#include "Files/Function/Function_Data_Structures_Secure.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Function/Function_Json.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Support_SHA1.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_System.h"
#include "Win32/Win32_Utilities.h"

namespace {

constexpr int32_t kHeaderLength = 80;

// The 40-digit form of a text's SHA-1, the text's terminating zero hashed with it.
std::string DigestHex(const std::string& text) {
    SHA1Context sha;
    sha.Update(text.c_str(), static_cast<uint32_t>(text.size() + 1));
    sha.Final();
    char hex[41];
    for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", sha.m_Hash[i]);
    return std::string(hex, 40);
}

// Header, then the Base64 text of the map's JSON text with its zero; empty for no map.
std::string SecureText(int32_t map) {
    char* json = nullptr;
    DsMapToJsonText(map, &json);
    std::string text = json ? json : "{ }";
    MemoryManager_Free(json);
    std::vector<char> base64((4 * (text.size() + 1) + 4) / 3 + 4);
    Base64_Encode(reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<int64_t>(text.size() + 1), base64.data(),
                  static_cast<int64_t>(base64.size()));
    char* header = SecureMap_DeviceHeader();
    std::string out = std::string(header) + base64.data();
    MemoryManager_Free(header);
    return out;
}

void SetMapHandle(RValue& result, int32_t index) { DsSetHandle(result, DS_TAG_MAP, index); }

DS_BUILTIN(ds_map_secure_save) {
    RValue_AssignReal(&result, 0);
    int32_t map = -1;
    if (!DsArg(g_DsMaps, DS_TAG_MAP, args, 0, &map)) return;
    std::string text = SecureText(map);
    // Whether the file was written is not reported, as the built-in promises 0 either way.
    WriteSaveFile(Arg_GetString(args, 1), text.data(), text.size());
}

DS_BUILTIN(ds_map_secure_save_buffer) {
    RValue_AssignReal(&result, 0);
    int32_t map = -1;
    if (!DsArg(g_DsMaps, DS_TAG_MAP, args, 0, &map)) return;
    std::string text = SecureText(map);
    RValue value = {};
    RValue_InitString(&value, text.c_str());
    RValue_AssignReal(&result, Fast_buffer_write(Arg_GetInt32(args, 1), eBuffer_Text, &value));
    RValue_Release(&value);
}

DS_BUILTIN(ds_map_secure_load) {
    SetMapHandle(result, -1);
    uint32_t length = 0;
    // The whole save-area file with a zero after it; a missing or refused name reads as none.
    uint8_t* bytes = ReadSaveFile(Arg_GetString(args, 0), &length);
    // A file too short for the header is refused before its length is used any further.
    if (bytes && length >= static_cast<uint32_t>(kHeaderLength)) {
        SetMapHandle(result, SecureMap_LoadText(reinterpret_cast<const char*>(bytes), length));
    }
    MemoryManager_Free(bytes);
}

DS_BUILTIN(ds_map_secure_load_buffer) {
    SetMapHandle(result, -1);
    IBuffer* buffer = GetBufferByIndex(
        static_cast<int32_t>(Arg_GetRefOrIndex(args, 0, REFTAG_BUFFER, false)));
    if (!buffer) return;
    // What lies after the position must hold the header, or nothing is read.
    const int32_t available = buffer->m_Size - buffer->m_Position;
    if (available < kHeaderLength) return;
    std::vector<char> bytes(static_cast<size_t>(available) + 1, '\0');
    int32_t read = buffer->ReadData(bytes.data(), 1, available);
    if (read < kHeaderLength) return;
    SetMapHandle(result, SecureMap_LoadText(bytes.data(), static_cast<size_t>(read)));
}

} // namespace

char* SecureMap_DeviceHeader() {
    char* guid = GetMachineGuid();
    std::string id = guid ? guid : "";
    MemoryManager_Free(guid);
    // Our recipe: a position and a number from the identifier's bytes; the number's decimal
    // text goes into the identifier at that position.
    uint32_t sum = 0;
    for (unsigned char c : id) sum = sum * 31u + c;
    const size_t at = id.empty() ? 0 : sum % (id.size() + 1);
    const std::string number = std::to_string((sum ^ 0x9E3779B9u) % 1000003u);
    std::string extended = id;
    extended.insert(at, number);
    const std::string a = DigestHex(extended), b = DigestHex(number);
    std::string header;
    for (size_t group = 0; group < 5; ++group) header += a.substr(8 * group, 8) + b.substr(8 * group, 8);
    return MemoryManager_Strdup(header.c_str());
}

bool SecureMap_CheckHeader(const char* text) {
    if (!text) return false;
    char* header = SecureMap_DeviceHeader();
    bool same = true;
    for (int32_t step = 0; step < kHeaderLength; step += 16) same = same && std::memcmp(text + step, header + step, 16) == 0;
    MemoryManager_Free(header);
    return same;
}

int32_t SecureMap_LoadText(const char* text, size_t length) {
    if (length < static_cast<size_t>(kHeaderLength) || !SecureMap_CheckHeader(text)) return -1;
    const size_t rest = length - kHeaderLength;
    std::vector<uint8_t> decoded(rest * 3 / 4 + 4);
    Base64_Decode(text + kHeaderLength, static_cast<int64_t>(decoded.size()), decoded.data(), true);
    return DsMapFromJsonText(reinterpret_cast<const char*>(decoded.data()), -1);
}

void DS_RegisterSecureBuiltins() {
    Function_Add("ds_map_secure_save", F_ds_map_secure_save, 2, false);
    Function_Add("ds_map_secure_load", F_ds_map_secure_load, 1, false);
    Function_Add("ds_map_secure_save_buffer", F_ds_map_secure_save_buffer, 2, false);
    Function_Add("ds_map_secure_load_buffer", F_ds_map_secure_load_buffer, 1, false);
}
