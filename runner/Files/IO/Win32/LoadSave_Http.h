#pragma once
// HTTP requests: each one runs on a request thread of its own (at most kHttpMaxThreads at a
// time; the others wait in the request list), keeps its result in its record, and ends as an
// asynchronous event raised by the asynchronous step through the record's process callback.
//
// A request thread writes only its own record (state, status, data block, sizes, complete flag,
// error text) and, under "DsMutex", its header map. The main thread reads state and sizes while
// the thread runs and everything else once the thread bookkeeping has seen it end.
#include <cstdint>
#include <string>

#include "Files/IO/LoadSaveFOpen_Async.h"

namespace host::http {
class Request;
}

constexpr int32_t kHttpMaxThreads = 8;
constexpr int32_t kHttpDataBlockSize = 0x20000;
// A response body may be at most this long (tests lower it); a longer one fails the request.
extern int64_t g_HttpMaxResponseBytes;
// The shared libcurl set-up ("Kilnworks HTTP") is open.
extern bool g_HttpSession;
// Set by the first request built-in: from then on failed requests print "HttpError:".
extern bool g_HttpUsed;

struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT_WIN32(const char* url, AsyncProcessFunc process, AsyncFinishFunc finish, void* user);
    ~HTTP_REQ_CONTEXT_WIN32() override;

    // One libcurl transfer stands for both the connection and the request handle.
    host::http::Request* m_pRequest = nullptr;
    int32_t m_BodyLength = 0;
    char* m_pErrorText = nullptr;  // 512 bytes, made at the first error
    uint32_t m_ConnectTimeout = 0; // milliseconds
};

struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
    HTTP_REQ_CONTEXT_FULL(const char* url, AsyncProcessFunc process, AsyncFinishFunc finish, void* user);
    ~HTTP_REQ_CONTEXT_FULL() override;

    char* m_pMethod = nullptr;
    char* m_pHeaders = nullptr;
    bool m_NoCookies = false;
};

// Start a request (callers read g_AsyncRequestCounter first: that is the request's id). Nothing
// is made when the session cannot open.
void HttpGet(const char* url, AsyncProcessFunc process, AsyncFinishFunc finish, void* user, uint32_t timeout);
void HttpPost(const char* url, const char* body, AsyncProcessFunc process, AsyncFinishFunc finish, void* user,
              uint32_t timeout);
// A negative body length takes the body as text.
void HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                 AsyncProcessFunc process, AsyncFinishFunc finish, void* user, uint32_t timeout,
                 int32_t bodyLength, bool noCookies);

using HttpThreadFunc = int32_t (*)(void* record);
int32_t HttpGetThread(void* record);
int32_t HttpPostThread(void* record);
int32_t HttpRequestThread(void* record);
// False when all request threads are busy. Otherwise starts the thread; when it cannot be made,
// reports "Create Http Thread" and removes the record (no event). True in both cases.
bool StartHttpThread(HTTP_REQ_CONTEXT_WIN32* record, HttpThreadFunc thread);
// Per frame, before the asynchronous step takes its lock: records whose thread ended become
// finished (their error printed), and waiting requests start, oldest first, while threads are
// free.
void Http_ProcessThreads();
int32_t Http_RunningThreads();

struct CrackedUrl {
    std::string scheme, host, user, password, path; // path with the query
    int32_t port = 0;
};
// Escapes what a URL may not hold as it stands, then splits it. A failure is reported under the
// name of the step that failed and leaves the missing parts empty.
bool CrackUrl(const char* url, CrackedUrl* out);
// The status, headers and body of the response of a sent request (request thread).
void ReadHttpResponse(HTTP_REQ_CONTEXT_WIN32* record);
// Adds "name: value" lines of a raw CR/LF header block to the record's header map (a name
// already present keeps its first value), under "DsMutex".
void ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text, size_t length);
// "%s: %s\n" (operation, message of the code) on the error console.
void ReportWinINetError(const char* operation, int32_t code);
// The record's error text in the same form, at most 512 bytes.
void SetRequestError(HTTP_REQ_CONTEXT_WIN32* record, const char* operation, int32_t code);
