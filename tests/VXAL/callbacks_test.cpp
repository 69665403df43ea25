#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/StreamService.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VxalTestSupport.h"

namespace {

using vxal_test::TakeLog;

class CallbacksTest : public ::testing::Test {
protected:
    void SetUp() override { vxal_test::InstallDefaults(); }
    void TearDown() override { vxal_test::InstallDefaults(); }
};

// A mutex table that counts what passes through it, over the default recursive mutex.
std::atomic<int> g_CountedLocks{0};
void* CountedCreate() { return new std::recursive_mutex; }
void CountedDestroy(void* m) { delete static_cast<std::recursive_mutex*>(m); }
void CountedLock(void* m) {
    ++g_CountedLocks;
    static_cast<std::recursive_mutex*>(m)->lock();
}
void CountedUnlock(void* m) { static_cast<std::recursive_mutex*>(m)->unlock(); }

TEST_F(CallbacksTest, IncompleteTablesAreRefusedWholeWithTheirMessage) {
    const VXALMutexCallbacks counted{CountedCreate, CountedDestroy, CountedLock, CountedUnlock};
    ASSERT_EQ(VXAL_SetMutexCallbacks(&counted), VXAL_OK);

    VXALMutexCallbacks noUnlock = counted;
    noUnlock.unlock = nullptr;
    EXPECT_EQ(VXAL_SetMutexCallbacks(&noUnlock), VXAL_ERR_NULL_POINTER);
    EXPECT_STREQ(VXAL_GetLastError(), "Required mutex function was not supplied\n");
    // The counted table is still the one in use.
    g_CountedLocks = 0;
    VXALMutex mutex;
    VXALMutex_Create(mutex);
    { VXALLockScope scope(mutex); }
    EXPECT_EQ(g_CountedLocks.load(), 1);

    const VXALAllocatorCallbacks allocator{nullptr, nullptr, nullptr};
    EXPECT_EQ(VXAL_SetAllocatorCallbacks(&allocator), VXAL_ERR_NULL_POINTER);
    EXPECT_STREQ(VXAL_GetLastError(), "Required allocator function was not supplied\n");
    VXALFileSystemCallbacks files = VXAL_FileSystem();
    files.tell = nullptr;
    EXPECT_EQ(VXAL_SetFileSystemCallbacks(&files), VXAL_ERR_NULL_POINTER);
    EXPECT_STREQ(VXAL_GetLastError(), "Required filesystem function was not supplied\n");
    const VXALLoggingCallbacks logging{nullptr};
    EXPECT_EQ(VXAL_SetLoggingCallback(&logging), VXAL_ERR_NULL_POINTER);
    EXPECT_STREQ(VXAL_GetLastError(), "Required logging function was not supplied\n");
    VXALThreadCallbacks threads = VXAL_Threads();
    threads.shouldStop = nullptr;
    EXPECT_EQ(VXAL_SetThreadCallbacks(&threads), VXAL_ERR_NULL_POINTER);
    EXPECT_STREQ(VXAL_GetLastError(), "Required thread function was not supplied\n");

    EXPECT_EQ(VXALLog_Printf(3, "still captured\n"), 7); // the logging slot kept its table
    EXPECT_EQ(VXAL_SetMutexCallbacks(nullptr), VXAL_OK);
}

TEST_F(CallbacksTest, DefaultAllocatorGivesZeroedBlocks) {
    auto* block = static_cast<unsigned char*>(VXAL_Alloc(4096));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0);
    VXAL_Free(block);
}

TEST_F(CallbacksTest, MutexLockedTwiceByOneThreadExcludesOthersUntilBothUnlocks) {
    VXALMutex mutex;
    VXALMutex_Create(mutex);
    VXALMutex_Lock(mutex);
    VXALMutex_Lock(mutex);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        VXALLockScope scope(mutex);
        entered = true;
    });
    VXALMutex_Unlock(mutex);
    EXPECT_FALSE(entered.load());
    VXALMutex_Unlock(mutex);
    other.join();
    EXPECT_TRUE(entered.load());

    VXALMutex moved = VXALMutex_Take(mutex);
    EXPECT_EQ(mutex.handle, nullptr);
    EXPECT_NE(moved.handle, nullptr);
}

struct Poller {
    VXALThread thread;
    std::atomic<bool> sawRunning{false};
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
};

void PollUntilStopped(void* argument) {
    auto* poller = static_cast<Poller*>(argument);
    poller->sawRunning = !VXALThread_StopRequested(poller->thread);
    poller->started = true;
    while (!VXALThread_StopRequested(poller->thread)) std::this_thread::yield();
    poller->returned = true;
}

void ReturnAtOnce(void* argument) { static_cast<Poller*>(argument)->returned = true; }

