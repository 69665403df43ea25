#pragma once
// A byte stream to a host for a WebSocket client's connection thread: TCP, or TLS with the
// certificate chain and the host name (or IP address) verified. The descriptor is non-blocking;
// every wait also watches a cancel descriptor, so that a stream being given up never blocks its
// thread for long. One thread uses a stream at a time.
#include <cstddef>
#include <cstdint>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace host::websocket {

// The PEM file of the certificate authorities that TLS trusts (null or empty: the system's).
// Applies to streams opened afterwards.
void SetTrustFile(const char* path);

class Stream {
  public:
    Stream() = default;
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Connects to the first address of the host that answers, then with `secure` runs the TLS
    // handshake. False with a reason and a code (errno, or OpenSSL's verification result) when
    // it fails or cancelFd becomes readable first.
    bool Open(const std::string& host, uint16_t port, bool secure, int cancelFd, std::string* why, uint32_t* code);
    // Up to n bytes: the count, 0 when the peer closed, kWouldBlock when nothing is there now,
    // kFailed on an error.
    static constexpr int kWouldBlock = -2;
    static constexpr int kFailed = -1;
    int Read(void* bytes, int n);
    // All n bytes, waiting while the peer is slow; false on an error or when cancelFd becomes
    // readable.
    bool WriteAll(const void* bytes, size_t n, int cancelFd);
    // Bytes already decrypted and waiting (a readiness wait on the descriptor does not see them).
    bool HasBufferedInput() const;
    int Descriptor() const { return m_Fd; }
    void Close();

  private:
    // Waits until the descriptor is ready for the direction OpenSSL (or the caller) asked for;
    // false when cancelled or failed.
    bool Wait(bool forWrite, int cancelFd);

    int m_Fd = -1;
    ssl_ctx_st* m_Context = nullptr;
    ssl_st* m_Ssl = nullptr;
};

} // namespace host::websocket
