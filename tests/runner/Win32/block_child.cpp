// A stand-in for the runner that game_change starts, until the runner's own present loop
// exists: it takes over the shared block from the environment, checks what its parent wrote,
// and either presents one frame (the counter at 0x58) or ends without one.
//   block_child present|exit <client width> <client height> <expected working folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"

int main(int argc, char** argv) {
    if (argc < 5) return 20;
    MarkMainThread();
    MemoryManager_Startup();
    SharedRunnerBlock_Init();
    if (g_OwnRunnerBlock || !g_RunnerBlockMapped) return 10;
    if (std::getenv(kRunnerBlockVariable)) return 11;  // removed at start-up
    if (SharedRunnerBlock_GetWindowWidth() != std::atoi(argv[2]) ||
        SharedRunnerBlock_GetWindowHeight() != std::atoi(argv[3]))
        return 12;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || std::strcmp(cwd, argv[4]) != 0) return 13;
    if (std::strcmp(argv[1], "exit") == 0) return 3;
    g_SharedRunnerBlock->hasFocus = 0;  // something for the parent to see
    SharedRunnerBlock_CountPresentedFrame();
    return 0;
}
