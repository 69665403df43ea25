// The watchdog ends a program stuck past its limit with its message and status 3 even when its
// action blocks, and takes the program's children with it: one that ignores SIGTERM, as the
// forked child that shows an SDL message box does, would otherwise keep the output open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/Watchdog.h"

namespace {

// The child's state letter, or 0 once it is gone.
char ProcessState(pid_t pid) {
    char state = 0;
    long parent = 0;
    return testsupport::Watchdog::ReadProcessStat(long(pid), &state, &parent) ? state : 0;
}

TEST(WatchdogTest, EndsTheProgramAndItsChildrenThoughTheActionBlocks) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the pipe must reach the forked program
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EXIT(
        {
            const pid_t child = fork();
            if (child == 0) {
                // Nothing of the test's own: a child left behind fails the check below, not the run.
                for (int fd = 3; fd < 1024; ++fd) close(fd);
                signal(SIGTERM, SIG_IGN);
                for (;;) pause();
            }
            if (write(fds[1], &child, sizeof child) != sizeof child) _exit(1);
            testsupport::Watchdog watchdog(std::chrono::seconds(1), "the stuck step", [] {
                for (;;) pause();
            });
            for (;;) pause();
        },
        testing::ExitedWithCode(3),
        "Watchdog: the stuck step did not finish within 1 s\nWatchdog: its action did not finish within 10 s either");
    close(fds[1]);
    pid_t child = 0;
    ASSERT_EQ(read(fds[0], &child, sizeof child), ssize_t(sizeof child));
    close(fds[0]);
    // Killed before the program ended; once dead it is a zombie until its new parent reaps it.
    char state = ProcessState(child);
    for (int i = 0; i < 500 && state != 0 && state != 'Z'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = ProcessState(child);
    }
    EXPECT_TRUE(state == 0 || state == 'Z') << "the child is still there, state " << state;
    if (state != 0 && state != 'Z') kill(child, SIGKILL);
}

}  // namespace
