// The stream service: completions of the open callback, the file record's life, and the
// hooks that have nothing to do.
#include <gtest/gtest.h>

#include <string>

#include "StreamTestSupport.h"
#include "VXAL/src/StreamService.h"

namespace {

struct Recorded {
    int closes = 0;
    int closeResult = 0;
    void* closed = nullptr;
    void* pendingRequest = nullptr;
    VXALFileOpened pendingOpened = nullptr;
};
Recorded g_Files;

// Completes only when the test says so; the handle is a made-up pointer.
int OpenLater(const char*, void* request, VXALFileOpened onOpened, VXALFileFailed) {
    g_Files.pendingRequest = request;
    g_Files.pendingOpened = onOpened;
    return 0;
}
int CountClose(void* file) {
    ++g_Files.closes;
    g_Files.closed = file;
    return g_Files.closeResult;
}
size_t NoRead(void*, size_t, size_t, void*) { return 0; }
int NoSeek(void*, int64_t, int) { return 0; }
int64_t NoTell(void*) { return 0; }
const VXALFileSystemCallbacks kLater{OpenLater, CountClose, NoRead, NoSeek, NoTell};

AudioFileHandle* g_Opened = nullptr;
bool g_Failed = false;
void Opened(AudioFileHandle* file, void*) { g_Opened = file; }
void Failed(void*) { g_Failed = true; }

class ServiceTest : public vxal_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_Files = {};
        g_Opened = nullptr;
        g_Failed = false;
    }
    void TearDown() override {
        VXAL_SetFileSystemCallbacks(nullptr);
        EngineFixture::TearDown();
    }
    StreamService& Service() { return **state->GetStreamService(); }
};

TEST_F(ServiceTest, MissingFileFailsBeforeTheOpenReturns) {
    Service().OpenFileAsync("/nonexistent/sound.ogg", nullptr, Opened, Failed);
    EXPECT_TRUE(g_Failed);
    EXPECT_EQ(g_Opened, nullptr);
}

TEST_F(ServiceTest, LateCompletionGivesARecordWithThePathAndCloseFreesIt) {
    VXAL_SetFileSystemCallbacks(&kLater);
    int handle = 0;
    VXALFile_OpenAsync("music/track.ogg", nullptr, Opened, Failed);
    ASSERT_EQ(g_Opened, nullptr);
    g_Files.pendingOpened(&handle, g_Files.pendingRequest);
    ASSERT_NE(g_Opened, nullptr);
    EXPECT_EQ(g_Opened->path, "music/track.ogg");
    EXPECT_EQ(g_Opened->file, &handle);
    g_Files.closeResult = -5; // the record is freed even when close fails
    EXPECT_EQ(VXALFile_Close(g_Opened), -5);
    EXPECT_EQ(g_Files.closed, &handle);
}

TEST_F(ServiceTest, FileOpenedAfterTheEngineStateIsGoneIsClosed) {
    VXAL_SetFileSystemCallbacks(&kLater);
    int handle = 0;
    VXALFile_OpenAsync("late.wav", nullptr, Opened, Failed);
    DestroyAudioEngineState();
    g_Files.pendingOpened(&handle, g_Files.pendingRequest);
    EXPECT_EQ(g_Opened, nullptr); // nobody takes it
    EXPECT_EQ(g_Files.closes, 1);
    EXPECT_EQ(g_Files.closed, &handle);
    ASSERT_TRUE(CreateAudioEngineState()); // for the fixture's teardown
}

TEST_F(ServiceTest, HooksDoNothingAndNoStreamExistsForAnyPath) {
    EXPECT_EQ(FileOpen_Unsupported(&Service(), "a.ogg"), -1);
    EXPECT_EQ(FileOpen_Unsupported(nullptr, ""), -1);
    AssetCallback_None(&Service(), nullptr);
    AssetCallback_NoneUnary(nullptr);
    StreamCallback_None(&Service(), nullptr, true);
}

} // namespace
