// Process entry of the runner.
#include <cstdio>

#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

int main(int, char**) {
    MarkMainThread();
    MemoryManager_Startup();
    std::printf("runner: the value layer is in place; loading a game data file is not built yet\n");
    return 0;
}
