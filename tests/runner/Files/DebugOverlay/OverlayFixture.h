#pragma once
// The overlay on a virtual clock with the runner's input state cleared: each test starts with
// the overlay hidden, no profile begun and any GUI frame of an earlier test rendered away.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstring>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"

class OverlayTest : public ::testing::Test {
protected:
    static inline int64_t now = 0;

    void SetUp() override {
        MemoryManager_Startup();
        static const VirtualClock kClock{[](void*) { return now; }, [](void*, int64_t us) { now += us; }, nullptr};
        now = 1000000;
        Timing_SetVirtualClock(&kClock);  // the runner clock reads 0 now
        std::memset(&g_FrameInput, 0, sizeof g_FrameInput);
        g_WindowWidth = 640;
        g_WindowHeight = 480;
        delta_time = 16666;
        g_DebugOverlayScale = 1.0f;
        g_DebugOverlayAlpha = 0.8f;
        g_DebugOverlayMask = 0;
        g_DebugOverlayMinimised = 0;
        // Close whatever an earlier test left open, hidden, so nothing is drawn.
        DebugOverlay_NewFrame();
        DebugOverlay_RenderGuiFrame();
        DebugOverlay_Draw();
    }
    void TearDown() override {
        DebugOverlay_RenderGuiFrame();
        g_DebugOverlayMask = 0;
        g_DebugOverlayScale = 1.0f;
        Timing_SetVirtualClock(nullptr);
    }
    // One frame: start, `work` microseconds, draw.
    void Frame(int64_t work) {
        DebugOverlay_NewFrame();
        now += work;
        DebugOverlay_Draw();
    }
};