TEST_F(CallbacksTest, DefaultThreadsStopOnJoin) {
    Poller poller;
    VXALThread_Create(poller.thread, PollUntilStopped, &poller);
    while (!poller.started.load()) std::this_thread::yield();
    VXALThread_Join(poller.thread); // sets the stop flag, then waits
    EXPECT_TRUE(poller.sawRunning.load());
    EXPECT_TRUE(poller.returned.load());
    EXPECT_EQ(poller.thread.handle, nullptr);

    Poller quick;
    VXALThread_Create(quick.thread, ReturnAtOnce, &quick);
    while (!quick.returned.load()) std::this_thread::yield();
    VXALThread_Join(quick.thread); // already returned: joins at once

    VXALThread empty;
    EXPECT_FALSE(VXALThread_StopRequested(empty));
    VXALThread_Join(empty);
    EXPECT_EQ(empty.handle, nullptr);
}

TEST_F(CallbacksTest, LogOutputIsCutTo1023Characters) {
    const std::string longText(2000, 'x');
    VXALLog_Printf(4, "%s", longText.c_str());
    VXALLog_Printf(2, "Error: %s", "%d stays text\n");
    const auto log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, 4);
    EXPECT_EQ(log[0].text, longText.substr(0, 1023));
    EXPECT_EQ(log[1].text, "Error: %d stays text\n");
}

void OnFailure(void* user) { *static_cast<bool*>(user) = true; }
AudioFileHandle* g_Opened = nullptr;
void OnSuccess(AudioFileHandle* file, void*) { g_Opened = file; }

TEST_F(CallbacksTest, FileCallsFailAtOnceWithoutAnEngineState) {
    ASSERT_EQ(*GetAudioEngineState(), nullptr);
    bool failed = false;
    VXALFile_OpenAsync("/etc/hostname", &failed, OnSuccess, OnFailure);
    EXPECT_TRUE(failed); // before returning
    char buffer[4];
    EXPECT_EQ(VXALFile_Read(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(VXALFile_Tell(nullptr), -1);
    EXPECT_EQ(VXALFile_Seek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(VXALFile_Close(nullptr), -1);
}

TEST_F(CallbacksTest, FileCallsGoThroughTheTableWhileTheEngineStateExists) {
    char path[] = "/tmp/vxal_file_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abcdef", 6), 6);
    close(fd);

    ASSERT_TRUE(CreateAudioEngineState());
    *(*GetAudioEngineState())->GetStreamService() = std::make_unique<StreamService>();
    g_Opened = nullptr;
    bool failed = false;
    VXALFile_OpenAsync(path, &failed, OnSuccess, OnFailure);
    ASSERT_NE(g_Opened, nullptr);
    char text[4] = {};
    EXPECT_EQ(VXALFile_Seek(g_Opened, 2, SEEK_SET), 0);
    EXPECT_EQ(VXALFile_Read(text, 1, 3, g_Opened), 3u);
    EXPECT_STREQ(text, "cde");
    EXPECT_EQ(VXALFile_Tell(g_Opened), 5);
    EXPECT_EQ(VXALFile_Close(g_Opened), 0);

    VXALFile_OpenAsync("/nonexistent/file", &failed, OnSuccess, OnFailure);
    EXPECT_TRUE(failed);
    DestroyAudioEngineState();
    unlink(path);
}

TEST_F(CallbacksTest, SetErrorFormatsIntoTheLastErrorAndReturnsTheCode) {
    EXPECT_EQ(VXAL_SetError(5, "Index %d did not map\n", 12), 5u);
    EXPECT_STREQ(VXAL_GetLastError(), "Index 12 did not map\n");
    const std::string longText(1500, 'y');
    VXAL_SetError(1, "%s", longText.c_str());
    EXPECT_EQ(strlen(VXAL_GetLastError()), 1023u);
}

TEST_F(CallbacksTest, CheckALErrorReportsAndClearsTheDeviceLayerError) {
    vxal_test::ContextScope scope;
    EXPECT_EQ(VXAL_CheckALError("Nothing", "unit", "Function", 1), 0);
    EXPECT_TRUE(TakeLog().empty());

    VXOpenAL_DistanceModel(0xD009);
    EXPECT_EQ(VXAL_CheckALError("Playing source", "VXAL/src/Audio_Voice", "AudioVoice::Play", 42), AL_INVALID_VALUE);
    const auto log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, 2);
    EXPECT_EQ(log[0].text, "OpenAL Error: 40963 (Invalid value)\n    After: Playing source\n"
                           "    In file: VXAL/src/Audio_Voice\n    In function: AudioVoice::Play\n    On line: 42\n");
    EXPECT_EQ(VXAL_CheckALError("Again", "unit", "Function", 2), 0);
}

TEST(ErrorNamesTest, EachCodeHasItsText) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "No error"},          {0xA001, "Invalid name"},      {0xA002, "Invalid enum"},
        {0xA003, "Invalid value"}, {0xA004, "Invalid operation"}, {0xA005, "Out of memory"},
        {0xA006, "Unknown error"}, {-1, "Unknown error"},
    };
    for (const auto& [code, text] : cases) EXPECT_STREQ(VXOpenAL_GetErrorString(code), text) << code;
}

} // namespace
