// The frame profiler: the call tree, the text report and the tree sent to the debugger.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/Profiler.h"
#include "Files/Support/Support_Timing.h"
#include "common/TestFiles.h"

namespace {

using testsupport::ReadFile;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

int64_t g_Now = 0;

class ProfilerTest : public ::testing::Test {
protected:
    std::string dumpPath = ::testing::TempDir() + "profile_" + std::to_string(getpid()) + ".txt";
    VirtualClock clock{[](void*) { return g_Now; }, [](void*, int64_t us) { g_Now += us; }, nullptr};

    void SetUp() override {
        g_Now = 1000;
        Timing_SetVirtualClock(&clock);
        std::remove(dumpPath.c_str());
    }
    void TearDown() override {
        g_profiler.Shutdown();
        Timing_SetVirtualClock(nullptr);
        std::remove(dumpPath.c_str());
    }
    // One zone of `us` microseconds.
    static void Zone(int32_t kind, int32_t index, int64_t us) {
        g_profiler.EnterZone(kind, index);
        g_Now += us;
        g_profiler.LeaveZone();
    }
};

template <typename T> T At(const IBuffer& b, int32_t offset) {
    T v;
    std::memcpy(&v, b.m_pData + offset, sizeof v);
    return v;
}

} // namespace

TEST_F(ProfilerTest, AScriptCalledFromTwoZonesIsTwoNodesButOneLineOfTheReport) {
    CCode walk(3, 0);
    walk.m_name = "scr_walk";
    g_profiler.Init(dumpPath.c_str(), 0);
    ASSERT_TRUE(g_profiler.Enabled()); // a report file enables it from the start
    for (int frame = 0; frame < 2; ++frame) {
        g_profiler.BeginFrame();
        ASSERT_TRUE(g_ProfilingActive);
        g_profiler.EnterZone(PROFILE_ENGINE, PZ_HandleStep);
        Zone(PROFILE_SCRIPT, 3, 2000);
        g_profiler.LeaveZone();
        g_profiler.EnterZone(PROFILE_ENGINE, PZ_DrawRoom);
        Zone(PROFILE_SCRIPT, 3, 1000);
        g_Now += 500;
        g_profiler.LeaveZone();
        g_profiler.EndFrame();
    }
    // root, HandleStep, its script, DrawRoom, its script: the second frame adds no node.
    ASSERT_EQ(g_profiler.NodeCount(), 5);
    EXPECT_EQ(g_profiler.Nodes()[2].calls, 2u);
    EXPECT_EQ(g_profiler.Nodes()[2].time, 4000u);
    EXPECT_EQ(g_profiler.Nodes()[3].time, 3000u);
    EXPECT_EQ(g_profiler.FrameCount(), 2);

    g_profiler.DumpAtExit();
    std::string report = ReadFile(dumpPath);
    auto field = [](const char* name, const char* value) {
        return "\n" + std::string(name) + std::string(30 - std::strlen(name), ' ') + " " + value + "\n";
    };
    EXPECT_NE(report.find(field("Frame Count:", "2")), std::string::npos) << report;
    EXPECT_NE(report.find(field("Frame total ms:", "7")), std::string::npos) << report;
    EXPECT_NE(report.find(field("Average frame time(ms):", "3.50")), std::string::npos) << report;
    // Sorted by time: the script (6 ms in 4 calls), HandleStep (4 ms), DrawRoom (3 ms).
    const std::string script = "scr_walk" + std::string(42, ' ') + " 3.000        1.500        2.000\n";
    EXPECT_NE(report.find(script), std::string::npos) << report;
    EXPECT_EQ(report.find("scr_walk"), report.rfind("scr_walk")) << "one merged line";
    size_t scriptAt = report.find("scr_walk"), stepAt = report.find("[HandleStep]"), drawAt = report.find("[DrawRoom]");
    ASSERT_NE(stepAt, std::string::npos);
    ASSERT_NE(drawAt, std::string::npos);
    EXPECT_LT(scriptAt, stepAt);
    EXPECT_LT(stepAt, drawAt);
    EXPECT_EQ(report.find("CALL"), report.find("\n\n") + 2) << "the header follows an empty line";
}

