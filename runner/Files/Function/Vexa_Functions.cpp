#include "Files/Function/Vexa_Functions.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Graphics/Graphics_Video.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_System.h"
#include "Win32/Win32_Utilities.h"

namespace {

constexpr int kPathSize = 1024;

bool g_OSPaused = false;

// ---- URLs and cloud ---------------------------------------------------------------------------

// The save-area path when the file is there, else the bundle path when it is there, else "".
std::string ExistingPath(const char* name) {
    char path[kPathSize] = "";
    if (FileExistsInSaveArea(name) && ResolveSavePath(path, sizeof path, name) == 0) return path;
    if (FileExistsInBundle(name) && ResolveBundlePath(path, sizeof path, name) == 0) return path;
    return "";
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
    return true;
}

void UrlOpen(RValue& result, int argc, RValue* args, const char* name) {
    if (g_Wallpaper) {
        RaiseRuntimeError("Error :: %s invalid in a Live Wallpaper\n", name);
        return;
    }
    RValue_AssignReal(&result, 0.0);
    if (argc != 1) {
        RaiseRuntimeError("Illegal argument count");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        RaiseRuntimeError("Illegal argument type");
        return;
    }
    const char* text = Arg_GetString(args, 0);
    std::string url = text;
    const char* colon = std::strchr(text, ':');
    if (!colon || colon == text + 1) {
        std::string path = ExistingPath(text);
        if (path.empty() && !FileExistsInSaveArea(text) && !FileExistsInBundle(text)) {
            RaiseRuntimeError(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                "included file.");
            return;
        }
        if (!path.empty()) url = "file:/" + path;
    } else if (StartsWithNoCase(text, "file:/") || StartsWithNoCase(text, "javascript:")) {
        RaiseRuntimeError("Requested URI protocol is not supported.");
        return;
    }
    RValue_AssignReal(&result, OpenURL(url.c_str()));
}

KW_BUILTIN(F_url_open) { (void)self, (void)other, UrlOpen(result, argc, args, "url_open"); }
// The extra arguments of the two longer forms are ignored: the first alone is opened.
KW_BUILTIN(F_url_open_ext) { (void)self, (void)other, UrlOpen(result, argc > 0 ? 1 : argc, args, "url_open_ext"); }
KW_BUILTIN(F_url_open_full) { (void)self, (void)other, UrlOpen(result, argc > 0 ? 1 : argc, args, "url_open_full"); }
KW_BUILTIN(F_url_get_domain) { (void)self, (void)other, (void)argc, (void)args, RValue_SetString(&result, "localhost"); }

// The cloud posts nothing here: the answer is the request counter as it stands.
void AnswerRequestCounter(RValue& result) { RValue_AssignReal(&result, double(g_AsyncRequestCounter.load())); }

bool CloudArguments(RValue& result, int argc, RValue* args) {
    RValue_AssignReal(&result, 0.0);
    if (argc != 2) {
        RaiseRuntimeError("Illegal argument count");
        return false;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING && RValue_Kind(&args[1]) != VALUE_STRING) {
        RaiseRuntimeError("Illegal argument type");
        return false;
    }
    return true;
}

KW_BUILTIN(F_cloud_file_save) {
    (void)self, (void)other;
    if (!CloudArguments(result, argc, args)) return;
    const char* name = Arg_GetString(args, 0);
    std::string path = ExistingPath(name);
    if (path.empty()) {
        g_DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        g_DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    std::string contents;
    char piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) contents.append(piece, n);
    std::fclose(file);
    Cloud_SaveData(contents.c_str(), Arg_GetString(args, 1), nullptr);
    AnswerRequestCounter(result);
}

KW_BUILTIN(F_cloud_string_save) {
    (void)self, (void)other;
    if (!CloudArguments(result, argc, args)) return;
    Cloud_SaveData(Arg_GetString(args, 0), Arg_GetString(args, 1), nullptr);
    AnswerRequestCounter(result);
}

KW_BUILTIN(F_cloud_synchronise) {
    (void)self, (void)other, (void)argc, (void)args;
    Cloud_Synchronise(nullptr);
    AnswerRequestCounter(result);
}

// ---- System and device ------------------------------------------------------------------------

KW_BUILTIN(F_os_get_config) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_SetString(&result, g_ConfigName ? g_ConfigName : "");
}

