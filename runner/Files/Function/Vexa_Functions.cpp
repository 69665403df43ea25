#include "Files/Function/Vexa_Functions.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Video.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Room/Room_AppSurface.h"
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

// ---- Display, GUI and mouse -------------------------------------------------------------------

KW_BUILTIN(F_display_get_dpi_x) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignReal(&result, GetDisplayDpiX()); }
KW_BUILTIN(F_display_get_dpi_y) { (void)self, (void)other, (void)argc, (void)args, RValue_AssignReal(&result, GetDisplayDpiY()); }

// The GUI built-ins change what the display transform is computed from; before the first GUI
// pass there is nothing to update yet.
void UpdateGuiTransform() {
    if (g_GuiTransformReady) Display_UpdateTransform();
}

KW_BUILTIN(F_display_set_gui_size) {
    (void)self, (void)other;
    KW_ARGS(2);
    g_GuiWidth = Arg_GetInt32(args, 0);
    g_GuiHeight = Arg_GetInt32(args, 1);
    g_GuiMaximise = false;
    g_GuiScaleX = g_GuiScaleY = 1.0f;
    g_GuiOffsetX = g_GuiOffsetY = kGuiOffsetNotGiven;
    UpdateGuiTransform();
    RValue_AssignReal(&result, 0.0);
}

// (xscale, yscale, xoffset, yoffset), any of them left out; (-1, -1) keeps the defaults.
KW_BUILTIN(F_display_set_gui_maximise) {
    (void)self, (void)other, (void)result;
    g_GuiMaximise = true;
    g_GuiOffsetX = g_GuiOffsetY = kGuiOffsetNotGiven;
    g_GuiScaleX = g_GuiScaleY = 1.0f;
    g_GuiWidth = g_GuiHeight = -1;
    const bool defaults = argc == 2 && Arg_GetReal(args, 0) == -1.0 && Arg_GetReal(args, 1) == -1.0;
    if (!defaults) {
        float* targets[] = {&g_GuiScaleX, &g_GuiScaleY, &g_GuiOffsetX, &g_GuiOffsetY};
        for (int i = 0; i < argc && i < 4; ++i) *targets[i] = float(Arg_GetReal(args, i));
    }
    UpdateGuiTransform();
}

// The set GUI size, else the window's (maximised, or no application surface) or the application
// surface's, over the scale.
int32_t GuiExtent(int32_t set, float scale, int32_t window, int32_t surface) {
    int32_t size = set;
    if (size < 0) size = g_GuiMaximise || !g_AppSurfaceActive ? window : surface;
    return int32_t(float(size) / (scale == 0.0f ? 1.0f : scale));
}

KW_BUILTIN(F_display_get_gui_width) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, GuiExtent(g_GuiWidth, g_GuiScaleX, Window_GetWidth(), g_ApplicationSurfaceWidth));
}
KW_BUILTIN(F_display_get_gui_height) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, GuiExtent(g_GuiHeight, g_GuiScaleY, Window_GetHeight(), g_ApplicationSurfaceHeight));
}

KW_BUILTIN(F_application_surface_enable) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (g_AppSurfaceEnabled) {
        g_AppSurfaceSavedWidth = g_ApplicationSurfaceWidth;
        g_AppSurfaceSavedHeight = g_ApplicationSurfaceHeight;
    }
    g_AppSurfaceEnabled = Arg_GetReal(args, 0) > 0.5;
}
KW_BUILTIN(F_application_surface_is_enabled) {
    (void)self, (void)other, (void)argc, (void)args, RValue_AssignBool(&result, g_AppSurfaceEnabled);
}
KW_BUILTIN(F_application_surface_draw_enable) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    g_AppSurfaceAutoDraw = Arg_GetReal(args, 0) > 0.5;
}
KW_BUILTIN(F_application_surface_is_draw_enabled) {
    (void)self, (void)other, (void)argc, (void)args, RValue_AssignBool(&result, g_AppSurfaceAutoDraw);
}
KW_BUILTIN(F_application_get_position) {
    (void)self, (void)other, (void)argc, (void)args;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Window_GetLetterbox(&left, &top, &right, &bottom);
    const double rect[4] = {double(left), double(top), double(right), double(bottom)};
    Result_SetRealArray(&result, rect, 4);
}

KW_BUILTIN(F_device_mouse_raw_x) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, MouseDevice_GetRawX(Arg_GetInt32(args, 0)));
}
KW_BUILTIN(F_device_mouse_raw_y) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, MouseDevice_GetRawY(Arg_GetInt32(args, 0)));
}

