#pragma once
// Ends a test program that waits too long on something outside it (a window on a virtual
// display that never gets its answer): after the limit it says so, runs the action (say,
// stopping the X server) for at most a few seconds, ends the program's own child processes and
// ends the program, so a test run never hangs on it. A child left running (a message box's
// forked process, the X server) would keep the program's output open after it ended, and the
// test runner would wait on it until its own time limit.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

class Watchdog {
public:
    // How long the action may take before the program ends without it.
    static constexpr std::chrono::seconds kActionLimit{10};

    Watchdog(std::chrono::seconds limit, const char* what, std::function<void()> action = {})
        : thread_([this, limit, what, action] {
              {
                  std::unique_lock<std::mutex> lock(mutex_);
                  armed_ = true;
                  wake_.notify_all();
                  if (wake_.wait_for(lock, limit, [this] { return done_; })) return;
              }
              std::fprintf(stderr, "Watchdog: %s did not finish within %lld s\n", what,
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              if (action && !RunLimited(action)) {
                  std::fprintf(stderr, "Watchdog: its action did not finish within %lld s either\n",
                               static_cast<long long>(kActionLimit.count()));
                  std::fflush(stderr);
              }
              EndChildren();
              std::_Exit(3);
          }) {
        // Started in full before the test goes on: a thread starting uses the allocator, which
        // a child forked by the test (a message box) must not find taken.
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return armed_; });
    }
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
    // Runs the action on a thread of its own and waits for it up to the limit; a blocked
    // action is left behind, as the program ends next.
    static bool RunLimited(const std::function<void()>& action) {
        struct Shared {
            std::mutex mutex;
            std::condition_variable finished;
            bool done = false;
        };
        auto shared = std::make_shared<Shared>();
        try {
            std::thread([shared, action] {
                action();
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->done = true;
                shared->finished.notify_all();
            }).detach();
        } catch (...) {
            return false;
        }
        std::unique_lock<std::mutex> lock(shared->mutex);
        return shared->finished.wait_for(lock, kActionLimit, [&] { return shared->done; });
    }

public:
    // The state letter and parent of a process, from /proc; false when it is gone.
    static bool ReadProcessStat(long pid, char* state, long* parent) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* file = std::fopen(path, "r");
        if (!file) return false;
        char stat[512];
        const size_t length = std::fread(stat, 1, sizeof stat - 1, file);
        std::fclose(file);
        stat[length] = '\0';
        // "pid (name) state parent ...": the name may hold anything, so read after its end.
        const char* name = std::strrchr(stat, ')');
        return name && std::sscanf(name + 1, " %c %ld", state, parent) == 2;
    }

private:
    // Kills every process whose parent is this one.
    static void EndChildren() {
        const long self = long(getpid());
        DIR* proc = opendir("/proc");
        if (!proc) return;
        while (const dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            char state = 0;
            long parent = 0;
            if (ReadProcessStat(pid, &state, &parent) && parent == self)
                kill(pid_t(pid), SIGKILL);
        }
        closedir(proc);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false, done_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

} // namespace testsupport
