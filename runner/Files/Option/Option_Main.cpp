#include "Files/Option/Option_Main.h"

#include <cstdlib>
#include <cstring>

#include "Files/Base/Instance_Bounds.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_String.h"
#include "Files/Extension/Extension_Native.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Json.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Run/Run_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Interface.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Window.h"

bool g_OptionStartFullscreen = false;
bool g_OptionErrorsAlwaysAbort = false;
int32_t g_GameVersionMajor = 0, g_GameVersionMinor = 0, g_GameVersionBuild = 0, g_GameVersionRevision = 0;

namespace {

// The chunk's 64-bit flags as last read; the bits nothing reads stay here.
uint64_t g_OptionFlags = 0;

constexpr uint32_t kHeaderBytes = 64; // marker .. constant count

bool Bit(uint64_t flags, int bit) { return (flags >> bit & 1u) != 0; }

int32_t LoadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint64_t LoadU64(const uint8_t* p) {
    return static_cast<uint32_t>(LoadI32(p)) | static_cast<uint64_t>(static_cast<uint32_t>(LoadI32(p + 4))) << 32;
}

// Leading blanks, an optional sign, decimal digits up to the first other character; none is 0.
int32_t ReadInteger(const char* text) { return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0; }

void ApplyFlags(uint64_t flags) {
    g_OptionFlags = flags;
    g_OptionStartFullscreen = Bit(flags, 0) && !g_InAWindow;
    g_OptionShowCursor = Bit(flags, 4);
    g_OptionAllowFullscreenKey = Bit(flags, 9);
    g_FreezeWhenUnfocused = Bit(flags, 15);
    g_OptionErrorsAlwaysAbort = Bit(flags, 21);
    CollisionRoundedMode = Bit(flags, 27);
    // A live wallpaper never reads outside its sandbox.
    FileSandboxDisabled = Bit(flags, 28) && !g_Wallpaper;
    CowArrayMode = Bit(flags, 29);
    StrictJsonParsing = !Bit(flags, 30);
    StrictNumberParsing = !Bit(flags, 31);
    MethodCallOtherIsSelf = !Bit(flags, 32);
    Audio_SetErrorsFatal(!Bit(flags, 33));
    g_AllowDeprecatedFunctions = Bit(flags, 34);
    if (!Bit(flags, 35)) g_PrimitiveOffsetX = g_PrimitiveOffsetY = 0.0f;
    g_OptionSystemCursorPosition = Bit(flags, 36);
}

void ApplyConstant(const char* name, const char* value) {
    if (!std::strcmp(name, "@@SleepMargin")) {
        g_SleepMargin = ReadInteger(value);
    } else if (!std::strcmp(name, "@@DrawColour")) {
        uint32_t colour = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
        g_InitialDrawColour = colour;
        g_DrawColour = colour;
    } else if (!std::strcmp(name, "@@VersionMajor")) {
        g_GameVersionMajor = ReadInteger(value);
    } else if (!std::strcmp(name, "@@VersionMinor")) {
        g_GameVersionMinor = ReadInteger(value);
    } else if (!std::strcmp(name, "@@VersionBuild")) {
        g_GameVersionBuild = ReadInteger(value);
    } else if (!std::strcmp(name, "@@VersionRevision")) {
        g_GameVersionRevision = ReadInteger(value);
    }
}

} // namespace

void Option_Reset() {
    g_OptionStartFullscreen = false;
    g_OptionShowCursor = true;
    g_OptionAllowFullscreenKey = true;
    g_FreezeWhenUnfocused = false;
    g_OptionErrorsAlwaysAbort = false;
    // The reset bits 1, 3, 5, 20 and 22 are only stored.
    g_OptionFlags &= ~(uint64_t{1} << 0 | uint64_t{1} << 1 | uint64_t{1} << 3 | uint64_t{1} << 4 | uint64_t{1} << 5 |
                       uint64_t{1} << 9 | uint64_t{1} << 15 | uint64_t{1} << 20 | uint64_t{1} << 21 |
                       uint64_t{1} << 22);
    g_OptionFlags |= uint64_t{1} << 4 | uint64_t{1} << 9;
    ShowErrorDialogs = true;
}

bool Option_Load(const uint8_t* payload, uint32_t length, const uint8_t*) {
    if (!payload || length < 4) return true;
    if (LoadI32(payload) >= 0) return true; // the older layout: nothing of it is read
    if (length < 8 || LoadI32(payload + 4) != 2) return false;
    if (length < kHeaderBytes) return false;
    ApplyFlags(LoadU64(payload + 8));
    Window_SetColour(static_cast<uint32_t>(LoadI32(payload + 20)));
    int32_t count = LoadI32(payload + 60);
    // A count past the chunk is cut to the constants that are there.
    uint64_t fit = (length - kHeaderBytes) / 8;
    uint64_t n = count < 0 ? 0 : static_cast<uint64_t>(count);
    if (n > fit) n = fit;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* entry = payload + kHeaderBytes + 8 * i;
        const char* name = nullptr;
        const char* value = nullptr;
        if (!Image_ReadString(static_cast<uint32_t>(LoadI32(entry)), &name) ||
            !Image_ReadString(static_cast<uint32_t>(LoadI32(entry + 4)), &value) || !name)
            continue;
        ApplyConstant(name, value ? value : "");
    }
    return true;
}

void Platform_IniOptionsHook(IniFile*) {}

void Option_ReadIniSettings(IniFile* ini) {
    if (!ini) return;
    // std::map keeps the sections in the byte order of their names.
    for (const auto& [name, section] : ini->Sections()) {
        auto file = section.keys.find("PreGraphicsInitFile");
        if (file == section.keys.end()) continue;
        auto arg = section.keys.find("PreGraphicsInitArg");
        Extension_PreGraphicsInit(file->second.value.c_str(), "PreGraphicsInitialisation",
                                  arg == section.keys.end() ? "" : arg->second.value.c_str());
    }
    if (!g_NoVertexBuffersFromCommandLine && !g_MultiVertexBuffersFromCommandLine) {
        if (const char* v = ini->GetValue("Windows", "VertexBufferMethod")) {
            switch (ReadInteger(v)) {
            case 0: SingleVertexBuffer = true; NoVertexBuffers = false; break;
            case 1: SingleVertexBuffer = false; NoVertexBuffers = false; break;
            case 2: SingleVertexBuffer = false; NoVertexBuffers = true; break;
            default: break;
            }
        }
    }
    if (!g_ManualVSyncFromCommandLine)
        if (const char* v = ini->GetValue("Windows", "AlternateSyncMethod")) ManualVSync = ReadInteger(v) != 0;
    if (!g_SleepMarginFromCommandLine)
        if (const char* v = ini->GetValue("Windows", "SleepMargin")) {
            int32_t margin = ReadInteger(v);
            g_SleepMargin = margin < 0 ? 0 : margin;
        }
}

char* BrowseForGameFile() { return nullptr; }
