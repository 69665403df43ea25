// The runner's process: entry, the outer run loop, runner initialisation, the logged start-up
// sequence, the main loop and the restart check.
#include "Win32/Kilnworks.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/IO/IO_Files.h"
#include "Files/IO/IO_Main.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_RunnerImages.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Run/Run_Main.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_HighScore.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Support/Win32/Support_DialogWindows.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/JobManager.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Crash.h"
#include "Win32/Win32_ErrorForm.h"
#include "Win32/Win32_GameState.h"
#include "Win32/Win32_Paths.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Shutdown.h"
#include "Win32/Win32_Splash.h"
#include "Win32/Win32_Window.h"
#include "host/dialog/Dialog.h"
#include "host/window/Window.h"
#include "wallpaper/wallpaper_functions.h"

char* g_CommandLine = nullptr;
char* g_GameFileName = nullptr;
bool g_Running = false;
bool g_QuitReceived = false;
bool g_RestartRequested = false;
int32_t g_ExitCode = 0;
bool g_HighPriority = true;
bool g_TimerPeriodSet = false;
uint32_t g_TimerPeriod = 0;
int32_t g_SleepMargin = 10;

namespace {

EndProcessHook g_EndProcessHook = nullptr;
int32_t g_SavedSleepMargin = 10;
std::string g_ExecutablePath;
std::string g_ExecutableFolder;

// The timer capabilities of this system: periods from 1 ms.
constexpr int32_t kTimerPeriodMin = 1;
constexpr int32_t kTimerPeriodMax = 1000000;

void SetText(char*& field, const char* text) {
    if (field) MemoryManager_Free(field);
    field = text ? MemoryManager_Strdup(text) : nullptr;
}

void EndTimerPeriod() {
    if (!g_TimerPeriodSet) return;
    g_TimerPeriodSet = false;
    g_DebugConsole.Output("Unsetting previous scheduler resolution of %d\n", static_cast<int>(g_TimerPeriod));
    g_SleepMargin = g_SavedSleepMargin;
}

void RaisePriorities() {
    g_DebugConsole.Output("Attempting to use high process priority settings\n");
    if (setpriority(PRIO_PROCESS, 0, -10) == 0) {
        g_DebugConsole.Output("Set process priority to HIGH_PRIORITY_CLASS\n");
    } else {
        g_DebugConsole.Output("!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x%08x), trying "
                              "ABOVE_NORMAL_PRIORITY_CLASS\n",
                              static_cast<unsigned>(errno));
        if (setpriority(PRIO_PROCESS, 0, -5) == 0)
            g_DebugConsole.Output("Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n");
        else
            g_DebugConsole.Output("!!! Couldn't set priority class of process to ABOVE_NORMAL_PRIORITY_CLASS (error: 0x%08x)\n",
                                  static_cast<unsigned>(errno));
    }
    sched_param param{};
    param.sched_priority = 0;
    int error = pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    if (error == 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -15) == 0)
        g_DebugConsole.Output("Set main thread priority to HIGHEST\n");
    else
        g_DebugConsole.Output("!!! Couldn't set thread priority to HIGHEST (error: 0x%08x)\n",
                              static_cast<unsigned>(error ? error : errno));
    // Timer resolution requests are always honoured here: nothing to ask for.
    // There is no multimedia class scheduler on this system.
    g_DebugConsole.Output("Couldn't set main thread characteristics with AvSetMmThreadCharacteristicsA() - error: 0x%08x\n",
                          static_cast<unsigned>(ENOSYS));
}

