// Extensions calling the buffer-content entries from their own threads: they wait for the
// frame's hold of the buffer lock.
#include <atomic>
#include <cstring>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Extension/Extension_Interface.h"
#include "Platform/Mutex.h"
#include "runner/RuntimeFixture.h"

namespace {

class InterfaceThreadTest : public RuntimeTest {
protected:
    void TearDown() override {
        FreeAllBuffers();
        RuntimeTest::TearDown();
    }
};

TEST_F(InterfaceThreadTest, BufferEntriesWaitForTheFrame) {
    VXRunnerInterface table;
    RunnerInterface_Fill(&table);
    int32_t buffer = CreateBuffer(16, 1, 1);
    Mutex* frame = Buffers_FrameMutex();
    std::atomic<bool> released{false};
    bool sawRelease = false;
    int32_t size = 0;

    frame->Lock(); // the frame runs
    std::thread extension([&] {
        table.BufferSetContent(buffer, 0, "abcd", 4, true, false);
        sawRelease = released.load();
        void* data = nullptr;
        if (table.BufferGetContent(buffer, &data, &size)) table.Free(data);
    });
    released = true;
    frame->Unlock(); // the frame ends
    extension.join();
    EXPECT_TRUE(sawRelease);
    EXPECT_EQ(size, 4);
}

} // namespace
