#include "host/http/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace host::http {

static_assert(kMalformedUrl == CURLE_URL_MALFORMAT);

namespace {

// Body bytes held between the caller's reads before the transfer pauses.
constexpr size_t kPendingLimit = 256 * 1024;
// A header block beyond this fails the transfer rather than growing without bound.
constexpr size_t kRawHeaderLimit = 4 * 1024 * 1024;

struct Session {
    bool open = false;
    std::string error;
    std::string userAgent;
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};
Session g_Session;
std::once_flag g_SessionOnce;

std::mutex g_SettingsMutex;
std::string g_ExtraCertificates; // PEM text: the default bundle, then the extra file
std::atomic<int32_t> g_StallSeconds{30};

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    g_Session.locks[data].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void*) {
    g_Session.locks[data].unlock();
}

bool IsTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool StartsWithNoCase(const char* text, size_t length, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (length < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Loopback hosts never go through a proxy; the environment's own exceptions are kept.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.0/8,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

struct Request::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    std::string host, user, password, method, path;
    int32_t port = 0;
    uint32_t flags = 0;
    long connectTimeoutMs = 0;

    std::string rawHeaders;
    bool sawLocation = false;
    bool headersDone = false;
    std::string pending;
    size_t pendingPos = 0;
    bool paused = false;
    bool added = false;
    bool done = false;
    CURLcode result = CURLE_OK;

    size_t Available() const { return pending.size() - pendingPos; }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* d = static_cast<Impl*>(user);
        size_t length = size * count;
        // Each response of a redirect chain (and any interim 1xx) starts a new block.
        if (StartsWithNoCase(data, length, "http/")) {
            d->rawHeaders.clear();
            d->sawLocation = false;
        }
        if (d->rawHeaders.size() + length > kRawHeaderLimit) return 0;
        d->rawHeaders.append(data, length);
        if (StartsWithNoCase(data, length, "location:")) d->sawLocation = true;
        bool blank = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
        if (blank) {
            long code = 0;
            curl_easy_getinfo(d->easy, CURLINFO_RESPONSE_CODE, &code);
            // A redirect that will be followed is not the final response.
            if (code >= 200 && !(code >= 300 && code < 400 && d->sawLocation)) d->headersDone = true;
        }
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* d = static_cast<Impl*>(user);
        d->headersDone = true;
        if (d->Available() >= kPendingLimit) {
            d->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        d->pending.append(data, size * count);
        return size * count;
    }

    // Runs the transfer until `ready` holds or it has ended.
    template <typename Ready> void Drive(Ready ready) {
        while (!ready() && !done) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                done = true;
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE) {
                    done = true;
                    result = message->data.result;
                }
            if (ready() || done) break;
            curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        }
    }
};

bool OpenSession(const char* userAgent, std::string* error) {
    std::call_once(g_SessionOnce, [userAgent] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            g_Session.error = "libcurl could not be initialised";
            return;
        }
        g_Session.share = curl_share_init();
        if (!g_Session.share) {
            g_Session.error = "libcurl could not make its shared store";
            return;
        }
        curl_share_setopt(g_Session.share, CURLSHOPT_LOCKFUNC, LockShare);
        curl_share_setopt(g_Session.share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
        curl_share_setopt(g_Session.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(g_Session.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(g_Session.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        g_Session.userAgent = userAgent ? userAgent : "";
        g_Session.open = true;
    });
    if (!g_Session.open && error) *error = g_Session.error;
    return g_Session.open;
}

void SetExtraTrustedCertificates(const std::string& pemFile) {
    std::string bundle;
    if (!pemFile.empty()) {
        // libcurl takes one set of authorities: the system's bundle, then the extra ones.
        CURL* probe = curl_easy_init();
        char* defaultFile = nullptr;
        if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &defaultFile) == CURLE_OK && defaultFile)
            bundle = ReadFileText(defaultFile);
        if (probe) curl_easy_cleanup(probe);
        if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
        bundle += ReadFileText(pemFile);
    }
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    g_ExtraCertificates = std::move(bundle);
}

void SetStallTimeoutSeconds(int32_t seconds) {
    g_StallSeconds = std::max(seconds, 1);
}

Request::Request() : m_Impl(new Impl) {}

Request::~Request() {
    if (m_Impl->added) curl_multi_remove_handle(m_Impl->multi, m_Impl->easy);
    if (m_Impl->easy) curl_easy_cleanup(m_Impl->easy);
    if (m_Impl->multi) curl_multi_cleanup(m_Impl->multi);
    curl_slist_free_all(m_Impl->headers);
    delete m_Impl;
}

void Request::Connect(const std::string& host, int32_t port, const std::string& user,
                      const std::string& password) {
    m_Impl->host = host;
    m_Impl->port = port;
    m_Impl->user = user;
    m_Impl->password = password;
}

