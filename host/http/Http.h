#pragma once
// HTTP and HTTPS transfers on libcurl, shaped as a pull client: a request is prepared, sent
// (which returns once the final response's headers are in, after redirects), then its body is
// read in chunks by the caller's thread. One easy handle per request, used by one thread.
//
// Only http and https are spoken, for the first request and for redirects (at most
// kMaxRedirects). Certificates and host names are always verified. Proxies come from the usual
// environment variables; loopback hosts never go through one. Cookies live in one in-memory
// store shared by every request that does not opt out; nothing is written to disk.
#include <cstdint>
#include <string>

namespace host::http {

constexpr int kMaxRedirects = 10;
// The error code of a URL that cannot be taken apart (libcurl's own code for it).
constexpr int32_t kMalformedUrl = 3;

// Process-wide set-up with the user agent every request sends; false (with the reason in
// *error) when libcurl cannot start. Later calls return the first answer.
bool OpenSession(const char* userAgent, std::string* error);

// A certificate file (PEM) that request verification trusts besides the system's own
// authorities. For tests with a local server; empty: none. Requests made later use it.
void SetExtraTrustedCertificates(const std::string& pemFile);
// A transfer that moves no byte for this many seconds fails (a peer that stops sending).
void SetStallTimeoutSeconds(int32_t seconds);

enum Flags : uint32_t {
    kSecure = 1,    // https
    kNoCookies = 2, // neither sends nor keeps cookies of the shared store
    kNoAccept = 4,  // sends no Accept header
};

class Request {
  public:
    Request();
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // The server and the request line. Nothing goes on the wire yet. Open refuses a method
    // that is not an HTTP token (it would change the request line), with ErrorCode().
    void Connect(const std::string& host, int32_t port, const std::string& user, const std::string& password);
    bool Open(const std::string& method, const std::string& pathAndQuery, uint32_t flags);
    void SetConnectTimeoutMilliseconds(uint32_t milliseconds);

    // Sends the request with the header lines (CR LF separated, may be empty) and body, and
    // waits until the final response's headers have arrived. False, with ErrorCode(), when
    // no response came.
    bool Send(const std::string& headerText, const void* body, int64_t bodyLength);
    // The final response's status code, its raw header block (status line and header lines,
    // each ending in CR LF) and its announced length (-1 when unknown).
    int32_t StatusCode() const;
    const std::string& RawHeaders() const;
    int64_t ContentLength() const;
    // Up to `size` body bytes; *read 0 at the end of the body. False, with ErrorCode(), when
    // the transfer failed (the body is then incomplete).
    bool Read(void* buffer, int32_t size, int32_t* read);

    int32_t ErrorCode() const { return m_Error; }

    // libcurl's state and callbacks; public only for the callbacks.
    struct Impl;

  private:
    Impl* m_Impl;
    int32_t m_Error = 0;
};

// The message text of an error code of this layer (libcurl's text for its codes).
std::string ErrorText(int32_t code);

} // namespace host::http