KW_BUILTIN(F_os_get_info) {
    (void)self, (void)other, (void)argc, (void)args;
    int32_t map = OSInfo_FillAdapterMap();
    char* udid = GetMachineGuid();
    DsMap_AddString(map, "udid", udid);
    MemoryManager_Free(udid);
    DsMap_AddReal(map, "is64bit", 1.0);
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(DS_TAG_MAP, static_cast<uint32_t>(map));
    result.kind = VALUE_REF;
}

KW_BUILTIN(F_os_get_language) { (void)self, (void)other, (void)argc, (void)args, RValue_SetString(&result, GetLocaleLanguage()); }
KW_BUILTIN(F_os_get_region) { (void)self, (void)other, (void)argc, (void)args, RValue_SetString(&result, GetLocaleRegion()); }

KW_BUILTIN(F_os_is_network_connected) {
    (void)self, (void)other;
    int32_t mode = argc > 0 ? Arg_GetInt32(args, 0) : 1;
    if (mode < 0 || mode > 3) {
        RaiseRuntimeError("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", mode);
        RValue_AssignBool(&result, false);
        return;
    }
    RValue_AssignBool(&result, Network_IsInternetConnected());
}

KW_BUILTIN(F_os_is_paused) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignBool(&result, g_OSPaused); }
KW_BUILTIN(F_answer_zero) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignReal(&result, 0.0); }
// The power-save and orientation hooks do nothing on this platform; the arguments are still read.
KW_BUILTIN(F_os_powersave_enable) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    (void)Arg_GetBool(args, 0);
}
KW_BUILTIN(F_os_lock_orientation) {
    (void)self, (void)other;
    KW_ARGS(1);
    (void)Arg_GetReal(args, 0);
    RValue_AssignReal(&result, 0.0);
}
KW_BUILTIN(F_os_set_orientation_lock) {
    (void)self, (void)other;
    KW_ARGS(2);
    (void)Arg_GetBool(args, 0), (void)Arg_GetBool(args, 1);
    RValue_AssignReal(&result, 0.0);
}
KW_BUILTIN(F_window_has_focus) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignBool(&result, Window_HasFocus()); }
KW_BUILTIN(F_answer_false) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignBool(&result, false); }
KW_BUILTIN(F_get_timer) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignReal(&result, double(GetTimeMicroseconds())); }
KW_BUILTIN(F_code_is_compiled) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignBool(&result, true); }
KW_BUILTIN(F_extension_stubfunc_string) { (void)self, (void)other, (void)argc, (void)args, RValue_SetString(&result, ""); }

// ---- Encodings and hashes -----------------------------------------------------------------------

void HexText(const uint8_t* bytes, size_t count, char* out) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        out[i * 2] = kDigits[bytes[i] >> 4];
        out[i * 2 + 1] = kDigits[bytes[i] & 15];
    }
    out[count * 2] = '\0';
}

// Hashes fed piece by piece; MD5 digests are bytes, SHA-1 digests five big-endian words, both
// written as lower-case hexadecimal.
struct Hasher {
    bool sha1 = false;
    MD5Context md5;
    SHA1Context sha;
    explicit Hasher(bool useSha1) : sha1(useSha1) { MD5Init(&md5); }
    void Update(const void* bytes, size_t count) {
        if (count == 0) return;
        if (sha1) sha.Update(bytes, uint32_t(count));
        else MD5Update(&md5, bytes, uint32_t(count));
    }
    std::string Text() {
        char out[41];
        if (sha1) {
            uint8_t digest[20];
            sha.Final();
            sha.Digest(digest);
            HexText(digest, 20, out);
        } else {
            MD5Final(&md5);
            HexText(md5.digest, 16, out);
        }
        return out;
    }
};

void HashUtf8(RValue& result, RValue* args, bool sha1) {
    const char* text = Arg_GetString(args, 0);
    Hasher h(sha1);
    h.Update(text, std::strlen(text));
    RValue_SetString(&result, h.Text().c_str());
}

