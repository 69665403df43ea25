#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "host/crash/Crash.h"
#include "host/crash/SafeWrite.h"

namespace {

using namespace host::crash;

std::string g_folder;

void WriteAndExit(const CrashInfo& info) {
  char uuid[37];
  MakeUuid(uuid);
  char path[512];
  int rc = WriteReport(g_folder.c_str(), uuid, info, false, path, sizeof path);
  SafeWriter(2).Text("handled ").Dec(info.signal).Text(" rc ").Dec(rc).Char('\n');
  _exit(3);
}

void ScriptLines(int fd) { SafeWriter(fd).Text("kwl_Script_a (line 1)\n"); }

std::string OnlyReport(const std::string& folder) {
  std::string found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') found = folder + "/" + e->d_name;
    closedir(d);
  }
  std::ifstream in(found);
  std::stringstream s;
  s << in.rdbuf();
  unlink(found.c_str());
  return s.str();
}

int Recurse(int depth) {
  volatile char pad[4096];
  pad[0] = char(depth);
  if (depth == -1) return 0;  // never: keeps the compiler from calling this endless
  return Recurse(depth + 1) + pad[0];
}

class HostCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps the folder made here
    char text[] = "/tmp/kw-host-crash-XXXXXX";
    g_folder = mkdtemp(text);
  }
  void TearDown() override { rmdir(g_folder.c_str()); }
};

TEST_F(HostCrashTest, AStackOverflowIsHandledOnTheAlternateStack) {
  EXPECT_EXIT(
      {
        Install(WriteAndExit, false);
        SetReportHook(ScriptLines);
        Recurse(0);
      },
      ::testing::ExitedWithCode(3), "handled 11 rc 0");
  std::string report = OnlyReport(g_folder);
  EXPECT_NE(report.find("signal: 11 (SIGSEGV)"), std::string::npos);
  EXPECT_NE(report.find("script stack:\nkwl_Script_a (line 1)\n"), std::string::npos);
}

TEST_F(HostCrashTest, AFaultOnAnotherThreadIsHandledThere) {
  EXPECT_EXIT(
      {
        Install(WriteAndExit, false);
        std::thread([] {
          PrepareThread();
          raise(SIGBUS);
        }).join();
      },
      ::testing::ExitedWithCode(3), "handled 7 rc 0");
  EXPECT_NE(OnlyReport(g_folder).find("(SIGBUS)"), std::string::npos);
}

TEST_F(HostCrashTest, UninstallRestoresTheDefaultAction) {
  EXPECT_EXIT(
      {
        Install(WriteAndExit, false);
        Uninstall();
        raise(SIGABRT);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(HostCrashTest, UninstallGivesBackTheAlternateStack) {
  stack_t before, during, after;
  ASSERT_EQ(sigaltstack(nullptr, &before), 0);
  Install(WriteAndExit, false);
  ASSERT_EQ(sigaltstack(nullptr, &during), 0);
  EXPECT_FALSE(during.ss_flags & SS_DISABLE);
  EXPECT_GE(during.ss_size, size_t(64 * 1024));
  Uninstall();
  ASSERT_EQ(sigaltstack(nullptr, &after), 0);
  EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
  if (!(before.ss_flags & SS_DISABLE)) {
    EXPECT_EQ(after.ss_sp, before.ss_sp) << "the stack it had before";
  }
}

TEST_F(HostCrashTest, FullMemoryLiftsTheCoreFileLimit) {
  EXPECT_EXIT(
      {
        rlimit limit;
        getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &limit);
        Install(WriteAndExit, true);
        getrlimit(RLIMIT_CORE, &limit);
        std::exit(limit.rlim_cur == limit.rlim_max ? 4 : 5);
      },
      ::testing::ExitedWithCode(4), "");
}

TEST(HostCrashWriter, NumbersAndTextWithoutTheCLibrary) {
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  {
    SafeWriter w(pipes[1]);
    w.Dec(-1234).Char(' ').Dec(0).Char(' ').Hex(0xB, 8).Char(' ').Pointer(reinterpret_cast<void*>(0x1F));
    w.Char(' ').Dec(INT64_MIN);
  }
  close(pipes[1]);
  char buffer[128] = {};
  ASSERT_GT(read(pipes[0], buffer, sizeof buffer - 1), 0);
  close(pipes[0]);
  EXPECT_STREQ(buffer, "-1234 0 0000000b 0x000000000000001f -9223372036854775808");
  char out[8];
  int used = 0;
  EXPECT_FALSE(SafeAppend(out, sizeof out, &used, "too long a text"));
  EXPECT_STREQ(out, "too lon");
}

}  // namespace
