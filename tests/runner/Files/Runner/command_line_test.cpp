// The command line: tokens, switches, arguments and the parameter list.
#include <string>
#include <vector>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Platform/MemoryManager.h"
#include "runner/RuntimeFixture.h"

namespace {

class CommandLineTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Runner_SetGameFileName(nullptr);
        g_HighPriority = true;
    }
    void TearDown() override {
        Runner_SetGameFileName(nullptr);
        ParseCommandLine("runner");
        RuntimeTest::TearDown();
    }
    static std::vector<std::string> Parameters() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < GetParameterCount(); ++i) {
            char* p = GetParameterString(i);
            out.emplace_back(p);
            MemoryManager_Free(p);
        }
        return out;
    }
    static std::string Game() { return g_GameFileName ? g_GameFileName : "<none>"; }
};

} // namespace

TEST_F(CommandLineTest, TokensAndParameterList) {
    struct Case {
        const char* line;
        std::vector<std::string> parameters;
    };
    const Case cases[] = {
        {"runner -game data.win", {"runner", "-game", "data.win"}},
        {"  runner\t-game   \"my game.win\"  ", {"runner", "-game", "my game.win"}},
        {"runner \"\" x", {"runner", "", "x"}},
        {"runner \"sp\"lit\" q\"", {"runner", "split q"}},
        {"runner \xC3\xA9t\xC3\xA9 \"\xE2\x82\xAC x\"", {"runner", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC x"}},
    };
    for (const Case& c : cases) {
        ParseCommandLine(c.line);
        EXPECT_EQ(Parameters(), c.parameters) << c.line;
    }
    EXPECT_EQ(GetParameterString(3), nullptr);
    EXPECT_EQ(GetParameterString(-1), nullptr);
}

TEST_F(CommandLineTest, GameSwitches) {
    ParseCommandLine("runner -game a.win -game b.win");
    EXPECT_EQ(Game(), "b.win") << "the last -game wins";
    Runner_SetGameFileName(nullptr);
    ParseCommandLine("runner -dir -game c.win");
    EXPECT_EQ(Game(), "<none>") << "-dir takes -game as its argument";
    ParseCommandLine("runner -game");
    EXPECT_EQ(Game(), "") << "a missing argument reads as empty";
}

TEST_F(CommandLineTest, DebugOnlyWithoutAGameFileYet) {
    g_DebugOverlayMinimised = 0;
    ParseCommandLine("runner -debug");
    EXPECT_TRUE(g_DebugMode);
    EXPECT_EQ(g_DebugOverlayMask, 0x40000002u);
    EXPECT_EQ(g_DebugOverlayMinimised, 0x40000002u) << "the FPS window starts collapsed";
    Runner_SetGameFileName("/games/data.win"); // data.win beside the executable
    ParseCommandLine("runner -debug");
    EXPECT_FALSE(g_DebugMode);
    EXPECT_EQ(g_DebugOverlayMask, 0u) << "the mask is reset by every parse";
}

TEST_F(CommandLineTest, SettingsAndPerParseResets) {
    ParseCommandLine("runner -noaudio -inawindow -oldexec -ext -sleepmargin 4 -monitor span -profiledump p.txt 5 "
                     "-normalprocesspriority -headless -audiodebug");
    EXPECT_TRUE(g_NoAudio);
    EXPECT_TRUE(g_InAWindow);
    EXPECT_FALSE(g_CodeExecutionEnabled);
    EXPECT_TRUE(g_NoExtensionCalls);
    EXPECT_EQ(g_SleepMargin, 4);
    EXPECT_TRUE(g_SleepMarginFromCommandLine);
    EXPECT_EQ(g_MonitorChoice, MONITOR_SPAN);
    EXPECT_STREQ(g_ProfileDumpFile, "p.txt");
    EXPECT_EQ(g_ProfileDumpSeconds, 5);
    EXPECT_FALSE(g_HighPriority);
    EXPECT_TRUE(g_Headless);
    EXPECT_EQ(g_DebugOverlayMask & 0x40000010u, 0x40000010u);
    g_DebugOverlayMinimised = 0;
    ParseCommandLine("runner -audiodebug");
    EXPECT_EQ(g_DebugOverlayMinimised, 0u) << "the Audio window opens expanded";
    ParseCommandLine("runner -monitor 2");
    EXPECT_FALSE(g_NoAudio);
    EXPECT_FALSE(g_InAWindow);
    EXPECT_TRUE(g_CodeExecutionEnabled);
    EXPECT_EQ(g_MonitorChoice, MONITOR_INDEX);
    EXPECT_EQ(g_MonitorIndex, 2);
    EXPECT_EQ(g_SleepMargin, 4) << "other settings keep their value";
    g_Headless = false;
    g_SleepMargin = 10;
    g_SleepMarginFromCommandLine = false;
}

TEST_F(CommandLineTest, DecimalArguments) {
    EXPECT_EQ(CommandLine_ReadDecimal("  -12ms"), -12);
    EXPECT_EQ(CommandLine_ReadDecimal("abc"), 0);
    EXPECT_EQ(CommandLine_ReadDecimal("99999999999"), INT32_MAX);
}

TEST_F(CommandLineTest, LongTokensAreCutAndExtraTokensStillAct) {
    std::string longToken(5000, 'a');
    std::string line = "runner " + longToken + " x";
    ParseCommandLine(line.c_str());
    std::vector<std::string> p = Parameters();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].size(), 4095u);
    EXPECT_EQ(p[2], "x") << "the rest of a cut token is skipped, not taken as a new token";

    line = "runner";
    for (int i = 0; i < 150; ++i) line += " t" + std::to_string(i);
    line += " -game late.win";
    ParseCommandLine(line.c_str());
    EXPECT_EQ(GetParameterCount(), 100);
    EXPECT_EQ(Game(), "late.win") << "tokens past the list still act as switches";
}
