#include "Files/Support/Win32/Support_GameChange.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Sound/Audio_Interface.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/proc/Process.h"
#include "host/window/Window.h"

namespace hw = host::window;

namespace {

constexpr size_t kMaxProgramPath = 1023;
constexpr size_t kMaxParameters = 1024;

std::string OwnExecutable() {
    char path[kMaxProgramPath + 2];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) > kMaxProgramPath) return {};
    return std::string(path, size_t(length));
}

// The window as the child is to create it: client size and screen position, the style without
// the visible bit, and the placement record.
void FillBlockFromWindow(SharedRunnerBlock* block) {
    hw::Window* window = g_MainWindow;
    if (!window) {
        block->windowWidth = block->clientWidth;
        block->windowHeight = block->clientHeight;
        return;
    }
    hw::Rect client = window->ClientRect();
    int32_t x = 0, y = 0;
    window->ClientToScreen(&x, &y);
    block->clientWidth = block->windowWidth = client.Width();
    block->clientHeight = block->windowHeight = client.Height();
    block->windowX = x;
    block->windowY = y;
    block->createStyle = window->Style() & ~uint32_t(hw::kStyleVisible);
    block->currentStyle = window->Style();
    hw::Placement placement = window->GetPlacement();
    WindowPlacementRecord& record = block->placement;
    record = WindowPlacementRecord{};
    record.length = sizeof(WindowPlacementRecord);
    record.showCommand = placement.showCommand;
    record.normalLeft = placement.normal.left;
    record.normalTop = placement.normal.top;
    record.normalRight = placement.normal.right;
    record.normalBottom = placement.normal.bottom;
}

// An exclusive full-screen mode cannot be handed over: the child starts in a window covering
// the monitor, marked full screen, so that it switches the mode itself.
void LeaveExclusiveFullscreen(SharedRunnerBlock* block) {
    g_DebugConsole.Output(
        "WARNING: game_change() called while in full-screen mode! This will not transition cleanly due to mode "
        "switching. Use of windowed/borderless full-screen is suggested instead.\n");
    block->fullscreen = 0;
    block->currentStyle = block->createStyle = block->borderlessStyle;
    block->windowX = block->windowY = 0;
    if (g_ActualDisplayWidth > 0 && g_ActualDisplayHeight > 0) {
        block->clientWidth = block->windowWidth = g_ActualDisplayWidth;
        block->clientHeight = block->windowHeight = g_ActualDisplayHeight;
    }
    block->placement.length = 0;  // the child places the window from the geometry above
    block->fullscreen = 1;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

std::vector<std::string> GameChange_SplitParameters(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::string current;
    bool inQuotes = false, pending = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '\\' && p[1] == '"') {
            current += '"';
            pending = true;
            ++p;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            pending = true;  // "" is an empty argument
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (pending) out.push_back(current);
            current.clear();
            pending = false;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending) out.push_back(current);
    return out;
}

void GameChange_WithProgram(const char* program, const char* workingDirectory, const char* parameters) {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    if (!block || !g_RunnerBlockMapped) return;
    if (!program || !*program) return;
    if (!parameters) parameters = "";
    if (!workingDirectory) workingDirectory = "";
    if (std::strlen(parameters) > kMaxParameters || std::strlen(workingDirectory) > kMaxParameters) return;

    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return;
    std::string childDirectory = std::string(cwd) + workingDirectory;
    g_DebugConsole.Output("Setting workingdir to %s\n", childDirectory.c_str());
    if (childDirectory.size() >= PATH_MAX) {
        g_DebugConsole.Output("CreateProcess() failed with error code: 0x%x\n", unsigned(ENAMETOOLONG));
        return;
    }

    if (block->fullscreen && !block->borderlessFullscreen) LeaveExclusiveFullscreen(block);
    else FillBlockFromWindow(block);

    std::vector<std::string> words = GameChange_SplitParameters(parameters);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // The child runs at once (there is no suspended start here), so the block is complete
    // before it is started.
    pid_t pid = -1;
    uint32_t remembered = 0;
    int error = 0;
    if (!SharedRunnerBlock_StartChild(program, argv.data(), childDirectory.c_str(), &pid, &remembered, &error)) {
        g_DebugConsole.Output("CreateProcess() failed with error code: 0x%x\n", unsigned(error));
        return;
    }

    Audio_Quit();
    GR_D3D_Shutdown();
    FreeAllBuffers();
    GC_Finalise();
    FreeAllDataStructures();
    GC_CollectAll();
    GC_ResetGenerations();

    // A child that ends before its first frame would leave this process waiting for ever: its
    // failure becomes ours.
    int status = 0;
    host::proc::WaitResult waited =
        host::proc::WaitForCounterOrExit(pid, &block->presentedFrames, remembered, -1, &status);
    std::fflush(nullptr);
    _exit(waited == host::proc::WaitResult::CounterChanged ? 0 : ExitCodeOf(status));
}

void GameChange(const char* workingDirectory, const char* parameters) {
    std::string self = OwnExecutable();
    if (self.empty()) return;
    GameChange_WithProgram(self.c_str(), workingDirectory, parameters);
}
