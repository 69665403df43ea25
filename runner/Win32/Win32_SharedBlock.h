#pragma once
// The shared runner block: window geometry, styles, fullscreen state and the hand-over signals
// of game_change, shared with the runner it starts. A runner started normally makes its own
// block; one started by game_change maps its parent's, named by the descriptor number in
// "KILNWORKS_RUNNER_BLOCK_HANDLE". The window code keeps its state here either way.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The system's window-placement record: 44 bytes, its length field 44.
struct WindowPlacementRecord {
    uint32_t length;
    uint32_t flags;
    uint32_t showCommand;
    int32_t minX, minY;
    int32_t maxX, maxY;
    int32_t normalLeft, normalTop, normalRight, normalBottom;
};
static_assert(sizeof(WindowPlacementRecord) == 44);

// 136 bytes, the same layout in both processes.
struct SharedRunnerBlock {
    int32_t clientWidth;       // 0x00
    int32_t clientHeight;      // 0x04
    int32_t windowWidth;       // 0x08
    int32_t windowHeight;      // 0x0C
    int32_t windowX;           // 0x10
    int32_t windowY;           // 0x14
    int32_t windowedWidth;     // 0x18, -1 none
    int32_t windowedHeight;    // 0x1C
    uint32_t createStyle;      // 0x20
    uint32_t currentStyle;     // 0x24
    uint32_t borderlessStyle;  // 0x28
    uint32_t borderedStyle;    // 0x2C
    int32_t minWidth;          // 0x30, 0 or less: no limit
    int32_t maxWidth;          // 0x34
    int32_t minHeight;         // 0x38
    int32_t maxHeight;         // 0x3C
    uint8_t hasFocus;          // 0x40
    uint8_t fullscreen;        // 0x41
    uint8_t exclusiveFullscreenActive;  // 0x42
    uint8_t borderlessFullscreen;       // 0x43
    uint8_t padding0[4];       // 0x44
    uint64_t windowHandle;     // 0x48
    uint32_t childThreadId;    // 0x50
    uint8_t padding1[4];       // 0x54
    uint32_t presentedFrames;  // 0x58
    WindowPlacementRecord placement;  // 0x5C
};
static_assert(sizeof(SharedRunnerBlock) == 136);
static_assert(offsetof(SharedRunnerBlock, hasFocus) == 0x40);
static_assert(offsetof(SharedRunnerBlock, windowHandle) == 0x48);
static_assert(offsetof(SharedRunnerBlock, childThreadId) == 0x50);
static_assert(offsetof(SharedRunnerBlock, presentedFrames) == 0x58);
static_assert(offsetof(SharedRunnerBlock, placement) == 0x5C);

constexpr const char* kRunnerBlockVariable = "KILNWORKS_RUNNER_BLOCK_HANDLE";

extern SharedRunnerBlock* g_SharedRunnerBlock;  // never null after Init
extern int64_t g_RunnerBlockHandle;             // the memfd descriptor, -1 none
extern uint8_t g_RunnerBlockMapped;
extern uint8_t g_OwnRunnerBlock;

// The values of a new block.
void SharedRunnerBlock_SetDefaults(SharedRunnerBlock* block);

// Inherits the parent's block or makes an own one. An inherited block that cannot be mapped
// (bad number, not a 136-byte sealed memfd) prints the message and ends the process with 1.
void SharedRunnerBlock_Init();
void SharedRunnerBlock_ExportHandle();
void SharedRunnerBlock_ClearHandle();
int32_t SharedRunnerBlock_GetWindowWidth();
int32_t SharedRunnerBlock_GetWindowHeight();

// The frame present's part: counts a presented frame (the parent of game_change waits on it).
void SharedRunnerBlock_CountPresentedFrame();

// game_change's part of the hand-over after the block is filled: exports the handle, starts
// the child with the block's descriptor inherited, stores its thread id at 0x50 and answers
// the remembered counter. The variable is removed again when the child cannot be started
// (answer false, *error set).
bool SharedRunnerBlock_StartChild(const char* path, char* const argv[], const char* workingDirectory, pid_t* pid,
                                  uint32_t* rememberedCounter, int* error);
// Waits until the counter differs from `remembered` (true) or the child has ended (false).
bool SharedRunnerBlock_WaitForChildFrame(pid_t pid, uint32_t remembered, int timeoutMs);

// Unmaps and closes the block and returns to the state before Init (shutdown, tests).
void SharedRunnerBlock_Release();