TEST_F(ProfilerTest, ReportsAreWrittenEveryIntervalOrOnlyAtExit) {
    struct Case {
        int32_t seconds;
        bool writtenDuringFrames;
    } cases[] = {{0, false}, {-3, false}, {1, true}};
    for (const Case& c : cases) {
        std::remove(dumpPath.c_str());
        g_profiler.Init(dumpPath.c_str(), c.seconds);
        for (int frame = 0; frame < 4; ++frame) {
            g_profiler.BeginFrame();
            g_Now += 600000;
            g_profiler.EndFrame();
        }
        EXPECT_EQ(Exists(dumpPath), c.writtenDuringFrames) << c.seconds;
        g_profiler.DumpAtExit();
        EXPECT_TRUE(Exists(dumpPath)) << c.seconds;
    }
    // Without a report file nothing is written at exit.
    std::remove(dumpPath.c_str());
    g_profiler.Init(nullptr, 0);
    EXPECT_FALSE(g_profiler.Enabled());
    g_profiler.DumpAtExit();
    EXPECT_FALSE(Exists(dumpPath));
}

TEST_F(ProfilerTest, ASuspendedOrDisabledProfilerCountsNoFrame) {
    g_profiler.Init(nullptr, 0);
    g_profiler.SetEnabled(true);
    g_profiler.BeginFrame();
    EXPECT_TRUE(g_ProfilingActive);
    g_profiler.SetSuspended(true);
    EXPECT_FALSE(g_ProfilingActive);
    g_profiler.EndFrame();
    for (int frame = 0; frame < 3; ++frame) {
        g_profiler.BeginFrame();
        EXPECT_FALSE(g_ProfilingActive);
        Profiler_Zone(PZ_HandleAlarm); // the guarded calls do nothing
        g_Now += 1000;
        Profiler_EndZone();
        g_profiler.EndFrame();
    }
    EXPECT_EQ(g_profiler.FrameCount(), 0);
    EXPECT_EQ(g_profiler.NodeCount(), 1);
    g_profiler.SetSuspended(false);
    g_profiler.SetEnabled(false);
    g_profiler.BeginFrame();
    EXPECT_FALSE(g_ProfilingActive);
    g_profiler.EndFrame();
    EXPECT_EQ(g_profiler.FrameCount(), 0);
}

TEST_F(ProfilerTest, TheTreeGoesToTheDebuggerAndIsReset) {
    g_profiler.Init(nullptr, 0);
    g_profiler.SetEnabled(true);
    IBuffer reply(16, eBuffer_Grow, 1);

    // Before any frame, and while a frame is measured: a single 0.
    g_profiler.WriteTree(&reply);
    EXPECT_EQ(reply.m_Position, 4);
    EXPECT_EQ(At<int32_t>(reply, 0), 0);
    g_profiler.BeginFrame();
    g_profiler.WriteTree(&reply);
    EXPECT_EQ(reply.m_Position, 8);
    g_Now += 2000;
    g_profiler.EndFrame();

    // A frame without zones: the root only, sent as a count of 1 and no record.
    reply.Seek(0, 0);
    g_profiler.WriteTree(&reply);
    ASSERT_EQ(reply.m_Position, 24);
    EXPECT_EQ(At<int32_t>(reply, 0), 1);
    EXPECT_FLOAT_EQ(At<float>(reply, 4), 2.0f);
    EXPECT_EQ(At<int32_t>(reply, 16), 1);
    EXPECT_EQ(At<uint32_t>(reply, 20), 0u);

    // A built-in inside the step: three records, keyed index + kind x 100000.
    g_profiler.BeginFrame();
    g_profiler.BeginStep();
    g_Now += 100;
    Zone(PROFILE_BUILTIN, 7, 300);
    g_profiler.EndStep();
    g_profiler.EndFrame();
    reply.Seek(0, 0);
    g_profiler.WriteTree(&reply);
    ASSERT_EQ(reply.m_Position, 24 + 3 * 20);
    EXPECT_FLOAT_EQ(At<float>(reply, 8), 0.4f); // step time
    EXPECT_EQ(At<int32_t>(reply, 16), 3);
    const int32_t step = 40, builtin = 60; // records follow the root's at 20
    EXPECT_EQ(At<uint32_t>(reply, step), 600000u + PZ_DoAStep);
    EXPECT_EQ(At<uint32_t>(reply, step + 4), 1u);
    EXPECT_EQ(At<uint32_t>(reply, step + 8), 400u);
    EXPECT_EQ(At<int32_t>(reply, step + 12), 2);  // first child: the built-in
    EXPECT_EQ(At<int32_t>(reply, step + 16), -1); // no sibling
    EXPECT_EQ(At<uint32_t>(reply, builtin), 7u);
    EXPECT_EQ(At<uint32_t>(reply, builtin + 8), 300u);
    EXPECT_EQ(At<uint32_t>(reply, 24 + 3 * 20 - 4), 0u);

    // The totals were reset with the tree.
    EXPECT_EQ(g_profiler.FrameCount(), 0);
    EXPECT_EQ(g_profiler.NodeCount(), 1);
}