bool Request::Open(const std::string& method, const std::string& pathAndQuery, uint32_t flags) {
    if (method.empty() || !std::all_of(method.begin(), method.end(), [](char c) { return IsTokenChar(c); })) {
        m_Error = CURLE_BAD_FUNCTION_ARGUMENT;
        return false;
    }
    m_Impl->method = method;
    m_Impl->path = pathAndQuery.empty() || pathAndQuery[0] != '/' ? "/" + pathAndQuery : pathAndQuery;
    m_Impl->flags = flags;
    return true;
}

void Request::SetConnectTimeoutMilliseconds(uint32_t milliseconds) {
    m_Impl->connectTimeoutMs = long(milliseconds);
}

bool Request::Send(const std::string& headerText, const void* body, int64_t bodyLength) {
    Impl* d = m_Impl;
    d->easy = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->easy || !d->multi || !g_Session.open) {
        m_Error = CURLE_FAILED_INIT;
        return false;
    }
    CURL* e = d->easy;
    bool ipv6 = d->host.find(':') != std::string::npos;
    std::string url = std::string((d->flags & kSecure) ? "https" : "http") + "://" + (ipv6 ? "[" : "") +
                      d->host + (ipv6 ? "]" : "") + ":" + std::to_string(d->port) + d->path;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    curl_easy_setopt(e, CURLOPT_USERAGENT, g_Session.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        std::lock_guard<std::mutex> lock(g_SettingsMutex);
        if (!g_ExtraCertificates.empty()) {
            curl_blob blob{g_ExtraCertificates.data(), g_ExtraCertificates.size(), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
    std::string noProxy = NoProxyList();
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (d->connectTimeoutMs > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, d->connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(g_StallSeconds.load()));
    if (!d->user.empty()) curl_easy_setopt(e, CURLOPT_USERNAME, d->user.c_str());
    if (!d->password.empty()) curl_easy_setopt(e, CURLOPT_PASSWORD, d->password.c_str());
    if (!(d->flags & kNoCookies)) {
        curl_easy_setopt(e, CURLOPT_SHARE, g_Session.share);
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, ""); // the in-memory store, never a file
    }

    bool hasContentType = false;
    std::istringstream lines(headerText);
    for (std::string line; std::getline(lines, line, '\n');) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (StartsWithNoCase(line.c_str(), line.size(), "content-type:")) hasContentType = true;
        d->headers = curl_slist_append(d->headers, line.c_str());
    }
    // No 100-continue round trip; no type the caller did not ask for; Accept only when wanted.
    d->headers = curl_slist_append(d->headers, "Expect:");
    if (!hasContentType) d->headers = curl_slist_append(d->headers, "Content-Type:");
    if (d->flags & kNoAccept) d->headers = curl_slist_append(d->headers, "Accept:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, d->headers);

    bool hasBody = body && bodyLength > 0;
    if (d->method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (d->method == "GET" && !hasBody) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (d->method == "POST" || hasBody) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(hasBody ? bodyLength : 0));
        // A copy: the caller's block may move while the response arrives.
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, hasBody ? body : "");
        if (d->method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, d->method.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, d->method.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, d);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, d);

    if (curl_multi_add_handle(d->multi, e) != CURLM_OK) {
        m_Error = CURLE_FAILED_INIT;
        return false;
    }
    d->added = true;
    d->Drive([d] { return d->headersDone; });
    if (d->done && !d->headersDone) {
        m_Error = d->result != CURLE_OK ? d->result : CURLE_GOT_NOTHING;
        return false;
    }
    return true;
}

int32_t Request::StatusCode() const {
    long code = 0;
    if (m_Impl->easy) curl_easy_getinfo(m_Impl->easy, CURLINFO_RESPONSE_CODE, &code);
    return int32_t(code);
}

const std::string& Request::RawHeaders() const {
    return m_Impl->rawHeaders;
}

int64_t Request::ContentLength() const {
    curl_off_t length = -1;
    if (m_Impl->easy) curl_easy_getinfo(m_Impl->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length < 0 ? -1 : int64_t(length);
}

bool Request::Read(void* buffer, int32_t size, int32_t* read) {
    Impl* d = m_Impl;
    *read = 0;
    if (d->Available() == 0) {
        d->pending.clear();
        d->pendingPos = 0;
        if (d->paused) {
            d->paused = false;
            curl_easy_pause(d->easy, CURLPAUSE_CONT);
        }
        d->Drive([d] { return d->Available() > 0; });
    }
    size_t count = std::min(d->Available(), size_t(std::max(size, 0)));
    if (count > 0) {
        std::memcpy(buffer, d->pending.data() + d->pendingPos, count);
        d->pendingPos += count;
        *read = int32_t(count);
        return true;
    }
    if (d->done && d->result != CURLE_OK) {
        m_Error = d->result;
        return false;
    }
    return true;
}

std::string ErrorText(int32_t code) {
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

} // namespace host::http
