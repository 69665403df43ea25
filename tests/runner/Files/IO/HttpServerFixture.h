#pragma once
// The HTTP tests' own server (http_test_server.py) in a child process on a free loopback port,
// over HTTPS with a certificate made by openssl for the test run, and a pump that runs the
// asynchronous step until what a test waits for has happened.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Run/Run_Dispatch.h"

namespace http_test {

// Runs a program to its end; its exit status (-1 when it could not run).
inline int RunProgram(std::vector<std::string> args) {
    // Everything is made before the fork: the child of a threaded process may only exec.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(null);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TestServer {
  public:
    // Plain HTTP, or HTTPS with the certificate and key files given.
    bool Start(const std::string& cert = "", const std::string& key = "") {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return false;
        std::vector<std::string> args = {"python3", KW_HTTP_SERVER_SCRIPT};
        if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // dup2 clears close-on-exec on the copies only.
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_stdin = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        char line[64] = {};
        bool ok = out && std::fgets(line, sizeof line, out) && std::sscanf(line, "PORT %d", &port) == 1;
        if (out) std::fclose(out);
        return ok;
    }
    // Closing its input ends the server; then it is reaped.
    void Stop() {
        if (m_stdin >= 0) close(m_stdin);
        m_stdin = -1;
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
    }

    int port = 0;

  private:
    pid_t m_pid = -1;
    int m_stdin = -1;
};

// A self-signed certificate for localhost and 127.0.0.1 in `folder`; false when openssl fails.
inline bool MakeCertificate(const std::filesystem::path& folder, std::string* cert, std::string* key) {
    std::filesystem::create_directories(folder);
    *cert = (folder / "cert.pem").string();
    *key = (folder / "key.pem").string();
    return RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", *key, "-out",
                       *cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                       "subjectAltName=DNS:localhost,IP:127.0.0.1"}) == 0;
}

// Runs the asynchronous step (thread bookkeeping included) until `done` holds; false when it
// has not after a generous wait (a hung request fails the test rather than the run).
template <typename Done> bool PumpUntil(Done done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        HandleAsyncRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace http_test
