// Choosing and reading the game data file, options.ini and the debug-symbol file.
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/IO/IO_Files.h"
#include "Files/Option/Option_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

int32_t g_OrientLandscape = 0, g_OrientLandscapeFlipped = 0, g_OrientPortrait = 0, g_OrientPortraitFlipped = 0;

namespace {

bool g_OwnsGameData = false;
// The debug-symbol file goes whole to the debug information, which checks it.
void ReadDebugSymbols(const std::string& name) {
    uint32_t size = 0;
    uint8_t* data = ReadBundleFile(name.c_str(), &size);
    if (data) DebugInfo_LoadSymbols(data, size);
}

std::string FolderOf(const std::string& name) {
    size_t cut = name.find_last_of('/');
    if (cut == std::string::npos) cut = name.find_last_of('\\');
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

} // namespace

static int32_t IniTruth(const char* value) {
    if (!std::strcmp(value, "True")) return 1;
    if (!std::strcmp(value, "False")) return 0;
    return CommandLine_ReadDecimal(value) != 0;
}

void ApplyOptionsIni(IniFile* ini) {
    Option_ReadIniSettings(ini);
    if (!ini) return;
    struct {
        const char* key;
        int32_t* value;
    } orient[] = {{"OrientLandscape", &g_OrientLandscape},
                  {"OrientLandscapeFlipped", &g_OrientLandscapeFlipped},
                  {"OrientPortrait", &g_OrientPortrait},
                  {"OrientPortraitFlipped", &g_OrientPortraitFlipped}};
    for (auto& o : orient)
        if (const char* v = ini->GetValue("DEFAULT", o.key)) *o.value = IniTruth(v);
    if (const char* v = ini->GetValue("DEFAULT", "Debug")) {
        if (CommandLine_ReadDecimal(v) != 0) {
            g_DebugMode = true;
            g_DebugOverlayMask = 0x40000002;
        } else {
            g_DebugMode = false;
        }
    }
    if (const char* v = ini->GetValue("DEFAULT", "Trace")) g_Trace = CommandLine_ReadDecimal(v) != 0;
}

bool RunnerLoadGame() {
    g_SilentConsole.Output("RunnerLoadGame: %s\n", g_GameFileName ? g_GameFileName : "(null)");
    if (!g_CompiledCodeInfo) g_CompiledCodeInfo = new CompiledCodeInfo{};
    Code_FillCompiledCodeInfo(g_CompiledCodeInfo);
    g_CodeEntryCount = g_CompiledCodeInfo->functionCount;

    std::string chosen;
    bool inBundle = false;
    if (g_GameFileName && *g_GameFileName) {
        // The game file is the user's choice: its folder is the bundle and the working
        // directory, so it loads from wherever it is.
        GetWorkingDirectory(g_GameFileName);
        char path[2048];
        if (FileExistsInBundle(g_GameFileName)) {
            ResolveBundlePath(path, sizeof path, g_GameFileName);
            inBundle = true;
        } else {
            ResolveSavePath(path, sizeof path, g_GameFileName);
            g_SilentConsole.Output("not in bundle\n");
        }
        chosen = path;
    } else {
        char* browsed = g_Headless ? nullptr : BrowseForGameFile();
        if (!browsed) {
            Runner_EndProcess(1);
            return false;
        }
        chosen = browsed;
        MemoryManager_Free(browsed);
    }
    g_SilentConsole.Output("RunnerLoadGame() - %s\n", chosen.c_str());
    Runner_SetGameFileName(chosen.c_str());
    g_SilentConsole.Output("VXG Game launching. Game file: %s\n", chosen.c_str());

    std::string folder = FolderOf(chosen);
    if (!folder.empty() || chosen.find_first_of("/\\") != std::string::npos) {
        std::string iniName = folder + "/options.ini";
        g_SilentConsole.Output("Checking if INIFile exists at %s\n", iniName.c_str());
        if (FileExistsInBundle(iniName.c_str())) {
            g_SilentConsole.Output("INIFile %s Exists, loading....\n", iniName.c_str());
            delete g_OptionsIni;
            g_OptionsIni = new IniFile(iniName.c_str(), true, true);
        }
    }
    Platform_IniOptionsHook(g_OptionsIni);
    ApplyOptionsIni(g_OptionsIni);

    size_t dot = chosen.find_last_of('.');
    if (dot != std::string::npos) {
        std::string debugName = chosen.substr(0, dot) + ".vxdebug";
        if (FileExistsInBundle(debugName.c_str())) ReadDebugSymbols(debugName);
    }

    if (!g_GameData) {
        int64_t start = GetTimeMicroseconds();
        uint32_t size = 0;
        uint8_t* data = inBundle ? ReadBundleFile(chosen.c_str(), &size) : ReadSaveFile(chosen.c_str(), &size);
        if (data) {
            GameData_SetImage(data, size);
            g_OwnsGameData = true;
            g_SilentConsole.Output("Loaded File %s(%d)\n", chosen.c_str(), static_cast<int>(size));
        } else {
            g_OutputConsole.Output("FAILED to load File %s\n", chosen.c_str());
        }
        g_OutputConsole.Output("Reading File %s took %d ms\n", chosen.c_str(),
                               static_cast<int>((GetTimeMicroseconds() - start) / 1000));
    }
    if (!g_GameData) {
        std::string text = "Unable to find game!!: " + chosen;
        ShowMessageBoxUTF8(text.c_str());
        Runner_EndProcess(1);
        return false;
    }
    return true;
}

void ReleaseGameData() {
    delete g_CompiledCodeInfo;
    g_CompiledCodeInfo = nullptr;
    if (g_OwnsGameData && g_GameData) MemoryManager_Free(g_GameData);
    g_OwnsGameData = false;
    GameData_SetImage(nullptr, 0);
    delete g_OptionsIni;
    g_OptionsIni = nullptr;
    DebugInfo_ReleaseSymbols();
}
