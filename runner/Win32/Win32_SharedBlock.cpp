#include "Win32/Win32_SharedBlock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "host/proc/Process.h"
#include "host/proc/SharedMemory.h"

namespace {

SharedRunnerBlock g_LocalBlock;  // the fallback when no mapping could be made

// The variable's text as a descriptor number; false for anything but hexadecimal digits that
// fit a descriptor.
bool ParseHandle(const char* text, int64_t* out) {
    int64_t value = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else return false;
        value = value * 16 + d;
        if (value > 0x7FFFFFFF) return false;
        ++digits;
    }
    *out = value;
    return digits > 0;
}

}  // namespace

SharedRunnerBlock* g_SharedRunnerBlock = nullptr;
int64_t g_RunnerBlockHandle = -1;
uint8_t g_RunnerBlockMapped = 0;
uint8_t g_OwnRunnerBlock = 1;

void SharedRunnerBlock_SetDefaults(SharedRunnerBlock* block) {
    std::memset(block, 0, sizeof *block);
    block->clientWidth = 640;
    block->clientHeight = 480;
    block->windowWidth = 640;
    block->windowHeight = 480;
    block->windowedWidth = -1;
    block->windowedHeight = -1;
    block->minWidth = block->maxWidth = block->minHeight = block->maxHeight = -1;
    block->hasFocus = 1;
}

void SharedRunnerBlock_Init() {
    if (g_SharedRunnerBlock) return;  // an in-process restart keeps the block it has
    SharedRunnerBlock_SetDefaults(&g_LocalBlock);
    g_SharedRunnerBlock = &g_LocalBlock;

    char text[33] = {};
    if (const char* value = std::getenv(kRunnerBlockVariable)) std::snprintf(text, sizeof text, "%s", value);
    if (text[0] != '\0') {
        int64_t handle = -1;
        int error = EBADF;
        void* view = nullptr;
        if (ParseHandle(text, &handle))
            view = host::proc::MapInheritedSharedMemory(int(handle), sizeof(SharedRunnerBlock), &error);
        if (!view) {
            g_DebugConsole.Output("Unable to map inherited SharedRunnerBlock (error %u)!\n", unsigned(error));
            std::fflush(stdout);
            std::exit(1);
        }
        g_RunnerBlockHandle = handle;
        g_SharedRunnerBlock = static_cast<SharedRunnerBlock*>(view);
        g_OwnRunnerBlock = 0;
        g_RunnerBlockMapped = 1;
        unsetenv(kRunnerBlockVariable);
        return;
    }

    int error = 0;
    int fd = host::proc::CreateSharedMemory("SharedRunnerBlock", sizeof(SharedRunnerBlock), &error);
    if (fd < 0) {
        g_DebugConsole.Output(
            "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be unavailable\n",
            unsigned(error));
        return;
    }
    g_RunnerBlockHandle = fd;
    void* view = host::proc::MapSharedMemory(fd, sizeof(SharedRunnerBlock), &error);
    if (!view) {
        g_DebugConsole.Output("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n",
                              unsigned(error));
        return;
    }
    std::memcpy(view, &g_LocalBlock, sizeof g_LocalBlock);
    g_SharedRunnerBlock = static_cast<SharedRunnerBlock*>(view);
    g_RunnerBlockMapped = 1;
}

void SharedRunnerBlock_ExportHandle() {
    if (!g_RunnerBlockMapped) return;
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(g_RunnerBlockHandle));
    setenv(kRunnerBlockVariable, text, 1);
}

void SharedRunnerBlock_ClearHandle() { unsetenv(kRunnerBlockVariable); }

int32_t SharedRunnerBlock_GetWindowWidth() { return g_SharedRunnerBlock ? g_SharedRunnerBlock->clientWidth : 640; }
int32_t SharedRunnerBlock_GetWindowHeight() { return g_SharedRunnerBlock ? g_SharedRunnerBlock->clientHeight : 480; }

void SharedRunnerBlock_CountPresentedFrame() {
    if (g_SharedRunnerBlock) __atomic_add_fetch(&g_SharedRunnerBlock->presentedFrames, 1u, __ATOMIC_RELEASE);
}

bool SharedRunnerBlock_StartChild(const char* path, char* const argv[], const char* workingDirectory, pid_t* pid,
                                  uint32_t* rememberedCounter, int* error) {
    SharedRunnerBlock_ExportHandle();
    *rememberedCounter = __atomic_load_n(&g_SharedRunnerBlock->presentedFrames, __ATOMIC_ACQUIRE);
    host::proc::SpawnOptions options;
    int fd = int(g_RunnerBlockHandle);
    options.workingDirectory = workingDirectory;
    if (g_RunnerBlockMapped) {
        options.inheritDescriptors = &fd;
        options.inheritCount = 1;
    }
    int rc = host::proc::Spawn(path, argv, options, pid);
    if (rc != 0) {
        if (error) *error = rc;
        SharedRunnerBlock_ClearHandle();
        return false;
    }
    // The child does not take over the variable from our environment afterwards.
    SharedRunnerBlock_ClearHandle();
    g_SharedRunnerBlock->childThreadId = uint32_t(*pid);
    return true;
}

bool SharedRunnerBlock_WaitForChildFrame(pid_t pid, uint32_t remembered, int timeoutMs) {
    return host::proc::WaitForCounterOrExit(pid, &g_SharedRunnerBlock->presentedFrames, remembered, timeoutMs,
                                            nullptr) == host::proc::WaitResult::CounterChanged;
}

void SharedRunnerBlock_Release() {
    if (g_RunnerBlockMapped) host::proc::UnmapSharedMemory(g_SharedRunnerBlock, sizeof(SharedRunnerBlock));
    host::proc::CloseDescriptor(int(g_RunnerBlockHandle));
    g_SharedRunnerBlock = nullptr;
    g_RunnerBlockHandle = -1;
    g_RunnerBlockMapped = 0;
    g_OwnRunnerBlock = 1;
}
