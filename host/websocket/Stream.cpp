#include "host/websocket/Stream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host::websocket {

namespace {

std::mutex g_TrustLock;
std::string g_TrustFile;

// Ready for reading (or writing), or false when the cancel descriptor became readable first
// or the wait failed.
bool WaitFor(int fd, bool forWrite, int cancelFd) {
    pollfd fds[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {cancelFd, POLLIN, 0}};
    for (;;) {
        const int n = poll(fds, cancelFd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (cancelFd >= 0 && fds[1].revents) return false;
        if (fds[0].revents) return true;
    }
}

std::string OpenSslReason() {
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0) return "TLS failure";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

bool IsAddressLiteral(const std::string& host) {
    uint8_t bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

} // namespace

void SetTrustFile(const char* path) {
    std::lock_guard<std::mutex> lock(g_TrustLock);
    g_TrustFile = path ? path : "";
}

Stream::~Stream() { Close(); }

void Stream::Close() {
    if (m_Ssl) SSL_free(m_Ssl);
    if (m_Context) SSL_CTX_free(m_Context);
    if (m_Fd >= 0) close(m_Fd);
    m_Ssl = nullptr;
    m_Context = nullptr;
    m_Fd = -1;
}

bool Stream::Wait(bool forWrite, int cancelFd) { return WaitFor(m_Fd, forWrite, cancelFd); }

bool Stream::Open(const std::string& host, uint16_t port, bool secure, int cancelFd, std::string* why,
                  uint32_t* code) {
    Close();
    *code = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); r != 0) {
        *why = std::string("cannot resolve ") + host + ": " + gai_strerror(r);
        *code = static_cast<uint32_t>(r < 0 ? -r : r);
        return false;
    }
    *why = "cannot connect to " + host;
    for (addrinfo* a = list; a && m_Fd < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int error = 0;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                socklen_t size = sizeof error;
                error = WaitFor(fd, true, cancelFd) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0
                            ? error
                            : ECANCELED;
            }
        }
        if (error == 0) {
            m_Fd = fd;
        } else {
            *code = static_cast<uint32_t>(error);
            close(fd);
            if (error == ECANCELED) break;
        }
    }
    freeaddrinfo(list);
    if (m_Fd < 0) return false;
    int one = 1;
    setsockopt(m_Fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
    if (!secure) return true;

    m_Context = SSL_CTX_new(TLS_client_method());
    if (!m_Context) {
        *why = OpenSslReason();
        Close();
        return false;
    }
    SSL_CTX_set_min_proto_version(m_Context, TLS1_2_VERSION);
    SSL_CTX_set_verify(m_Context, SSL_VERIFY_PEER, nullptr);
    {
        std::lock_guard<std::mutex> lock(g_TrustLock);
        const bool loaded = g_TrustFile.empty() ? SSL_CTX_set_default_verify_paths(m_Context) == 1
                                                : SSL_CTX_load_verify_locations(m_Context, g_TrustFile.c_str(), nullptr) == 1;
        if (!loaded) {
            *why = "cannot load the trusted certificates: " + OpenSslReason();
            Close();
            return false;
        }
    }
    m_Ssl = SSL_new(m_Context);
    if (!m_Ssl || SSL_set_fd(m_Ssl, m_Fd) != 1) {
        *why = OpenSslReason();
        Close();
        return false;
    }
    // The certificate must name the host we asked for: its DNS name, or its IP address for a
    // literal.
    X509_VERIFY_PARAM* param = SSL_get0_param(m_Ssl);
    if (IsAddressLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        SSL_set_tlsext_host_name(m_Ssl, host.c_str());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    }
    for (;;) {
        const int r = SSL_connect(m_Ssl);
        if (r == 1) break;
        const int error = SSL_get_error(m_Ssl, r);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) &&
            Wait(error == SSL_ERROR_WANT_WRITE, cancelFd))
            continue;
        const long verify = SSL_get_verify_result(m_Ssl);
        if (verify != X509_V_OK) {
            *why = std::string("certificate not trusted: ") + X509_verify_cert_error_string(verify);
            *code = static_cast<uint32_t>(verify);
        } else {
            *why = "TLS handshake failed: " + OpenSslReason();
        }
        Close();
        return false;
    }
    return true;
}

int Stream::Read(void* bytes, int n) {
    if (m_Fd < 0) return kFailed;
    if (!m_Ssl) {
        for (;;) {
            const ssize_t r = recv(m_Fd, bytes, static_cast<size_t>(n), 0);
            if (r >= 0) return static_cast<int>(r);
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
        }
    }
    const int r = SSL_read(m_Ssl, bytes, n);
    if (r > 0) return r;
    switch (SSL_get_error(m_Ssl, r)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        return kWouldBlock;
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    default:
        ERR_clear_error();
        return kFailed;
    }
}

bool Stream::WriteAll(const void* bytes, size_t n, int cancelFd) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (n > 0 && m_Fd >= 0) {
        if (!m_Ssl) {
            const ssize_t r = send(m_Fd, p, n, MSG_NOSIGNAL);
            if (r > 0) {
                p += r;
                n -= static_cast<size_t>(r);
            } else if (r < 0 && errno == EINTR) {
                continue;
            } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!Wait(true, cancelFd)) return false;
            } else {
                return false;
            }
            continue;
        }
        const int chunk = n > 1 << 30 ? 1 << 30 : static_cast<int>(n);
        const int r = SSL_write(m_Ssl, p, chunk);
        if (r > 0) {
            p += r;
            n -= static_cast<size_t>(r);
            continue;
        }
        const int error = SSL_get_error(m_Ssl, r);
        if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) ||
            !Wait(error == SSL_ERROR_WANT_WRITE, cancelFd)) {
            ERR_clear_error();
            return false;
        }
    }
    return n == 0;
}

bool Stream::HasBufferedInput() const { return m_Ssl && SSL_pending(m_Ssl) > 0; }

} // namespace host::websocket
