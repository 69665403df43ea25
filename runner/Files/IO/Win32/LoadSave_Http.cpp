#include "Files/IO/Win32/LoadSave_Http.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "host/http/Http.h"

int64_t g_HttpMaxResponseBytes = INT32_MAX;
bool g_HttpSession = false;
bool g_HttpUsed = false;

namespace {

constexpr int32_t kErrorTextBytes = 512;
constexpr int32_t kReadChunk = 32768;
// The most that an announced length reserves before any data has come; beyond it the block
// grows as the bytes arrive, so a false length costs nothing.
constexpr int64_t kFirstReserve = 16 * 1024 * 1024;
// Codes of our own beside libcurl's (which are small positive numbers).
constexpr int32_t kErrorTooLarge = -1000;
constexpr int32_t kErrorNoMemory = -1001;

struct HttpThreadEntry {
    Thread* thread;
    HTTP_REQ_CONTEXT_WIN32* record;
};
HttpThreadEntry g_HttpThreads[kHttpMaxThreads];
int32_t g_HttpThreadCount = 0; // main thread only

std::string MessageText(int32_t code) {
    if (code == kErrorTooLarge)
        return "The response is larger than " + std::to_string(g_HttpMaxResponseBytes) + " bytes";
    if (code == kErrorNoMemory) return "Not enough memory for the response";
    return host::http::ErrorText(code);
}

bool OpenSession() {
    if (g_HttpSession) return true;
    std::string error;
    g_HttpSession = host::http::OpenSession("Kilnworks HTTP", &error);
    if (!g_HttpSession) g_DebugConsole.Output("InternetOpen: %s\n", error.c_str());
    return g_HttpSession;
}

// Browser-style escaping: bytes that may not stand in a URL become %XX; '%' stays as it is.
std::string Canonicalise(const char* url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p) {
        unsigned char c = *p;
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool ParsePort(const std::string& text, int32_t* port) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    int32_t value = std::stoi(text);
    if (value < 1 || value > 65535) return false;
    *port = value;
    return true;
}

// Grows the data block to `wanted` bytes, at least `needed` (never past the limit, which the
// caller has checked `needed` against); false when memory runs out.
bool GrowDataBlock(HTTP_REQ_CONTEXT_WIN32* r, int64_t wanted, int64_t needed, int32_t* error) {
    int64_t size = std::min(std::max(wanted, needed), g_HttpMaxResponseBytes);
    void* block = MemoryManager_AllocRaw(static_cast<size_t>(size), __FILE__, __LINE__, false);
    if (!block) {
        *error = kErrorNoMemory;
        return false;
    }
    if (r->m_pData) {
        std::memcpy(block, r->m_pData, static_cast<size_t>(r->m_DataSize.load()));
        MemoryManager_Free(r->m_pData);
    }
    r->m_pData = static_cast<uint8_t*>(block);
    r->m_DataCapacity = static_cast<int32_t>(size);
    return true;
}

void StoreError(HTTP_REQ_CONTEXT_WIN32* r, const char* operation, const std::string& message) {
    if (!r->m_pErrorText)
        r->m_pErrorText = static_cast<char*>(MemoryManager_Alloc(kErrorTextBytes, __FILE__, __LINE__, true));
    std::snprintf(r->m_pErrorText, kErrorTextBytes, "%s: %s", operation, message.c_str());
}

// Connects the record's transfer to the host of its url; the flags of the request.
uint32_t Connect(HTTP_REQ_CONTEXT_WIN32* r, CrackedUrl* url) {
    CrackUrl(r->m_pURL, url);
    r->m_pRequest = new host::http::Request();
    r->m_pRequest->Connect(url->host, url->port, url->user, url->password);
    r->m_pRequest->SetConnectTimeoutMilliseconds(r->m_ConnectTimeout);
    bool secure = url->port == 443 || url->scheme == "https";
    return secure ? uint32_t(host::http::kSecure) : 0u;
}

// A request that failed before any response has no status: 0 rather than the initial 200.
int32_t FailBeforeResponse(HTTP_REQ_CONTEXT_WIN32* r, const char* operation) {
    SetRequestError(r, operation, r->m_pRequest->ErrorCode());
    r->m_HttpStatus = 0;
    return -1;
}

int32_t SendAndRead(HTTP_REQ_CONTEXT_WIN32* r, const std::string& headers, const void* body, int64_t length) {
    if (!r->m_pRequest->Send(headers, body, length)) return FailBeforeResponse(r, "HttpSendRequest");
    ReadHttpResponse(r);
    return 0;
}

HTTP_REQ_CONTEXT_WIN32* StartRecord(HTTP_REQ_CONTEXT_WIN32* r, uint32_t timeout, HttpThreadFunc thread,
                                    AsyncRequestState waiting) {
    r->m_ConnectTimeout = timeout;
    if (!StartHttpThread(r, thread)) r->m_State = waiting;
    return r;
}

// Copies the body into the data block, replacing the block when the body is longer.
void StoreBody(HTTP_REQ_CONTEXT_WIN32* r, const void* body, int32_t length) {
    if (!body || length <= 0) return;
    if (length > r->m_DataCapacity) {
        MemoryManager_Free(r->m_pData);
        r->m_pData = static_cast<uint8_t*>(
            MemoryManager_Alloc(static_cast<size_t>(length), __FILE__, __LINE__, false));
        r->m_DataCapacity = length;
    }
    std::memcpy(r->m_pData, body, static_cast<size_t>(length));
    r->m_BodyLength = length;
}

} // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* url, AsyncProcessFunc process,
                                               AsyncFinishFunc finish, void* user)
    : HTTP_REQ_CONTEXT(url, kHttpDataBlockSize, process, finish, user, false) {}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
    delete m_pRequest;
    MemoryManager_Free(m_pErrorText);
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* url, AsyncProcessFunc process,
                                             AsyncFinishFunc finish, void* user)
    : HTTP_REQ_CONTEXT_WIN32(url, process, finish, user) {}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL() {
    MemoryManager_Free(m_pMethod);
    MemoryManager_Free(m_pHeaders);
}

