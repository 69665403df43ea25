// The log sink: trimming whole lines from the front, and lines from several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Files/DebugOverlay/DebugOverlay_Log.h"

namespace {

struct LogTest : ::testing::Test {
    void SetUp() override { DebugOverlay_ClearLog(); }
    void TearDown() override { DebugOverlay_ClearLog(); }
};

TEST_F(LogTest, WholeLinesAreDroppedFromTheFrontPastTheLimit) {
    const std::string line(99, 'x');
    for (int i = 0; i < 102; ++i) DebugOverlay_AppendLog((line + "\n").c_str());  // 10200 bytes
    EXPECT_EQ(DebugOverlay_CopyLog().size(), 10200u);
    DebugOverlay_AppendLog("yy\r\n");
    const std::string tail = std::string(44, 't') + "\n\r";
    DebugOverlay_AppendLog(tail.c_str());  // 10250 bytes: one whole line must go
    std::string log = DebugOverlay_CopyLog();
    EXPECT_EQ(log.size(), 10100u + 4 + 46);
    EXPECT_EQ(log.substr(0, 100), line + "\n");
    EXPECT_EQ(log.substr(log.size() - 50), "yy\r\n" + tail);
}

TEST_F(LogTest, ALongMessageKeepsTextFromTheFirstLineEndThatFits) {
    std::string head(5000, 'a'), body(10000, 'b');
    DebugOverlay_AppendLog((head + "\r\n" + body + "\n" + "end").c_str());
    EXPECT_EQ(DebugOverlay_CopyLog(), body + "\nend");
}

TEST_F(LogTest, AMessageWithoutALineEndIsKeptWhole) {
    std::string huge(20000, 'z');
    DebugOverlay_AppendLog(huge.c_str());
    EXPECT_EQ(DebugOverlay_CopyLog(), huge);
}

TEST_F(LogTest, LinesFromSeveralThreadsArriveWhole) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            std::string line = "thread " + std::to_string(t) + "\n";
            for (int i = 0; i < 200; ++i) DebugOverlay_AppendLog(line.c_str());
        });
    for (auto& th : threads) th.join();
    std::string log = DebugOverlay_CopyLog();
    EXPECT_LE(log.size(), g_DebugOverlayLogLimit);
    size_t lines = 0;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(log.compare(at, 7, "thread "), 0);
        EXPECT_EQ(end - at, 8u);
        at = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines * 9, log.size());
}

}  // namespace