// The device's window position in GUI coordinates; undefined for a device outside 0 to 9.
void MouseToGui(RValue& result, int argc, RValue* args, bool y) {
    KW_ARGS(1);
    const int32_t device = Arg_GetInt32(args, 0);
    if (device < 0 || device >= kMouseDevices) return;
    float guiX = 0.0f, guiY = 0.0f;
    Display_TransformPoint(float(MouseDevice_GetRawX(device)), float(MouseDevice_GetRawY(device)), &guiX, &guiY);
    RValue_AssignReal(&result, std::floor(y ? guiY : guiX));
}
KW_BUILTIN(F_device_mouse_x_to_gui) { (void)self, (void)other, MouseToGui(result, argc, args, false); }
KW_BUILTIN(F_device_mouse_y_to_gui) { (void)self, (void)other, MouseToGui(result, argc, args, true); }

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

// ---- Input recording ------------------------------------------------------------------------------

KW_BUILTIN(F_debug_input_record) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    InputRecording_Start(Arg_GetInt32(args, 0));
}
KW_BUILTIN(F_debug_input_save) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    InputRecording_Save(Arg_GetString(args, 0));
}
// Playback starts whatever the load did: a failed load plays an earlier recording, if any.
KW_BUILTIN(F_debug_input_playback) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    InputPlayback_Load(Arg_GetString(args, 0));
    InputPlayback_Start();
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


// video_draw's surface and the buffer frames are decoded into, at the frame size last seen.
struct VideoTarget {
    int32_t surface = -1;
    int32_t buffer = -1;
    uint32_t width = 0, height = 0;
};
VideoTarget g_VideoTarget;

constexpr int32_t kSurfaceTag = 0x8000004;
constexpr int32_t kRgba8 = 6;

void FreeVideoTarget() {
    VideoTarget& t = g_VideoTarget;
    if (t.surface >= 0 && Surface_Exists(t.surface)) Surface_Free(t.surface, true);
    if (t.buffer >= 0 && GetBufferByIndex(t.buffer)) DestroyBuffer(t.buffer);
    t = VideoTarget{};
}

// A surface and a buffer of the frame's size (1 x 1 until the player knows it).
void EnsureVideoTarget() {
    VideoTarget& t = g_VideoTarget;
    if (t.surface < 0 || !Surface_Exists(t.surface) || t.buffer < 0 || !GetBufferByIndex(t.buffer)) {
        FreeVideoTarget();
        t.surface = Surface_Create(1, 1, -1, kRgba8);
        t.buffer = CreateBuffer(4, eBuffer_Fixed, 1);
    }
    const auto width = uint32_t(Video_GetFrameWidth()), height = uint32_t(Video_GetFrameHeight());
    if (width == 0 || height == 0 || (width == t.width && height == t.height)) return;
    FreeVideoTarget();
    t.width = width, t.height = height;
    const bool depth = g_SurfaceDepthEnabled;
    g_SurfaceDepthEnabled = true;
    t.surface = Surface_Create(int32_t(width), int32_t(height), -1, kRgba8);
    g_SurfaceDepthEnabled = depth;
    // The player bounds a frame's size, so the byte count fits the buffer's 32-bit size.
    t.buffer = CreateBuffer(int32_t(uint64_t(width) * height * 4), eBuffer_Fixed, 1);
}

void VideoDrawResult(RValue& result, int32_t code, int32_t surface) {
    const int32_t items[3] = {0, surface, -1};
    Result_SetRefArray(&result, kSurfaceTag, items, 3);
    if (result.arr && result.arr->length == 3) RValue_InitReal(&result.arr->items[0], double(code));
}

// [code, the video surface, surface -1]: code 0 while playing, -1 without a player or after it
// failed; the frame due is decoded into the buffer and copied into the surface.
KW_BUILTIN(F_video_draw) {
    (void)self, (void)other, (void)argc, (void)args;
    VideoTarget& t = g_VideoTarget;
    const auto error = int32_t(Video_GetError());
    if (Video_GetStatus() == 3.0) {
        VideoDrawResult(result, error, t.surface >= 0 ? t.surface : -1);
        return;
    }
    if (error == -1) {
        FreeVideoTarget();
        VideoDrawResult(result, -1, -1);
        return;
    }
    EnsureVideoTarget();
    IBuffer* buffer = GetBufferByIndex(t.buffer);
    if (!buffer || t.surface < 0) {
        VideoDrawResult(result, -1, -1);
        return;
    }
    const uint32_t width = t.width ? t.width : 1, height = t.height ? t.height : 1;
    const int32_t drawn = Video_Draw(buffer->m_pData, width, height);
    if (drawn == 0) {
        VideoDrawResult(result, -1, -1);
        return;
    }
    if (drawn == 1) BufferSurface_WritePixels(t.surface, false, buffer->m_pData);
    VideoDrawResult(result, error, t.surface);
}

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

