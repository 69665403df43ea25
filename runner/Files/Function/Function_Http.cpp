#include "Files/Function/Function_Http.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Misc.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

int32_t g_HttpConnectTimeout = 60000;

namespace {

constexpr int32_t kEventHttp = 62;
constexpr int kPathSize = 2048;

bool SchemeAllowed(const char* url) {
    return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

// The request built-ins' common start; false (the result -1) when the URL may not be asked for.
bool StartRequestBuiltin(RValue& result, const char* name, const char* url) {
    RefuseInWallpaper(name);
    g_HttpUsed = true;
    RValue_AssignReal(&result, -1);
    return SchemeAllowed(url);
}

std::string ReceivedText(const HTTP_REQ_CONTEXT* r) {
    if (!r->m_pData) return "";
    return std::string(reinterpret_cast<const char*>(r->m_pData), static_cast<size_t>(r->m_DataSize.load()));
}

// The value as the map's entries print.
std::string PrintedText(const RValue* value) {
    char* text = RValue_PrintToNewText(value);
    std::string copy = text ? text : "";
    MemoryManager_Free(text);
    return copy;
}

void ReleasePathCopy(HTTP_REQ_CONTEXT* record) {
    MemoryManager_Free(record->m_pUser);
    record->m_pUser = nullptr;
}

} // namespace

std::string BuildHttpHeaderText(int32_t map, int32_t* bodyLength, bool* noCookies) {
    std::string text;
    DsMutexLock lock;
    CDS_Map* headers = GetDsMap(map);
    if (!headers) return text;
    headers->ForEach([&](MapEntry* entry) {
        bool stringKey = RValue_Kind(&entry->key) == VALUE_STRING;
        std::string key = PrintedText(&entry->key);
        std::string value = PrintedText(&entry->value);
        // A line break would let the text add header lines (or a body) of its own.
        if (key.find_first_of("\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
            g_DebugConsole.Output("http_request: header \"%s\" dropped, it holds a line break\n",
                                  key.substr(0, key.find_first_of("\r\n")).c_str());
            return true;
        }
        if (stringKey && strcasecmp(key.c_str(), "Content-Length") == 0) {
            int32_t limit = RValue_ToInt32(&entry->value);
            if (RValue_Kind(&entry->value) == VALUE_STRING) String_ToInt32(value.c_str(), &limit);
            *bodyLength = *bodyLength < 0 ? limit : std::min(*bodyLength, limit);
            char line[512];
            std::snprintf(line, sizeof line, "%s%s%d%s", key.c_str(), ": ", *bodyLength, "\r\n");
            text += line;
            return true;
        }
        if (stringKey && strcasecmp(key.c_str(), "Cookie") == 0) *noCookies = true;
        text += key + ": " + value + "\r\n";
        return true;
    });
    return text;
}

int32_t HttpFinish_ToText(HTTP_REQ_CONTEXT* r, void*, int32_t* outMap) {
    std::string body = ReceivedText(r);
    *outMap =
        BuildDsMap(6, "id", double(r->m_ID), nullptr, "url", 0.0, r->m_pURL ? r->m_pURL : "", "result", 0.0,
                   body.c_str(), "http_status", double(r->m_HttpStatus), nullptr, "response_headers",
                   double(r->m_HeaderMap), nullptr, "status", r->m_Complete ? 0.0 : -1.0, nullptr);
    return kEventHttp;
}

int32_t HttpFinish_ToFile(HTTP_REQ_CONTEXT* r, void* user, int32_t* outMap) {
    const char* path = static_cast<const char*>(user);
    // Only a whole response replaces the file: a cut one would pass for the real thing.
    bool written = false;
    if (r->m_Complete && path && *path) {
        if (FILE* file = FileOpenUTF8(path, "wb")) {
            size_t size = static_cast<size_t>(r->m_DataSize.load());
            written = (size == 0 || std::fwrite(r->m_pData, 1, size, file) == size);
            written = (std::fclose(file) == 0) && written;
        }
    }
    *outMap =
        BuildDsMap(6, "id", double(r->m_ID), nullptr, "url", 0.0, r->m_pURL ? r->m_pURL : "", "result", 0.0,
                   path ? path : "", "http_status", double(r->m_HttpStatus), nullptr, "response_headers",
                   double(r->m_HeaderMap), nullptr, "status", written ? 0.0 : -1.0, nullptr);
    return kEventHttp;
}

int32_t HttpFinish_ToBuffer(HTTP_REQ_CONTEXT* r, void* user, int32_t* outMap) {
    auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    int32_t size = r->m_DataSize.load();
    double position = -1;
    if (IBuffer* buffer = GetBufferByIndex(id)) {
        if (size > 0) {
            int32_t end = BufferCopyFromMemory(buffer, r->m_pData, size, 0, size, buffer->m_Position,
                                               buffer->m_Type == eBuffer_Grow, false, false);
            if (end >= 0) buffer->m_Position = end;
        }
        position = buffer->m_Position;
        buffer->ReleaseRef();
    }
    *outMap =
        BuildDsMap(8, "id", double(r->m_ID), nullptr, "url", 0.0, r->m_pURL ? r->m_pURL : "", "result",
                   position, nullptr, "http_status", double(r->m_HttpStatus), nullptr, "response_headers",
                   double(r->m_HeaderMap), nullptr, "contentLength", double(size), nullptr, "sizeDownloaded",
                   double(size), nullptr, "status", r->m_Complete ? 0.0 : -1.0, nullptr);
    return kEventHttp;
}

KW_BUILTIN(F_http_get) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* url = Arg_GetString(args, 0);
    if (!StartRequestBuiltin(result, "http_get", url)) return;
    uint32_t id = g_AsyncRequestCounter;
    HttpGet(url, HttpFinish_ToText, nullptr, nullptr, static_cast<uint32_t>(g_HttpConnectTimeout));
    RValue_AssignReal(&result, id);
}

KW_BUILTIN(F_http_post_string) {
    (void)self, (void)other;
    KW_ARGS(2);
    const char* url = Arg_GetString(args, 0);
    const char* body = Arg_GetString(args, 1);
    if (!StartRequestBuiltin(result, "http_post_string", url)) return;
    uint32_t id = g_AsyncRequestCounter;
    HttpPost(url, body, HttpFinish_ToText, nullptr, nullptr, static_cast<uint32_t>(g_HttpConnectTimeout));
    RValue_AssignReal(&result, id);
}

KW_BUILTIN(F_http_get_file) {
    (void)self, (void)other;
    KW_ARGS(2);
    const char* url = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (!StartRequestBuiltin(result, "http_get_file", url)) return;
    // A name the save area refuses leaves the path empty: the event then reports status -1.
    char path[kPathSize] = "";
    ResolveSavePath(path, sizeof path, name);
    FileCreateDirectories(path);
    uint32_t id = g_AsyncRequestCounter;
    HttpGet(url, HttpFinish_ToFile, ReleasePathCopy, String_Duplicate(path),
            static_cast<uint32_t>(g_HttpConnectTimeout));
    RValue_AssignReal(&result, id);
}

KW_BUILTIN(F_http_request) {
    (void)self, (void)other;
    KW_ARGS(4);
    const char* url = Arg_GetString(args, 0);
    const char* method = Arg_GetString(args, 1);
    RefuseInWallpaper("http_request");
    g_HttpUsed = true;
    RValue_AssignReal(&result, -1);

    const char* text = nullptr;
    IBuffer* buffer = nullptr;
    int32_t bufferId = -1;
    int32_t bodyLength = -1;
    if (RValue_Kind(&args[3]) == VALUE_STRING) {
        text = Arg_GetString(args, 3);
    } else {
        bufferId = static_cast<int32_t>(Arg_GetRefOrIndex(args, 3, REFTAG_BUFFER, false));
        buffer = GetBufferByIndex(bufferId);
        if (buffer && buffer->m_UsedSize != 0) bodyLength = buffer->m_UsedSize;
    }
    int32_t map = static_cast<int32_t>(Arg_GetRefOrIndex(args, 2, DS_TAG_MAP, true));
    bool noCookies = false;
    int32_t headerLength = bodyLength;
    std::string headers = BuildHttpHeaderText(map, &headerLength, &noCookies);
    if (!SchemeAllowed(url)) return;

    uint32_t id = g_AsyncRequestCounter;
    uint32_t timeout = static_cast<uint32_t>(g_HttpConnectTimeout);
    if (text) {
        // The whole text is sent; a Content-Length key changes only its header line.
        HttpRequest(url, method, headers.c_str(), text, HttpFinish_ToText, nullptr, nullptr, timeout, -1,
                    noCookies);
    } else if (buffer && buffer->m_UsedSize != 0) {
        HttpRequest(url, method, headers.c_str(), buffer->m_pData, HttpFinish_ToText, nullptr, nullptr,
                    timeout, headerLength, noCookies);
    } else if (buffer) {
        // The response goes into the empty buffer, which may not be deleted until then.
        ++buffer->m_RefCount;
        HttpRequest(url, method, headers.c_str(), nullptr, HttpFinish_ToBuffer, nullptr,
                    reinterpret_cast<void*>(static_cast<intptr_t>(bufferId)), timeout, -1, noCookies);
    } else {
        HttpRequest(url, method, headers.c_str(), nullptr, HttpFinish_ToText, nullptr, nullptr, timeout, -1,
                    noCookies);
    }
    RValue_AssignReal(&result, id);
}

KW_BUILTIN(F_http_get_request_crossorigin) {
    (void)self, (void)other, (void)argc, (void)args;
    RefuseInWallpaper("http_get_request_crossorigin");
    RValue_SetString(&result, "");
}

KW_BUILTIN(F_http_set_request_crossorigin) {
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    RefuseInWallpaper("http_set_request_crossorigin");
}

KW_BUILTIN(F_http_get_connect_timeout) {
    (void)self, (void)other, (void)argc, (void)args;
    RefuseInWallpaper("http_get_connect_timeout");
    RValue_AssignReal(&result, g_HttpConnectTimeout);
}

KW_BUILTIN(F_http_set_connect_timeout) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    RefuseInWallpaper("http_set_connect_timeout");
    double milliseconds = Arg_GetReal(args, 0);
    g_HttpConnectTimeout = milliseconds > 600000 ? 600000
                           : milliseconds <= 0   ? 1
                                                 : static_cast<int32_t>(milliseconds);
}