void HttpGet(const char* url, AsyncProcessFunc process, AsyncFinishFunc finish, void* user,
             uint32_t timeout) {
    if (!OpenSession()) return;
    StartRecord(new HTTP_REQ_CONTEXT_WIN32(url, process, finish, user), timeout, HttpGetThread,
                eAsync_WaitGet);
}

void HttpPost(const char* url, const char* body, AsyncProcessFunc process, AsyncFinishFunc finish, void* user,
              uint32_t timeout) {
    if (!OpenSession()) return;
    auto* r = new HTTP_REQ_CONTEXT_WIN32(url, process, finish, user);
    StoreBody(r, body, body ? static_cast<int32_t>(std::strlen(body)) : 0);
    StartRecord(r, timeout, HttpPostThread, eAsync_WaitPost);
}

void HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                 AsyncProcessFunc process, AsyncFinishFunc finish, void* user, uint32_t timeout,
                 int32_t bodyLength, bool noCookies) {
    if (!OpenSession()) return;
    auto* r = new HTTP_REQ_CONTEXT_FULL(url, process, finish, user);
    r->m_pMethod = String_Duplicate(method ? method : "GET");
    r->m_pHeaders = String_Duplicate(headers ? headers : "");
    r->m_NoCookies = noCookies;
    if (body && bodyLength < 0)
        bodyLength = static_cast<int32_t>(std::strlen(static_cast<const char*>(body)));
    StoreBody(r, body, bodyLength);
    StartRecord(r, timeout, HttpRequestThread, eAsync_WaitRequest);
}

int32_t HttpGetThread(void* record) {
    auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(record);
    CrackedUrl url;
    uint32_t flags = Connect(r, &url);
    if (!r->m_pRequest->Open("GET", url.path, flags | host::http::kNoAccept))
        return FailBeforeResponse(r, "HttpOpenRequest");
    r->m_State = eAsync_Opened;
    return SendAndRead(r, "", nullptr, 0);
}