// The family's own built-ins in registration order.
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
    {"display_get_dpi_x", F_display_get_dpi_x, 0},
    {"display_get_dpi_y", F_display_get_dpi_y, 0},
    {"display_set_gui_size", F_display_set_gui_size, 2},
    {"display_set_gui_maximise", F_display_set_gui_maximise, 2},
    {"display_set_gui_maximize", F_display_set_gui_maximise, 2},
    {"display_get_gui_width", F_display_get_gui_width, 0},
    {"display_get_gui_height", F_display_get_gui_height, 0},
    {"application_surface_enable", F_application_surface_enable, 1},
    {"application_surface_is_enabled", F_application_surface_is_enabled, 0},
    {"application_surface_draw_enable", F_application_surface_draw_enable, 1},
    {"application_surface_is_draw_enabled", F_application_surface_is_draw_enabled, 0},
    {"application_get_position", F_application_get_position, 0},
    {"device_mouse_raw_x", F_device_mouse_raw_x, 1},
    {"device_mouse_raw_y", F_device_mouse_raw_y, 1},
    {"device_mouse_x_to_gui", F_device_mouse_x_to_gui, 1},
    {"device_mouse_y_to_gui", F_device_mouse_y_to_gui, 1},
    {"device_mouse_check_button", F_device_mouse_check_button, 2},
    {"device_mouse_check_button_pressed", F_device_mouse_check_button_pressed, 2},
    {"device_mouse_check_button_released", F_device_mouse_check_button_released, 2},
    {"device_mouse_x", F_device_mouse_x, 1},
    {"device_mouse_y", F_device_mouse_y, 1},
    {"base64_encode", F_base64_encode, 1},
    {"base64_decode", F_base64_decode, 1},
    {"md5_string_utf8", F_md5_string_utf8, 1},
    {"md5_string_unicode", F_md5_string_unicode, 1},
    {"md5_file", F_md5_file, 1},
    {"sha1_string_utf8", F_sha1_string_utf8, 1},
    {"sha1_string_unicode", F_sha1_string_unicode, 1},
    {"sha1_file", F_sha1_file, 1},
    {"debug_input_record", F_debug_input_record, 1},
    {"debug_input_save", F_debug_input_save, 1},
    {"debug_input_playback", F_debug_input_playback, 1},
    {"video_open", F_video_open, 1},
    {"video_close", F_video_close, 0},
    {"video_pause", F_video_pause, 0},
    {"video_resume", F_video_resume, 0},
    {"video_draw", F_video_draw, 0},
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

// ---- Variables ------------------------------------------------------------------------------------

bool SetVariable(RValue* out, double value) {
    RValue_AssignReal(out, value);
    return true;
}
bool Get_os_type(CInstance*, int32_t, RValue* out) { return SetVariable(out, Platform_GetOSType()); }
bool Get_minus_one(CInstance*, int32_t, RValue* out) { return SetVariable(out, -1.0); }
bool Get_os_version(CInstance*, int32_t, RValue* out) { return SetVariable(out, GetSystemVersion()); }
bool Get_browser_width(CInstance*, int32_t, RValue* out) { return SetVariable(out, Window_GetWidth()); }
bool Get_browser_height(CInstance*, int32_t, RValue* out) { return SetVariable(out, Window_GetHeight()); }

}  // namespace

void OS_RegisterVariables() {
    BuiltinVariable_Add("os_type", Get_os_type, nullptr);
    BuiltinVariable_Add("os_device", Get_minus_one, nullptr);
    BuiltinVariable_Add("os_version", Get_os_version, nullptr);
    BuiltinVariable_Add("os_browser", Get_minus_one, nullptr);
    BuiltinVariable_Add("browser_width", Get_browser_width, nullptr);
    BuiltinVariable_Add("browser_height", Get_browser_height, nullptr);
}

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

float TransformMouseX(float x, float y) {
    float guiX = 0.0f, guiY = 0.0f;
    Display_TransformPoint(x, y, &guiX, &guiY);
    return guiX;
}
float TransformMouseY(float x, float y) {
    float guiX = 0.0f, guiY = 0.0f;
    Display_TransformPoint(x, y, &guiX, &guiY);
    return guiY;
}

int32_t MouseDevice_GetRawX(int32_t device) {
    return device >= 0 && device < kMouseDevices ? g_FrameInput.deviceX[device] : 0;
}
int32_t MouseDevice_GetRawY(int32_t device) {
    return device >= 0 && device < kMouseDevices ? g_FrameInput.deviceY[device] : 0;
}

float ViewTransformX(float x, float y) {
    const float* m = GR_GetMatrixPointer(0);
    return x * m[0] + y * m[4] + m[12] + float(Window_GetWidth() / 2);
}
float ViewTransformY(float x, float y) {
    const float* m = GR_GetMatrixPointer(0);
    return x * m[1] + y * m[5] + m[13] + float(Window_GetHeight() / 2);
}

int StrNICmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }

void VideoDraw_Reset() { FreeVideoTarget(); }

int32_t Platform_GetOSType() { return 0; }
void Platform_GameEndHook() {}
void Platform_WallpaperHook() {}
