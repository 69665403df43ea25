#pragma once
// The room draw pass on the CPU device: a back buffer of the test's size bound as the screen
// target (the display size and the shared block's client size follow it), surfaces reset, a
// room of the test's own as the current room, and the application surface's and GUI's state
// put back after each test.
#include <cstring>

#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Room/Room_AppSurface.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MainThread.h"
#include "Win32/Win32_SharedBlock.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

class RoomDrawScene : public GoldenScene {
protected:
    SharedRunnerBlock block{};

    void SetUp() override {
        MarkMainThread();
        GoldenScene::SetUp();
        SharedRunnerBlock_SetDefaults(&block);
        g_SharedRunnerBlock = &block;
        ResetState();
    }
    void TearDown() override {
        ResetState();
        g_SharedRunnerBlock = nullptr;
        g_DisplayWidth = g_DisplayHeight = 0;
        GoldenScene::TearDown();
    }
    static void ResetState() {
        g_RenderTargetStack = {};
        Surface_ResetStack();
        Surface_FreeAllTargets();
        g_NextSurfaceId = 0;
        g_ApplicationSurface = kNoApplicationSurface;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        g_ApplicationSurfaceResizePending = false;
        g_AppSurfaceEnabled = g_AppSurfaceActive = true;
        g_AppSurfaceAutoDraw = true;
        g_PortKeepAspect = false;
        g_GuiWidth = g_GuiHeight = -1;
        g_GuiScaleX = g_GuiScaleY = 1.0f;
        g_GuiOffsetX = g_GuiOffsetY = -1.0f;
        g_GuiMaximise = false;
        CViewCameraManager::FreeAll();
        g_CurrentRoom = nullptr;
    }
    // The back buffer: a target of that size bound as the screen, the display and window that size.
    void BackBuffer(int32_t w, int32_t h) {
        Target(w, h, eSurfaceFormat_RGBA8, true);
        GR_SetViewport(0, 0, w, h);
        g_DisplayWidth = block.clientWidth = w;
        g_DisplayHeight = block.clientHeight = h;
    }
    uint32_t Pixel(int32_t x, int32_t y) {
        GR_Batch_Flush();
        return ReadPixel(frame, x, y);
    }
};
