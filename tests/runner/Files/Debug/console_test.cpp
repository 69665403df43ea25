// The consoles: line folding for standard output, the 4095-byte cut, and file routing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Files/Debug/Debug_Console.h"
#include "common/TestFiles.h"

namespace {

using testsupport::ReadFile;

class ConsoleTest : public ::testing::Test {
protected:
    std::string outPath = ::testing::TempDir() + "console_out_" + std::to_string(getpid()) + ".txt";
    std::string debugPath = ::testing::TempDir() + "console_debug_" + std::to_string(getpid()) + ".txt";
    void SetUp() override {
        std::remove(outPath.c_str());
        std::remove(debugPath.c_str());
    }
    void TearDown() override {
        ConsoleRouting_SetOutputFile(nullptr);
        ConsoleRouting_SetDebugOutputFile(nullptr);
        std::remove(outPath.c_str());
        std::remove(debugPath.c_str());
    }
};

} // namespace

TEST_F(ConsoleTest, StandardOutputFoldsLineBreakPairsButTheFileKeepsThem) {
    ConsoleRouting_SetOutputFile(outPath.c_str());
    ::testing::internal::CaptureStdout();
    g_OutputConsole.Output("a\r\nb\n\rc\n\r\nd");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "a\nb\nc\n\nd");
    EXPECT_EQ(ReadFile(outPath), "a\r\nb\n\rc\n\r\nd");
}

TEST_F(ConsoleTest, LongTextIsCutTo4095BytesEverywhere) {
    ConsoleRouting_SetOutputFile(outPath.c_str());
    std::string text(5000, 'x');
    ::testing::internal::CaptureStdout();
    g_OutputConsole.Output("%s", text.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout().size(), 4095u);
    EXPECT_EQ(ReadFile(outPath).size(), 4095u);
}

TEST_F(ConsoleTest, DebugOutputRoutesDiagnosticsToItsFileAndSwitchesOnTheSilentConsole) {
    ::testing::internal::CaptureStdout();
    g_SilentConsole.Output("before\n");
    ConsoleRouting_SetDebugOutputFile(debugPath.c_str());
    g_DebugConsole.Output("diagnostic %d\n", 7);
    g_SilentConsole.Output("Create Window\n");
    g_OutputConsole.Output("notice\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "diagnostic 7\nCreate Window\nnotice\n");
    EXPECT_EQ(ReadFile(debugPath), "diagnostic 7\n") << "step names and notices go to no file without -output";
}

TEST_F(ConsoleTest, NullFormatPrintsNothing) {
    ::testing::internal::CaptureStdout();
    g_OutputConsole.Output(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}
