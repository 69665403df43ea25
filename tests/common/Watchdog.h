#pragma once
// Ends a test program that waits too long on something outside it (a window on a virtual
// display that never gets its answer): after the limit the action runs (say, stopping the X
// server) and the program ends with a message, so a test run never hangs on it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what, std::function<void()> action = {})
        : thread_([this, limit, what, action] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (wake_.wait_for(lock, limit, [this] { return done_; })) return;
              std::fprintf(stderr, "Watchdog: %s did not finish within %lld s\n", what,
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              if (action) action();
              std::_Exit(3);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

} // namespace testsupport
