// A runner that calls game_change at once: it makes its shared block, puts it in the full-screen
// state asked for and hands over to `program`. game_change ends this process; reaching the end
// of main means it returned.
//   game_change_parent <program> <working-folder suffix> <parameters> windowed|exclusive|borderless
#include <cstring>

#include "Files/Support/Win32/Support_GameChange.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"

int main(int argc, char** argv) {
    if (argc < 5) return 20;
    MarkMainThread();
    MemoryManager_Startup();
    SharedRunnerBlock_Init();
    if (!g_RunnerBlockMapped) return 21;
    g_SharedRunnerBlock->clientWidth = 320;
    g_SharedRunnerBlock->clientHeight = 200;
    g_SharedRunnerBlock->fullscreen = std::strcmp(argv[4], "windowed") != 0;
    g_SharedRunnerBlock->borderlessFullscreen = std::strcmp(argv[4], "borderless") == 0;
    GameChange_WithProgram(argv[1], argv[2], argv[3]);
    return 7;
}