// Each code point below 65536 as one little-endian 16-bit unit; a larger one as its low 16
// bits, then its bits above bit 15 (not surrogate pairs).
void HashUnicode(RValue& result, RValue* args, bool sha1) {
    const char* cursor = Arg_GetString(args, 0);
    std::vector<uint8_t> units;
    while (*cursor) {
        uint32_t c = Utf8DecodeNext(&cursor);
        units.push_back(uint8_t(c));
        units.push_back(uint8_t(c >> 8));
        if (c >= 65536) {
            units.push_back(uint8_t(c >> 16));
            units.push_back(uint8_t(c >> 24));
        }
    }
    Hasher h(sha1);
    h.Update(units.data(), units.size());
    RValue_SetString(&result, h.Text().c_str());
}

void HashFile(RValue& result, RValue* args, bool sha1) {
    const char* name = Arg_GetString(args, 0);
    Hasher h(sha1);
    char path[kPathSize] = "";
    if (FileExistsInSaveArea(name) && ResolveSavePath(path, sizeof path, name) == 0) {
        std::FILE* file = std::fopen(path, "rb");
        if (!file) {
            RValue_SetString(&result, "");
            return;
        }
        uint8_t piece[2048];
        for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) h.Update(piece, n);
        std::fclose(file);
    } else if (FileExistsInBundle(name)) {
        uint32_t size = 0;
        uint8_t* bytes = ReadBundleFile(name, &size);
        if (!bytes) {
            RValue_SetString(&result, "");
            return;
        }
        h.Update(bytes, size);
        MemoryManager_Free(bytes);
    } else {
        RValue_SetString(&result, "");
        return;
    }
    RValue_SetString(&result, h.Text().c_str());
}

KW_BUILTIN(F_md5_string_utf8) { (void)self, (void)other, (void)argc, HashUtf8(result, args, false); }
KW_BUILTIN(F_sha1_string_utf8) { (void)self, (void)other, (void)argc, HashUtf8(result, args, true); }
KW_BUILTIN(F_md5_string_unicode) { (void)self, (void)other, (void)argc, HashUnicode(result, args, false); }
KW_BUILTIN(F_sha1_string_unicode) { (void)self, (void)other, (void)argc, HashUnicode(result, args, true); }
KW_BUILTIN(F_md5_file) { (void)self, (void)other, (void)argc, HashFile(result, args, false); }
KW_BUILTIN(F_sha1_file) { (void)self, (void)other, (void)argc, HashFile(result, args, true); }

KW_BUILTIN(F_base64_encode) {
    (void)self, (void)other, (void)argc;
    const char* text = Arg_GetString(args, 0);
    int64_t length = int64_t(std::strlen(text));
    std::vector<char> out(size_t(4 * length / 3 + 4));
    Base64_Encode(reinterpret_cast<const uint8_t*>(text), length, out.data(), int64_t(out.size()));
    RValue_SetString(&result, out.data());
}

KW_BUILTIN(F_base64_decode) {
    (void)self, (void)other, (void)argc;
    const char* text = Arg_GetString(args, 0);
    int64_t length = int64_t(std::strlen(text));
    // Zero-filled: the text ends at the first zero byte decoded.
    std::vector<uint8_t> out(size_t(3 * length / 4 + 4), 0);
    Base64_Decode(text, int64_t(out.size()), out.data(), true);
    RValue_SetString(&result, reinterpret_cast<const char*>(out.data()));
}

// ---- Video ----------------------------------------------------------------------------------------

KW_BUILTIN(F_video_open) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    char path[kPathSize] = "";
    if (FileExistsInBundle(name) && ResolveBundlePath(path, sizeof path, name) == 0) {
    } else if (FileExistsInSaveArea(name) && ResolveSavePath(path, sizeof path, name) == 0) {
    } else {
        g_OutputConsole.Output("Unable to find file in bundle or save area, passing to video open as-is (%s)\n", name);
        std::snprintf(path, sizeof path, "%s", name);
    }
    Video_Open(path);
}

KW_BUILTIN(F_video_close) { (void)self, (void)other, (void)argc, (void)args, Video_Close(), RValue_AssignReal(&result, 0.0); }
KW_BUILTIN(F_video_pause) { (void)self, (void)other, (void)argc, (void)args, Video_Pause(), RValue_AssignReal(&result, 0.0); }
KW_BUILTIN(F_video_resume) { (void)self, (void)other, (void)argc, (void)args, Video_Resume(), RValue_AssignReal(&result, 0.0); }