int32_t HttpPostThread(void* record) {
    auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(record);
    CrackedUrl url;
    uint32_t flags = Connect(r, &url);
    if (!r->m_pRequest->Open("POST", url.path, flags)) return FailBeforeResponse(r, "HttpOpenRequest");
    r->m_State = eAsync_Opened;
    return SendAndRead(r, "Content-Type: application/x-www-form-urlencoded\r\n", r->m_pData, r->m_BodyLength);
}

int32_t HttpRequestThread(void* record) {
    auto* r = static_cast<HTTP_REQ_CONTEXT_FULL*>(record);
    CrackedUrl url;
    uint32_t flags = Connect(r, &url);
    std::string method = r->m_pMethod;
    if (r->m_NoCookies) flags |= host::http::kNoCookies;
    if (method == "GET") flags |= host::http::kNoAccept;
    if (!r->m_pRequest->Open(method, url.path, flags)) return FailBeforeResponse(r, "HttpOpenRequest");
    // Other methods keep their state until the response arrives.
    if (method == "POST")
        r->m_State = eAsync_OpenedPost;
    else if (method == "GET")
        r->m_State = eAsync_Opened;
    return SendAndRead(r, r->m_pHeaders, r->m_pData, r->m_BodyLength);
}

bool StartHttpThread(HTTP_REQ_CONTEXT_WIN32* record, HttpThreadFunc thread) {
    if (g_HttpThreadCount >= kHttpMaxThreads) return false;
    auto* t = new Thread();
    record->m_ThreadRunning = true;
    if (!t->Start(thread, record, "HttpThread", 1)) {
        g_DebugConsole.Output("%s: %s\n", "Create Http Thread",
                              std::strerror(static_cast<int>(t->lastError)));
        record->m_ThreadRunning = false;
        delete t;
        AsyncRequest_Remove(record);
        return true;
    }
    g_HttpThreads[g_HttpThreadCount++] = {t, record};
    return true;
}

void Http_ProcessThreads() {
    for (int32_t i = 0; i < g_HttpThreadCount; ++i) {
        HttpThreadEntry& entry = g_HttpThreads[i];
        if (entry.thread->running.load(std::memory_order_acquire)) continue;
        entry.thread->Join();
        delete entry.thread;
        HTTP_REQ_CONTEXT_WIN32* r = entry.record;
        r->m_ThreadRunning = false;
        if (r->m_Orphaned) {
            delete r; // the game ended while it ran: nobody waits for its event
        } else {
            if (r->m_pErrorText && g_HttpUsed) g_DebugConsole.Output("HttpError:%s\n", r->m_pErrorText);
            r->m_State = eAsync_Finished;
        }
        // The last entry takes this place and is looked at in the next frame.
        entry = g_HttpThreads[--g_HttpThreadCount];
    }
    // Every free thread takes a waiting request, the oldest first (records are linked at the
    // head, so the oldest is the last one found).
    HttpMutexLock lock;
    while (g_HttpThreadCount < kHttpMaxThreads) {
        HTTP_REQ_CONTEXT* oldest = nullptr;
        for (HTTP_REQ_CONTEXT* r = g_AsyncRequestList; r; r = r->m_pNext) {
            uint32_t state = r->m_State.load();
            if (r->m_Active && state >= eAsync_WaitPost && state <= eAsync_WaitRequest) oldest = r;
        }
        if (!oldest) break;
        uint32_t state = oldest->m_State.load();
        oldest->m_State = eAsync_Created;
        HttpThreadFunc thread = state == eAsync_WaitPost      ? HttpPostThread
                                : state == eAsync_WaitRequest ? HttpRequestThread
                                                              : HttpGetThread;
        StartHttpThread(static_cast<HTTP_REQ_CONTEXT_WIN32*>(oldest), thread);
    }
}

int32_t Http_RunningThreads() {
    return g_HttpThreadCount;
}

