// The runner's host tables of the audio engine: memory from the memory manager, runner locks
// and threads with their own termination lock, and log output that only the main thread turns
// into script warnings.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "AudioFixture.h"
#include "Files/Sound/Audio_Host.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "Win32/Win32_Crash.h"

using testsupport::Captured;

namespace {

class AudioHost : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        AddDefaultGroup();
    }
    static void StartQuietly() {
        Captured([] { Audio_Init(); });
        ASSERT_EQ(AudioInterfaceState, 1);
    }
};

TEST_F(AudioHost, StartUpInstallsTheRunnersTablesAndARestartInstallsThemAgain) {
    StartQuietly();
    // A fatal error's shutdown stops the audio too, once there is audio to stop.
    EXPECT_EQ(g_CrashAudioQuit, &Audio_Quit);
    EXPECT_EQ(VXAL_Allocator().alloc, &AudioHost_Alloc);
    EXPECT_EQ(VXAL_Threads().create, &AudioHost_ThreadCreate);
    auto* block = static_cast<uint8_t*>(VXAL_Alloc(20000));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(block));
    EXPECT_EQ(block[0] | block[19999], 0);
    VXAL_Free(block);
    Captured([] { Audio_Quit(); });
    // Shutdown frees the file-system table; a restart in the same process makes a new one.
    Audio_ReleaseHostTables();
    StartQuietly();
    EXPECT_NE(VXAL_FileSystem().open, nullptr);
}

TEST_F(AudioHost, ThreadsRunUntilJoinedAndLocksAreReentrant) {
    StartQuietly();
    struct Shared {
        VXALThread thread;
        VXALMutex lock;
        std::atomic<int> polls{0};
    } shared;
    VXALMutex_Create(shared.lock);
    // The thread takes the engine lock twice each turn and stops only when asked.
    VXALThread_Create(
        shared.thread,
        [](void* argument) {
            auto* s = static_cast<Shared*>(argument);
            while (!VXALThread_StopRequested(s->thread)) {
                VXALMutex_Lock(s->lock);
                VXALMutex_Lock(s->lock);
                ++s->polls;
                VXALMutex_Unlock(s->lock);
                VXALMutex_Unlock(s->lock);
                VXALThread_Sleep(1);
            }
        },
        &shared);
    while (shared.polls.load() < 3) std::this_thread::yield();
    EXPECT_FALSE(VXALThread_StopRequested(shared.thread));
    VXALThread_Join(shared.thread);
    EXPECT_EQ(shared.thread.handle, nullptr);

    // A thread that has already returned is joined at once.
    std::atomic<bool> done{false};
    VXALThread quick;
    VXALThread_Create(quick, [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &done);
    while (!done.load()) std::this_thread::yield();
    VXALThread_Join(quick);
    VXALMutex_Destroy(shared.lock);
}

TEST_F(AudioHost, OnlyTheMainThreadTurnsErrorsAndWarningsIntoScriptWarnings) {
    struct Case {
        int level;
        bool mainThread;
        const char* printed;
    };
    const Case cases[] = {
        {2, true, "Warning! - <unknown>(0) : 100% %s\n\n"},
        {3, true, "Warning! - <unknown>(0) : 100% %s\n\n"},
        {4, true, "100% %s\n"},
        {5, true, "100% %s\n"},
        {2, false, "100% %s\n"},
        {3, false, "100% %s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << (c.mainThread ? " main" : " other"));
        const std::string out = Captured([&] {
            if (c.mainThread) {
                AudioHost_Log(c.level, "100% %s\n");
            } else {
                std::thread([&] { AudioHost_Log(c.level, "100% %s\n"); }).join();
            }
        });
        EXPECT_EQ(out, c.printed);
    }
    // While warnings are errors only the main thread's become one; another thread cannot throw.
    ErrorOnWarning = true;
    EXPECT_EQ(ErrorFrom([] { AudioHost_Log(3, "too loud\n"); }), "too loud\n");
    std::string error;
    const std::string out = Captured([&] {
        std::thread([&] { error = ErrorFrom([] { AudioHost_Log(3, "too loud\n"); }); }).join();
    });
    EXPECT_EQ(error, "<no error>");
    EXPECT_EQ(out, "too loud\n");
}

TEST_F(AudioHost, EngineThreadsLogWhileTheMainThreadTicks) {
    StartQuietly();
    constexpr int kThreads = 4;
    constexpr int kLines = 40;
    struct Logger {
        VXALThread thread;
        int index = 0;
        std::atomic<int> written{0};
    } loggers[kThreads];
    const std::string out = Captured([&] {
        for (int i = 0; i < kThreads; ++i) {
            loggers[i].index = i;
            VXALThread_Create(
                loggers[i].thread,
                [](void* argument) {
                    auto* self = static_cast<Logger*>(argument);
                    for (int line = 0; line < kLines && !VXALThread_StopRequested(self->thread); ++line) {
                        VXALLog_Printf(2 + line % 3, "thread %d line %d\n", self->index, line);
                        ++self->written;
                    }
                },
                &loggers[i]);
        }
        bool finished = false;
        while (!finished) {
            Audio_Tick();
            finished = true;
            for (const Logger& l : loggers) finished = finished && l.written.load() == kLines;
        }
        for (Logger& l : loggers) VXALThread_Join(l.thread);
    });
    // Every line arrives whole, none of them as a script warning.
    for (int i = 0; i < kThreads; ++i)
        for (int line = 0; line < kLines; ++line) {
            const std::string text = "thread " + std::to_string(i) + " line " + std::to_string(line) + "\n";
            EXPECT_NE(out.find(text), std::string::npos) << text;
        }
    EXPECT_EQ(out.find("Warning! - <unknown>(0) : thread"), std::string::npos);
}

} // namespace
