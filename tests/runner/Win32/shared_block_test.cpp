#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "host/proc/Process.h"

namespace {

class SharedBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        unsetenv(kRunnerBlockVariable);
    }
    void TearDown() override {
        SharedRunnerBlock_Release();
        unsetenv(kRunnerBlockVariable);
    }
};

TEST_F(SharedBlockTest, ARunnerWithoutTheVariableMakesItsOwnSharedBlock) {
    setenv(kRunnerBlockVariable, "", 1);  // empty counts as absent
    SharedRunnerBlock_Init();
    ASSERT_NE(g_SharedRunnerBlock, nullptr);
    EXPECT_EQ(g_OwnRunnerBlock, 1);
    EXPECT_EQ(g_RunnerBlockMapped, 1);
    EXPECT_EQ(SharedRunnerBlock_GetWindowWidth(), 640);
    EXPECT_EQ(SharedRunnerBlock_GetWindowHeight(), 480);
    EXPECT_EQ(g_SharedRunnerBlock->windowedWidth, -1);
    EXPECT_EQ(g_SharedRunnerBlock->maxHeight, -1);
    EXPECT_EQ(g_SharedRunnerBlock->hasFocus, 1);
    EXPECT_EQ(g_SharedRunnerBlock->presentedFrames, 0u);
    // Not inherited by processes started without game_change.
    EXPECT_NE(fcntl(int(g_RunnerBlockHandle), F_GETFD) & FD_CLOEXEC, 0);

    SharedRunnerBlock_ExportHandle();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%llX", static_cast<unsigned long long>(g_RunnerBlockHandle));
    ASSERT_NE(std::getenv(kRunnerBlockVariable), nullptr);
    EXPECT_STREQ(std::getenv(kRunnerBlockVariable), expected);
    SharedRunnerBlock_ClearHandle();
    EXPECT_EQ(std::getenv(kRunnerBlockVariable), nullptr);
}

// Runs Init with the variable set to `value` in a child; it must print the message and end with 1.
void ExpectInheritFailure(const std::string& value) {
    EXPECT_EXIT(
        {
            dup2(2, 1);
            setenv(kRunnerBlockVariable, value.c_str(), 1);
            SharedRunnerBlock_Init();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Unable to map inherited SharedRunnerBlock \\(error [0-9]+\\)!")
        << value;
}

TEST_F(SharedBlockTest, AnUnusableInheritedBlockEndsTheRunnerWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ExpectInheritFailure("7FFF");        // no such descriptor
    ExpectInheritFailure("not hex");
    ExpectInheritFailure("FFFFFFFFFFFFFFFFFFFF");
    ExpectInheritFailure("-1");

    char path[] = "/tmp/kw-block-XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, 136), 0);
    unlink(path);
    char text[16];
    std::snprintf(text, sizeof text, "%X", file);
    ExpectInheritFailure(text);  // a plain file, not shared memory
    close(file);

    int small = memfd_create("small", MFD_ALLOW_SEALING);
    ASSERT_GE(small, 0);
    ASSERT_EQ(ftruncate(small, 100), 0);
    std::snprintf(text, sizeof text, "%X", small);
    ExpectInheritFailure(text);  // too small
    close(small);

    int unsealed = memfd_create("unsealed", 0);
    ASSERT_EQ(ftruncate(unsealed, 136), 0);
    std::snprintf(text, sizeof text, "%X", unsealed);
    ExpectInheritFailure(text);  // could still shrink under us
    close(unsealed);
}

struct TempFolder {
    char path[64] = "/tmp/kw-child-XXXXXX";
    TempFolder() { EXPECT_NE(mkdtemp(path), nullptr); }
    ~TempFolder() { rmdir(path); }
};

TEST_F(SharedBlockTest, AChildTakesTheBlockFromTheEnvironmentAndSignalsItsFirstFrame) {
    SharedRunnerBlock_Init();
    g_SharedRunnerBlock->clientWidth = 1280;
    g_SharedRunnerBlock->clientHeight = 720;
    TempFolder folder;
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(folder.path, resolved), nullptr);
    char* argv[] = {const_cast<char*>(KW_BLOCK_CHILD), const_cast<char*>("present"), const_cast<char*>("1280"),
                    const_cast<char*>("720"), resolved, nullptr};
    pid_t pid = 0;
    uint32_t remembered = 0;
    int error = 0;
    ASSERT_TRUE(SharedRunnerBlock_StartChild(KW_BLOCK_CHILD, argv, folder.path, &pid, &remembered, &error)) << error;
    EXPECT_EQ(std::getenv(kRunnerBlockVariable), nullptr);
    EXPECT_EQ(g_SharedRunnerBlock->childThreadId, uint32_t(pid));
    EXPECT_TRUE(SharedRunnerBlock_WaitForChildFrame(pid, remembered, 20000));
    EXPECT_EQ(g_SharedRunnerBlock->presentedFrames, remembered + 1);
    EXPECT_EQ(g_SharedRunnerBlock->hasFocus, 0);  // written by the child into the same memory
    int status = host::proc::WaitForExit(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SharedBlockTest, TheParentStopsWaitingWhenTheChildEndsWithoutAFrame) {
    SharedRunnerBlock_Init();
    TempFolder folder;
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(folder.path, resolved), nullptr);
    char* argv[] = {const_cast<char*>(KW_BLOCK_CHILD), const_cast<char*>("exit"), const_cast<char*>("640"),
                    const_cast<char*>("480"), resolved, nullptr};
    pid_t pid = 0;
    uint32_t remembered = 0;
    ASSERT_TRUE(SharedRunnerBlock_StartChild(KW_BLOCK_CHILD, argv, folder.path, &pid, &remembered, nullptr));
    EXPECT_FALSE(SharedRunnerBlock_WaitForChildFrame(pid, remembered, 20000));
    EXPECT_EQ(g_SharedRunnerBlock->presentedFrames, remembered);
}

TEST_F(SharedBlockTest, AChildThatCannotBeStartedLeavesNoVariableBehind) {
    SharedRunnerBlock_Init();
    char* argv[] = {const_cast<char*>("/nonexistent/runner"), nullptr};
    pid_t pid = 0;
    uint32_t remembered = 0;
    int error = 0;
    EXPECT_FALSE(SharedRunnerBlock_StartChild("/nonexistent/runner", argv, nullptr, &pid, &remembered, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(std::getenv(kRunnerBlockVariable), nullptr);
}

}  // namespace
