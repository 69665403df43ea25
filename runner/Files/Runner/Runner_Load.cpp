// Choosing and reading the game data file, options.ini and the debug-symbol file.
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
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
uint8_t* g_DebugSymbols = nullptr;
uint32_t g_DebugSymbolsSize = 0;
const uint8_t* g_CodeMap = nullptr; // N entries
uint32_t g_CodeMapCount = 0;
const uint8_t* g_DebugRecords = nullptr; // M offsets
uint32_t g_DebugRecordCount = 0;

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void ForgetDebugSymbols() {
    if (g_DebugSymbols) MemoryManager_Free(g_DebugSymbols);
    g_DebugSymbols = nullptr;
    g_DebugSymbolsSize = 0;
    g_CodeMap = g_DebugRecords = nullptr;
    g_CodeMapCount = g_DebugRecordCount = 0;
}

// Takes the DBGI tables, checked against the file; anything malformed leaves no debug data.
void ReadDebugSymbols(const std::string& name) {
    uint32_t size = 0;
    uint8_t* data = ReadBundleFile(name.c_str(), &size);
    if (!data) return;
    if (size < 8 || static_cast<uint64_t>(LoadU32(data + 4)) + 8 != size) {
        MemoryManager_Free(data);
        return;
    }
    g_DebugSymbols = data;
    g_DebugSymbolsSize = size;
    for (uint64_t at = 8; at + 8 <= size;) {
        uint32_t tag = LoadU32(data + at), length = LoadU32(data + at + 4);
        if (at + 8 + length > size) break;
        char text[5] = {static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16),
                        static_cast<char>(tag >> 24), 0};
        g_SilentConsole.Output("Process Chunk: %s   %d\n", text, static_cast<int>(length));
        const uint8_t* p = data + at + 8;
        if (tag == 0x49474244u /* DBGI */ && length >= 4) {
            uint64_t n = LoadU32(p);
            if (4 + 4 * n + 4 <= length) {
                uint64_t m = LoadU32(p + 4 + 4 * n);
                if (8 + 4 * n + 4 * m <= length) {
                    g_CodeMap = p + 4;
                    g_CodeMapCount = static_cast<uint32_t>(n);
                    g_DebugRecords = p + 8 + 4 * n;
                    g_DebugRecordCount = static_cast<uint32_t>(m);
                }
            }
        }
        at += 8 + length;
    }
}

std::string FolderOf(const std::string& name) {
    size_t cut = name.find_last_of('/');
    if (cut == std::string::npos) cut = name.find_last_of('\\');
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

} // namespace

const uint8_t* DebugInfo_GetForCode(int32_t codeIndex) {
    if (!g_CodeMap || codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= g_CodeMapCount) return nullptr;
    int32_t record = static_cast<int32_t>(LoadU32(g_CodeMap + 4 * codeIndex));
    if (record < 0 || static_cast<uint32_t>(record) >= g_DebugRecordCount) return nullptr;
    uint32_t offset = LoadU32(g_DebugRecords + 4 * record);
    if (offset == 0 || offset >= g_DebugSymbolsSize) return nullptr;
    return g_DebugSymbols + offset;
}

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
    ForgetDebugSymbols();
}