bool CrackUrl(const char* url, CrackedUrl* out) {
    *out = CrackedUrl{};
    std::string text = Canonicalise(url ? url : "");
    size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) {
        ReportWinINetError("InternetCrackUrl", host::http::kMalformedUrl);
        return false;
    }
    out->scheme = text.substr(0, schemeEnd);
    for (char& c : out->scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out->port = out->scheme == "https" ? 443 : out->scheme == "http" ? 80 : 0;
    size_t start = schemeEnd + 3;
    size_t end = text.find_first_of("/?#", start);
    std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest = end == std::string::npos ? "" : text.substr(end);
    rest = rest.substr(0, rest.find('#')); // the fragment is never sent
    out->path = rest.empty() || rest[0] != '/' ? "/" + rest : rest;
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        size_t colon = userInfo.find(':');
        out->user = userInfo.substr(0, colon);
        if (colon != std::string::npos) out->password = userInfo.substr(colon + 1);
    }
    std::string portText;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        // An IPv6 literal: its colons are not the port's.
        size_t close = authority.find(']');
        if (close == std::string::npos) {
            ReportWinINetError("InternetCrackUrl", host::http::kMalformedUrl);
            return false;
        }
        out->host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') {
            hasPort = true;
            portText = authority.substr(close + 2);
        }
    } else {
        size_t colon = authority.find(':');
        out->host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
    }
    if (out->host.empty() || (hasPort && !ParsePort(portText, &out->port))) {
        ReportWinINetError("InternetCrackUrl", host::http::kMalformedUrl);
        return false;
    }
    return true;
}

void ReadHttpResponse(HTTP_REQ_CONTEXT_WIN32* r) {
    host::http::Request* request = r->m_pRequest;
    r->m_HttpStatus = request->StatusCode();
    const std::string& headers = request->RawHeaders();
    ParseResponseHeaders(r, headers.data(), headers.size());
    r->m_State = eAsync_Receiving;

    int32_t error = 0;
    int64_t length = request->ContentLength();
    r->m_ContentLength = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    if (length > g_HttpMaxResponseBytes) {
        SetRequestError(r, "InternetReadFile", kErrorTooLarge);
        return;
    }
    if (length > r->m_DataCapacity && !GrowDataBlock(r, std::min(length + 1, kFirstReserve), 0, &error)) {
        SetRequestError(r, "InternetReadFile", error);
        return;
    }
    auto* chunk = static_cast<uint8_t*>(MemoryManager_Alloc(kReadChunk, __FILE__, __LINE__, false));
    for (;;) {
        int32_t read = 0;
        if (!request->Read(chunk, kReadChunk, &read)) {
            SetRequestError(r, "InternetReadFile", request->ErrorCode());
            break;
        }
        if (read == 0) {
            r->m_Complete = true;
            break;
        }
        int64_t size = r->m_DataSize.load();
        if (size + read > g_HttpMaxResponseBytes) {
            SetRequestError(r, "InternetReadFile", kErrorTooLarge);
            break;
        }
        if (r->m_DataCapacity - size < read &&
            !GrowDataBlock(r, int64_t(r->m_DataCapacity) * 3 / 2, size + read, &error)) {
            SetRequestError(r, "InternetReadFile", error);
            break;
        }
        std::memcpy(r->m_pData + size, chunk, static_cast<size_t>(read));
        r->m_DataSize = static_cast<int32_t>(size + read);
    }
    MemoryManager_Free(chunk);
}

void ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text, size_t length) {
    DsMutexLock lock;
    CDS_Map* map = GetDsMap(record->m_HeaderMap);
    if (!map) {
        g_DebugConsole.Output("Unable to find ResponseHeaders map\n");
        return;
    }
    std::string line;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        size_t separator = line.find(": ");
        if (!line.empty() && separator != std::string::npos) {
            std::string name = line.substr(0, separator);
            std::string value = line.substr(separator + 2);
            map->AddEntry(name.c_str(), 0.0, value.c_str());
        }
        line.clear();
    }
}

void ReportWinINetError(const char* operation, int32_t code) {
    g_DebugConsole.Output("%s: %s\n", operation, MessageText(code).c_str());
}

void SetRequestError(HTTP_REQ_CONTEXT_WIN32* record, const char* operation, int32_t code) {
    StoreError(record, operation, MessageText(code));
}
