#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/proc/Process.h"
#include "host/proc/SharedMemory.h"

namespace {

using namespace host::proc;

TEST(SharedMemory, ABlockIsZeroedSealedAndClosedOnExec) {
  int error = 0;
  int fd = CreateSharedMemory("test", 136, &error);
  ASSERT_GE(fd, 0) << error;
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(ftruncate(fd, 10), 0);  // sealed: cannot shrink
  auto* view = static_cast<uint8_t*>(MapSharedMemory(fd, 136, &error));
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 136; ++i) EXPECT_EQ(view[i], 0);
  auto* again = static_cast<uint8_t*>(MapInheritedSharedMemory(fd, 136, &error));
  ASSERT_NE(again, nullptr);
  view[5] = 42;
  EXPECT_EQ(again[5], 42);  // one block
  UnmapSharedMemory(view, 136);
  UnmapSharedMemory(again, 136);
  CloseDescriptor(fd);
}

TEST(SharedMemory, OnlyASealedMemfdOfTheRightSizeIsMapped) {
  int error = 0;
  EXPECT_EQ(MapInheritedSharedMemory(-1, 136, &error), nullptr);
  EXPECT_EQ(error, EBADF);
  EXPECT_EQ(MapInheritedSharedMemory(9999, 136, &error), nullptr);
  EXPECT_EQ(error, EBADF);

  int fd = CreateSharedMemory("sized", 100, &error);
  EXPECT_EQ(MapInheritedSharedMemory(fd, 136, &error), nullptr);
  EXPECT_EQ(error, EINVAL);
  CloseDescriptor(fd);

  char path[] = "/tmp/kw-proc-XXXXXX";
  int file = mkstemp(path);
  ASSERT_EQ(ftruncate(file, 136), 0);
  unlink(path);
  EXPECT_EQ(MapInheritedSharedMemory(file, 136, &error), nullptr);
  EXPECT_EQ(error, EINVAL);
  close(file);

  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  EXPECT_EQ(MapInheritedSharedMemory(pipes[0], 136, &error), nullptr);
  EXPECT_EQ(error, EINVAL);
  close(pipes[0]);
  close(pipes[1]);
}

struct Block {
  int fd = -1;
  uint32_t* words = nullptr;
  Block() {
    int error = 0;
    fd = CreateSharedMemory("counter", 136, &error);
    words = static_cast<uint32_t*>(MapSharedMemory(fd, 136, &error));
  }
  ~Block() {
    UnmapSharedMemory(words, 136);
    CloseDescriptor(fd);
  }
};

pid_t Start(const Block& block, bool inherit, const char* folder = nullptr) {
  std::string fd = std::to_string(block.fd);
  char* argv[] = {const_cast<char*>(KW_PROC_CHILD), fd.data(), const_cast<char*>("136"), const_cast<char*>("88"),
                  nullptr};
  SpawnOptions options;
  options.inheritDescriptors = &block.fd;
  options.inheritCount = inherit ? 1 : 0;
  options.workingDirectory = folder;
  pid_t pid = -1;
  EXPECT_EQ(Spawn(KW_PROC_CHILD, argv, options, &pid), 0);
  return pid;
}

TEST(Process, AChildSignalsThroughTheInheritedCounter) {
  Block block;
  pid_t pid = Start(block, true, "/");
  int status = -1;
  EXPECT_EQ(WaitForCounterOrExit(pid, &block.words[88 / 4], 0, 20000, &status), WaitResult::CounterChanged);
  EXPECT_EQ(block.words[88 / 4], 1u);
  status = WaitForExit(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Process, TheWaitEndsWhenTheChildEndsWithoutSignalling) {
  Block block;
  pid_t pid = Start(block, false);  // the descriptor is not inherited: the child cannot map it
  int status = -1;
  EXPECT_EQ(WaitForCounterOrExit(pid, &block.words[88 / 4], 0, 20000, &status), WaitResult::ChildExited);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10);
  EXPECT_EQ(block.words[88 / 4], 0u);
}

TEST(Process, WaitTimesOutAndSpawnReportsAMissingProgramOrFolder) {
  char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("5"), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(Spawn("/bin/sleep", argv, SpawnOptions(), &pid), 0);
  uint32_t counter = 0;
  EXPECT_EQ(WaitForCounterOrExit(pid, &counter, 0, 50, nullptr), WaitResult::TimedOut);
  kill(pid, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(WaitForExit(pid)));

  char* missing[] = {const_cast<char*>("/nonexistent/program"), nullptr};
  EXPECT_EQ(Spawn("/nonexistent/program", missing, SpawnOptions(), &pid), ENOENT);
  SpawnOptions badFolder;
  badFolder.workingDirectory = "/nonexistent/folder";
  EXPECT_NE(Spawn("/bin/true", argv, badFolder, &pid), 0);
}

}  // namespace
