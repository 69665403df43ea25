#pragma once
// The runner's graphics device for the sprite benchmarks: made at the first run, re-made when
// the thread count changes.
#include <cstdint>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "bench/common/SpriteScene.h"

// `onStart` runs once, after the device is first made.
inline void UseRunnerDevice(int32_t threads, void (*onStart)() = nullptr) {
    static bool started = false;
    if (started && g_DeviceThreads == threads) return;
    g_DeviceThreads = threads;
    if (!started) {
        MarkMainThread();
        MemoryManager_Startup();
        // As at start-up: every texture lookup goes through the load manager.
        g_TextureLoadManager = new TextureLoadManager();
        g_TextureLoadManager->Init();
        GR_D3D_Init(int32_t(spritescene::kWidth), int32_t(spritescene::kHeight), 0);
        if (onStart) onStart();
        started = true;
    } else {
        GR_D3D_RecreateDevice();
    }
}