// Each "/"-separated piece must name a folder below the current one.
bool SafeRelocationTarget(const std::string& target) {
    if (target.empty() || target[0] == '/') return false;
    size_t start = 0;
    while (start <= target.size()) {
        size_t end = target.find('/', start);
        if (end == std::string::npos) end = target.size();
        std::string piece = target.substr(start, end - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string QuoteArgument(const char* arg) {
    std::string a = arg;
    bool plain = !a.empty();
    for (unsigned char c : a)
        if (c <= 32) plain = false;
    return plain ? a : "\"" + a + "\"";
}

void PumpMessages() {
    if (!IsMainThread()) return;
    // An open queued dialog comes first: it is answered (or drawn) before the game sees input.
    host::dialog::Pump();
    host::window::Message message;
    while (host::window::PeekMessage(&message)) {
        if (message.message == WM_QUIT_MESSAGE) {
            g_Running = false;
            g_QuitReceived = true;
            return;
        }
        if (message.window != 0)
            host::window::DispatchMessage(message);
        else
            Window_HandleMessage(message.message, message.wParam, message.lParam);
    }
}

// Five frames of the splash image while the game loads (about two seconds with an image).
void ShowSplashFrames() {
    if (g_Headless || !HasSplash()) return;
    g_PresentInterval = g_Sync ? 1 : 0;
    bool interpolation = GR_GetInterpolation();
    GR_SetInterpolation(true);
    for (int frame = 0; frame < 5; ++frame) {
        Start_Frame();
        Draw_Clear(0x000000);
        ShowSplash(frame);
        End_Frame(true);
        ProcessMessages();
        GR_Batch_Flush();
    }
    GR_SetInterpolation(interpolation);
    ShowSplash(-1);
}

} // namespace

void Runner_SetGameFileName(const char* name) { SetText(g_GameFileName, name); }
void Runner_SetCommandLine(const char* text) { SetText(g_CommandLine, text); }

void Runner_SetEndProcessHook(EndProcessHook hook) { g_EndProcessHook = hook; }

void Runner_EndProcess(int code) {
    if (g_EndProcessHook) g_EndProcessHook(code);
    // The game ends here too: its temporary folder goes as at a normal shutdown.
    DeleteTempDirectory();
    std::fflush(stdout);
    std::exit(code);
}

void Runner_UncaughtException(const VXKWLException& exception) {
    if (g_EndProcessHook) {
        g_ExitCode = 1;
        g_EndProcessHook(1);
    }
    HandleUncaughtException(exception);
}

void Runner_SetExecutablePath(const char* path) {
    g_ExecutablePath = path ? path : "";
    size_t cut = g_ExecutablePath.find_last_of('/');
    g_ExecutableFolder = cut == std::string::npos ? std::string("./") : g_ExecutablePath.substr(0, cut + 1);
}

const char* Runner_ExecutableFolder() {
    if (g_ExecutablePath.empty()) {
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        buffer[n > 0 ? n : 0] = '\0';
        Runner_SetExecutablePath(buffer);
    }
    return g_ExecutableFolder.c_str();
}

void ProcessMessages() {
    ProfilerScope zone(PZ_ProcessMessages);
    PumpMessages();
}

void SetSchedulerResolution(int32_t period) {
    EndTimerPeriod();
    if (period <= 0) return;
    if (period < kTimerPeriodMin) period = kTimerPeriodMin;
    if (period > kTimerPeriodMax) period = kTimerPeriodMax;
    g_TimerPeriodSet = true;
    g_TimerPeriod = static_cast<uint32_t>(period);
    g_DebugConsole.Output("Setting scheduler resolution to %d\n", period);
    g_SavedSleepMargin = g_SleepMargin;
    if (g_SleepMargin > period) g_SleepMargin = period;
}

int32_t Scheduler_GetResolution() { return g_TimerPeriodSet ? static_cast<int32_t>(g_TimerPeriod) : -1; }

void Runner_RelocateAtFiles(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    for (const std::string& name : names) {
        if (name.find('@') == std::string::npos) continue;
        std::string path = base + name;
        struct stat st;
        // Plain files only; hidden and read-only files stay, as a system file would.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || name[0] == '.' || access(path.c_str(), W_OK) != 0)
            continue;
        std::string target = name;
        for (char& c : target)
            if (c == '@') c = '/';
        if (!SafeRelocationTarget(target)) continue;
        for (size_t at = target.find('/'); at != std::string::npos; at = target.find('/', at + 1))
            mkdir((base + target.substr(0, at)).c_str(), 0755);
        std::rename(path.c_str(), (base + target).c_str());
    }
}

bool InitRunner() {
    try {
        RunnerImages_Init(g_RunnerImageTable);
        InitTimer();
        g_GameSpeed.fps.exchange(0.0);
        g_GameSpeed.fixedRate = true;
        FrameTimer::Init();
        Crc32InitTable();
        HighScore_Init();
        CreateTempDirectory();
        IO_Clear();
        MemoryManager_Startup();
        SharedRunnerBlock_Init();
        Camera_RegisterBuiltins();
        std::setlocale(LC_CTYPE, "C.UTF-8");
        std::setlocale(LC_NUMERIC, "C");
        std::setlocale(LC_TIME, "");
        Port_InitAll();
        Particle_ClearAll();
        Draw_InitCircleTable();
        Runner_ResetGameState();
        TimeSource_Init();
        ProcessMessages();
    } catch (const VXKWLException& e) {
        Runner_UncaughtException(e);
    }
    return true;
}

void StartGame() {
    try {
        MarkMainThread();
        g_SilentConsole.Output("Create Error Form\n");
        ErrorForm_Create();
        if (!g_JobManager) {
            g_JobManager = new JobManager();
            g_JobManager->Init();
        }
        if (!g_TextureLoadManager) {
            g_TextureLoadManager = new TextureLoadManager();
            g_TextureLoadManager->Init();
        }
        MemoryManager_CreateMutex();
        RunnerLoadGame();
        g_SilentConsole.Output("Get Resolution\n");
        PreScanGameData(g_GameData, g_GameDataSize);
        // A damaged file reported by the pre-scan has ended the game before it could start.
        if (FatalErrorRaised) {
            g_ExitCode = 1;
            return;
        }
        Paths_SetGameHeader(g_GameName, g_WindowFlags);
        g_SilentConsole.Output("Create Window\n");
        Window_CreateMain();
        g_SilentConsole.Output("Init Graphics\n");
        g_SilentConsole.Output("GR_D3D_Init()\n");
        if (!GR_D3D_Init(g_WindowWidth, g_WindowHeight, g_WindowFlags)) {
            g_ExitCode = 1; // nothing runs without a device
            return;
        }
        DialogWindows_Install();
        g_SilentConsole.Output("Tileset_InitTextures()\n");
        Tileset_InitTextures();
        g_SilentConsole.Output("Sprite_InitTextures()\n");
        Sprite_InitTextures();
        g_SilentConsole.Output("IO Init\n");
        IO_Init();
        g_SilentConsole.Output("Process Messages\n");
        ProcessMessages();
        g_SilentConsole.Output("Splash!\n");
        ShowSplashFrames();
        g_SilentConsole.Output("Start Frame\n");
        Start_Frame();
        g_SilentConsole.Output("Part Create Textures\n");
        Particle_CreateShapeTextures();
        g_SilentConsole.Output("Debug Init Remote Interface\n");
        Debug_PlatformInit();
        g_SilentConsole.Output("VM Init\n");
        Debug_ClearBreakpoints_Alt();
        if (g_Wallpaper) {
            g_SilentConsole.Output("Wallpaper Network\n");
            NetworkManager::Start();
        }
        g_SilentConsole.Output("Create Load Form\n");
        g_SilentConsole.Output("Do The Work\n");
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        Crc32InitTable();
        if (!LoadGameData()) {
            g_DebugConsole.Output("Failed to load the game\n");
            // A game that failed to load must not report success.
            g_ExitCode = 1;
            return;
        }
        g_OutputConsole.Output("Variable_Global_Init()\n");
        Variable_Global_Init();
        g_OutputConsole.Output("PrepareGame()\n");
        if (!PrepareGame()) {
            g_ExitCode = 1;
            return;
        }
        g_OutputConsole.Output("Run_Start\n");
        Run_Start();
        Audio_PostSystemStatusEvent();
    } catch (const VXKWLException& e) {
        Runner_UncaughtException(e);
    }
}

void Run_ShutdownIO() {
    IO_Shutdown();
    g_profiler.DumpAtExit();
}

void RestartCheck() {
    if (!g_ExitFile) return;
    std::string text = "-game \"" + std::string(g_ExitFile) + "\"";
    if (text.size() > 4095) text.resize(4095);
    Runner_SetCommandLine(text.c_str());
    MemoryManager_Free(g_ExitFile);
    g_ExitFile = nullptr;
    g_RestartRequested = true;
    // The next game of the chain starts with no fatal error behind it.
    FatalErrorRaised = false;
    Paths_ResetSavePrePend();
    Paths_ResetGameDirectory();
}

int Runner_Main(int argc, char** argv) {
    g_ExitCode = 0;
    MarkMainThread();
    MemoryManager_Startup();
    if (argc > 0 && argv[0]) {
        char resolved[4096];
        Runner_SetExecutablePath(realpath("/proc/self/exe", resolved) ? resolved : argv[0]);
    }
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += QuoteArgument(argv[i]);
    }
    Runner_SetCommandLine(line.c_str());
    Runner_RelocateAtFiles(".");

    do {
        // The quit that ended a previous run must not end this one at its first pump.
        host::window::ClearMessageQueue();
        g_RestartRequested = false;
        std::string beside = std::string(Runner_ExecutableFolder()) + "data.win";
        if (FILE* f = std::fopen(beside.c_str(), "rb")) {
            std::fclose(f);
            Runner_SetGameFileName(beside.c_str());
        }
        ParseCommandLine(g_CommandLine);
        // Until the data file's variable tables exist no script exception can be thrown.
        ScriptErrorsShowOnly = true;
        if (g_MinidumpsOn || g_Headless) CrashFilter_Install();
        if (g_GameFileName && *g_GameFileName) {
            char resolved[4096];
            if (realpath(g_GameFileName, resolved)) {
                Runner_SetGameFileName(resolved);
            } else if (g_GameFileName[0] != '/') {
                if (char* cwd = GetCurrentDirectoryUTF8()) {
                    Runner_SetGameFileName((std::string(cwd) + "/" + g_GameFileName).c_str());
                    MemoryManager_Free(cwd);
                }
            }
        }
        if (!InitRunner()) return 0;
        SetSchedulerResolution(kTimerPeriodMin);
        if (g_HighPriority) RaisePriorities();
        StartGame();
        Window_SetFocus();
        Window_ArmFrameTimer();
        if (!g_Headless) {
            while (g_Running) {
                std::memcpy(g_InputStatePrevious, g_InputStateBlock, sizeof g_InputStateBlock);
                Run_Frame();
                PumpMessages();
            }
        }
        if (!g_Running) Run_EndGame();
        Run_ShutdownIO();
        Audio_Quit();
        host::window::PostQuitMessage(0);
        ShutdownRunner();
        RestartCheck();
        Runner_FreeGameState();
    } while (g_RestartRequested);

    host::window::Shutdown();
    EndTimerPeriod();
    std::fflush(stdout);
    return g_ExitCode;
}