template <void (*Setter)(double)>
void PassReal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(1);
    Setter(Arg_GetReal(args, 0));
    RValue_AssignReal(&result, 0.0);
}

template <double (*Getter)()>
void AnswerReal(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(&result, Getter());
}

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

// The family's own built-ins in registration order. The display, GUI and mouse rows, the input
// recording rows and video_draw join in their places as their parts land.
const Row kBuiltins[] = {
    {"url_open", F_url_open, 1},
    {"url_open_ext", F_url_open_ext, 2},
    {"url_open_full", F_url_open_full, 3},
    {"url_get_domain", F_url_get_domain, 1},
    {"cloud_file_save", F_cloud_file_save, 2},
    {"cloud_string_save", F_cloud_string_save, 2},
    {"cloud_synchronise", F_cloud_synchronise, 0},
    {"os_get_config", F_os_get_config, 0},
    {"os_get_info", F_os_get_info, 0},
    {"os_get_language", F_os_get_language, 0},
    {"os_get_region", F_os_get_region, 0},
    {"os_is_network_connected", F_os_is_network_connected, -1},
    {"os_is_paused", F_os_is_paused, 0},
    {"os_request_permission", F_answer_zero, 1},
    {"os_check_permission", F_answer_zero, 1},
    {"os_powersave_enable", F_os_powersave_enable, 1},
    {"os_lock_orientation", F_os_lock_orientation, 1},
    {"os_set_orientation_lock", F_os_set_orientation_lock, 2},
    {"window_has_focus", F_window_has_focus, 0},
    {"device_get_tilt_x", F_answer_zero, 0},
    {"device_get_tilt_y", F_answer_zero, 0},
    {"device_get_tilt_z", F_answer_zero, 0},
    {"device_is_keypad_open", F_answer_false, 0},
    {"Vexa_IsKeypadOpen", F_answer_false, 0},
    {"get_timer", F_get_timer, 0},
    {"code_is_compiled", F_code_is_compiled, 0},
    {"kwl_release_mode", F_KwlReleaseMode, 1},
    {"extension_stubfunc_string", F_extension_stubfunc_string, 0},
    {"base64_encode", F_base64_encode, 1},
    {"base64_decode", F_base64_decode, 1},
    {"md5_string_utf8", F_md5_string_utf8, 1},
    {"md5_string_unicode", F_md5_string_unicode, 1},
    {"md5_file", F_md5_file, 1},
    {"sha1_string_utf8", F_sha1_string_utf8, 1},
    {"sha1_string_unicode", F_sha1_string_unicode, 1},
    {"sha1_file", F_sha1_file, 1},
    {"video_open", F_video_open, 1},
    {"video_close", F_video_close, 0},
    {"video_pause", F_video_pause, 0},
    {"video_resume", F_video_resume, 0},
    {"video_enable_loop", PassReal<Video_EnableLoop>, 1},
    {"video_seek_to", PassReal<Video_SeekTo>, 1},
    {"video_set_volume", PassReal<Video_SetVolume>, 1},
    {"video_get_duration", AnswerReal<Video_GetDuration>, 0},
    {"video_get_position", AnswerReal<Video_GetPosition>, 0},
    {"video_get_status", AnswerReal<Video_GetStatus>, 0},
    {"video_get_format", AnswerReal<Video_GetFormat>, 0},
    {"video_is_looping", AnswerReal<Video_IsLooping>, 0},
    {"video_get_volume", AnswerReal<Video_GetVolume>, 0},
};

void PlatformHook() {}

}  // namespace

void Vexa_RegisterBuiltins() {
    PlatformHook();
    VirtualKey_RegisterBuiltins();
    for (const Row& row : kBuiltins) Function_Add(row.name, row.function, row.count, false);
    Vexa_RegisterStubs();
    Register_InternalFunctions();
}

void UpdatePauseEventState() {
    if (g_PauseEventRequested) {
        g_DebugConsole.Output("Pause event has been registered for this frame\n");
        g_OSPaused = true;
        g_PauseEventRequested = false;
    } else if (g_OSPaused) {
        g_DebugConsole.Output("Pause event has been unregistered\n");
        g_OSPaused = false;
    }
}

bool Vexa_IsPaused() { return g_OSPaused; }

int32_t Platform_GetOSType() { return 0; }
void Platform_GameEndHook() {}
void Platform_WallpaperHook() {}
