#include "Files/Function/Function_Interaction.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/Gesture_Settings.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"
#include "Files/Support/Support_HighScore.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Support/Win32/Support_Dialogs.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Window.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

bool HighScoreLoaded = false;

namespace {

using ButtonFlag = uint8_t (*)(int32_t button, int32_t device);

// The on-screen keyboard is the main window's input-method context: attached while shown. The
// window layer keeps no such context, so these are the bookkeeping the built-ins need.
constexpr int32_t kMainImeContext = 1;
int32_t g_AttachedImeContext = kMainImeContext;
int32_t g_SavedImeContext = 0;
bool g_VirtualKeyboardShown = true;
bool g_DoubleClickEnabled = true;

void SetReal(RValue& result, double value) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitReal(&result, value);
}

// A missing argument reads as 0: scripts may call with fewer than the registered count.
int32_t IntArg(int argc, RValue* args, int32_t i) { return i < argc ? Arg_GetInt32(args, i) : 0; }

// ---- Dialogs ----------------------------------------------------------------------------------

// The text form of argument i ("" when the script passed fewer), as `string` prints it.
std::string TextForm(int argc, RValue* args, int32_t i) {
    if (i >= argc) return {};
    char* text = RValue_PrintToNewText(&args[i]);
    std::string copy = text ? text : "";
    if (text) MemoryManager_Free(text);
    return copy;
}

const char* TextArg(int argc, RValue* args, int32_t i) { return i < argc ? Arg_GetString(args, i) : ""; }

const char* Caption() {
    const char* caption = Window_GetCaption();
    return caption ? caption : "";
}

// A modal box blocks the main thread: a connected debugger's link is serviced meanwhile.
template <typename Show>
void RunModal(Show show, bool debuggerEvent) {
    if (!Debug_IsConnected()) {
        show();
        return;
    }
    if (debuggerEvent && !g_NoDebug) Debug_AddEvent(1, "Show modal dialog");
    Debug_StartModalThread();
    show();
    Debug_StopModalThread();
}

void F_show_message(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    std::string text = TextForm(argc, args, 0);
    RunModal([&] { ShowMessageBoxUTF8(text.c_str()); }, true);
    IO_ClearInputState();
}

void F_show_question(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string text = TextForm(argc, args, 0);
    bool yes = false;
    RunModal([&] { yes = ShowQuestionDialog(Caption(), text.c_str()); }, true);
    SetReal(result, yes ? 1 : 0);
    IO_ClearInputState();
}

void F_show_message_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string text = TextForm(argc, args, 0);
    SetReal(result, QueueMessageDialog(Caption(), text.c_str()));
    IO_ClearInputState();
}

void F_show_question_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string text = TextForm(argc, args, 0);
    SetReal(result, QueueQuestionDialog(Caption(), text.c_str()));
    IO_ClearInputState();
}

// The text is raised as it stands (never as a format); the abort flag changes nothing.
void F_show_error(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 1) Arg_GetBool(args, 1);
    RaiseRuntimeErrorText(TextArg(argc, args, 0));
    if (!g_NoDebug) Debug_AddEvent(1, "Show error");
}

void F_show_info(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_DebugConsole.Output("show_info(str) not supported\n");
    IO_ClearInputState();
}

void F_load_info(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_DebugConsole.Output("load_info(str) not supported\n");
    SetReal(result, 0);
}

// The modal input dialog; false when cancelled.
bool AskInput(int argc, RValue* args, std::string* answer) {
    std::string prompt = TextArg(argc, args, 0);
    std::string fallback = TextForm(argc, args, 1);
    char* text = nullptr;
    bool ok = false;
    RunModal([&] { ok = InputQueryDialog(Caption(), prompt.c_str(), fallback.c_str(), &text); }, false);
    IO_ClearInputState();
    if (ok && text) *answer = text;
    if (text) MemoryManager_Free(text);
    return ok;
}

void F_get_string(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string answer;
    AskInput(argc, args, &answer);
    RValue_SetString(&result, answer.c_str());
}

void F_get_integer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string answer;
    if (AskInput(argc, args, &answer)) SetReal(result, std::atof(answer.c_str()));
}

void F_get_string_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string prompt = TextArg(argc, args, 0);
    std::string fallback = TextForm(argc, args, 1);
    SetReal(result, QueueInputDialog(Caption(), prompt.c_str(), fallback.c_str()));
}

void F_get_login_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string user = TextArg(argc, args, 0);
    SetReal(result, QueueLoginDialog(user.c_str(), TextArg(argc, args, 1)));
}

// A chosen file becomes readable (open) or writable (save) by the file built-ins: its whole
// path only, never the folder it is in.
void FileDialog(RValue& result, int argc, RValue* args, bool save, bool extended) {
    std::string filter = TextArg(argc, args, 0), name = TextArg(argc, args, 1);
    std::string folder = extended ? TextArg(argc, args, 2) : "";
    std::string title = extended ? TextArg(argc, args, 3) : "";
    const char* folderArg = extended ? folder.c_str() : nullptr;
    const char* titleArg = extended ? title.c_str() : nullptr;
    const char* path = save ? Dialog_GetSaveFilename(filter.c_str(), name.c_str(), folderArg, titleArg)
                            : Dialog_GetOpenFilename(filter.c_str(), name.c_str(), folderArg, titleArg);
    if (path) FilePathList_Add(save ? &WriteFileList : &ReadFileList, path, false);
    RValue_SetString(&result, path ? path : "");
    IO_ClearInputState();
}

void F_get_open_filename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileDialog(result, argc, args, false, false);
}
void F_get_save_filename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileDialog(result, argc, args, true, false);
}
void F_get_open_filename_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileDialog(result, argc, args, false, true);
}
void F_get_save_filename_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileDialog(result, argc, args, true, true);
}

// ---- High scores ------------------------------------------------------------------------------

void LoadHighScoresOnce() {
    if (HighScoreLoaded) return;
    HighScore_Load();
    HighScoreLoaded = true;
}

void F_highscore_clear(RValue&, CInstance*, CInstance*, int, RValue*) {
    HighScoreLoaded = true;
    HighScore_Clear();
}

void F_highscore_add(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    LoadHighScoresOnce();
    std::string name = TextArg(argc, args, 0);
    HighScore_Add(name.c_str(), IntArg(argc, args, 1));
}

void F_highscore_value(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LoadHighScoresOnce();
    SetReal(result, HighScore_GetValue(IntArg(argc, args, 0)));
}

void F_highscore_name(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LoadHighScoresOnce();
    RValue_SetString(&result, HighScore_GetName(IntArg(argc, args, 0)));
}

// Ten rows from (x1, y1), names at x1 and scores right-aligned at x2.
void F_draw_highscore(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    LoadHighScoresOnce();
    const int32_t x1 = IntArg(argc, args, 0), y1 = IntArg(argc, args, 1);
    const int32_t x2 = IntArg(argc, args, 2), y2 = IntArg(argc, args, 3);
    const int32_t h = (y2 - y1) / kHighScoreEntries;
    for (int32_t k = 1; k <= kHighScoreEntries; ++k) {
        const float y = float(y1 + (k - 1) * h);
        Text_Draw(float(x1), y, HighScore_GetName(k), -1, -1);
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_GetValue(k));
        Text_Draw(float(x2 - Text_StringWidth(score, -1, 0)), y, score, -1, -1);
    }
}


void CheckButton(RValue& result, int32_t button, int32_t device, ButtonFlag flag) {
    SetReal(result, 0);
    if (device < 0 || device >= kMouseDevices) return;
    if (button >= 1 && button <= kMouseButtons) {
        SetReal(result, flag(button, device) ? 1 : 0);
        return;
    }
    if (button != 0 && button != -1) return;
    bool any = false;
    for (int32_t b = 1; b <= kMouseButtons; ++b) any = any || flag(b, device);
    SetReal(result, (button == 0 ? !any : any) ? 1 : 0);
}

// The key rule of keyboard_check and its pressed and released forms.
bool CheckKey(uint32_t key, uint8_t (*flag)(int32_t)) {
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < kKeyCount && !any; ++k) any = flag(k) != 0;
        return key == 0 ? !any : any;
    }
    return key < uint32_t(kKeyCount) && flag(int32_t(key));
}

void F_keyboard_check(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, CheckKey(uint32_t(IntArg(argc, args, 0)), IO_KeyDown) ? 1 : 0);
}
void F_keyboard_check_pressed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, CheckKey(uint32_t(IntArg(argc, args, 0)), IO_KeyPressed) ? 1 : 0);
}
void F_keyboard_check_released(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, CheckKey(uint32_t(IntArg(argc, args, 0)), IO_KeyReleased) ? 1 : 0);
}

void F_keyboard_check_direct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int32_t key = IntArg(argc, args, 0);
    bool down = false;
    if (key == 1) {
        for (uint32_t k = 8; k <= 254 && !down; ++k) down = host::window::IsKeyDown(k);
    } else if (key >= 0 && key < kKeyCount) {
        down = host::window::IsKeyDown(uint32_t(key));
    }
    SetReal(result, down ? 1 : 0);
}

void F_keyboard_get_numlock(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, host::window::IsNumLockOn() ? 1 : 0);
}

void F_keyboard_set_numlock(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    bool on = argc > 0 && Arg_GetBool(args, 0);
    if (host::window::IsNumLockOn() == on) return;
    IO_SynthesiseKey(host::window::kVkNumLock, true);
    IO_SynthesiseKey(host::window::kVkNumLock, false);
}

// Keys 1..254 go into the window layer's queue and are marked while a script holds them.
void ScriptKey(RValue& result, int argc, RValue* args, bool down) {
    SetReal(result, 0);
    int32_t key = IntArg(argc, args, 0);
    if (key < 1 || key > 254) return;
    IO_SynthesiseKey(uint32_t(key), down);
    g_ScriptPressedKeys[key] = down ? 1 : 0;
}

void F_keyboard_key_press(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ScriptKey(result, argc, args, true);
}
void F_keyboard_key_release(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ScriptKey(result, argc, args, false);
}

void F_keyboard_set_map(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    IO_KeyboardSetMap(IntArg(argc, args, 0), IntArg(argc, args, 1));
}
void F_keyboard_get_map(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, IO_KeyboardGetMap(IntArg(argc, args, 0)));
}
void F_keyboard_unset_map(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
    IO_KeyboardUnsetMap();
}

void F_mouse_check_button(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseCheckButton(result, self, other, IntArg(argc, args, 0), 0);
}
void F_mouse_check_button_pressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseCheckButtonPressed(result, self, other, IntArg(argc, args, 0), 0);
}
void F_mouse_check_button_released(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseCheckButtonReleased(result, self, other, IntArg(argc, args, 0), 0);
}
void F_mouse_wheel_up(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, IO_MouseWheelUp(0)); }
void F_mouse_wheel_down(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, IO_MouseWheelDown(0)); }

void F_keyboard_virtual_show(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
    if (g_SavedImeContext != 0) g_AttachedImeContext = g_SavedImeContext;
    g_VirtualKeyboardShown = true;
}

// Only the context goes: the window layer's text input stays on, or typing would stop.
void F_keyboard_virtual_hide(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
    int32_t detached = g_AttachedImeContext;
    g_AttachedImeContext = 0;
    if (g_SavedImeContext == 0) g_SavedImeContext = detached;
    g_VirtualKeyboardShown = false;
}

void F_keyboard_virtual_status(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitBool(&result, g_VirtualKeyboardShown);
}

void F_keyboard_virtual_height(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, 0); }

void F_keyboard_virtual_set_position(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    IO_SetVirtualKeyboardPosition(IntArg(argc, args, 0), IntArg(argc, args, 1));
}

void F_keyboard_clear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    int32_t key = IntArg(argc, args, 0);
    ProcessMessages();
    IO_KeyboardClear(key);
}

void F_mouse_clear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    int32_t button = IntArg(argc, args, 0);
    ProcessMessages();
    if (button != -1) {
        IO_MouseClearButton(button, 0);
        return;
    }
    for (int32_t b = 1; b <= kMouseButtons; ++b) IO_MouseClearButton(b, 0);
}

void F_io_clear(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
    ProcessMessages();
    IO_ClearInputState();
}

void F_device_mouse_dbclick_enable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc > 0) g_DoubleClickEnabled = Arg_GetBool(args, 0);
}

void F_browser_input_capture(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, 0); }

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

const Row kRows[] = {
    {"show_message", F_show_message, 1},
    {"show_question", F_show_question, 1},
    {"show_message_async", F_show_message_async, 1},
    {"show_question_async", F_show_question_async, 1},
    {"show_error", F_show_error, 2},
    {"show_info", F_show_info, 0},
    {"load_info", F_load_info, 1},
    {"highscore_clear", F_highscore_clear, 0},
    {"highscore_add", F_highscore_add, 2},
    {"highscore_value", F_highscore_value, 1},
    {"highscore_name", F_highscore_name, 1},
    {"draw_highscore", F_draw_highscore, 4},
    {"get_integer", F_get_integer, 2},
    {"get_integer_async", F_get_string_async, 2},
    {"get_string", F_get_string, 2},
    {"get_string_async", F_get_string_async, 2},
    {"get_login_async", F_get_login_async, 2},
    {"get_open_filename", F_get_open_filename, 2},
    {"get_save_filename", F_get_save_filename, 2},
    {"get_open_filename_ext", F_get_open_filename_ext, 4},
    {"get_save_filename_ext", F_get_save_filename_ext, 4},
    {"keyboard_get_numlock", F_keyboard_get_numlock, 0},
    {"keyboard_set_numlock", F_keyboard_set_numlock, 1},
    {"keyboard_key_press", F_keyboard_key_press, 1},
    {"keyboard_key_release", F_keyboard_key_release, 1},
    {"keyboard_set_map", F_keyboard_set_map, 2},
    {"keyboard_get_map", F_keyboard_get_map, 1},
    {"keyboard_unset_map", F_keyboard_unset_map, 0},
    {"keyboard_check", F_keyboard_check, 1},
    {"keyboard_check_pressed", F_keyboard_check_pressed, 1},
    {"keyboard_check_released", F_keyboard_check_released, 1},
    {"keyboard_check_direct", F_keyboard_check_direct, 1},
    {"mouse_check_button", F_mouse_check_button, 1},
    {"mouse_check_button_pressed", F_mouse_check_button_pressed, 1},
    {"mouse_check_button_released", F_mouse_check_button_released, 1},
    {"mouse_wheel_up", F_mouse_wheel_up, 0},
    {"mouse_wheel_down", F_mouse_wheel_down, 0},
    {"keyboard_virtual_show", F_keyboard_virtual_show, 4},
    {"keyboard_virtual_hide", F_keyboard_virtual_hide, 0},
    {"keyboard_virtual_status", F_keyboard_virtual_status, 0},
    {"keyboard_virtual_height", F_keyboard_virtual_height, 0},
    {"keyboard_virtual_set_position", F_keyboard_virtual_set_position, 2},
    {"keyboard_clear", F_keyboard_clear, 1},
    {"mouse_clear", F_mouse_clear, 1},
    {"io_clear", F_io_clear, 0},
    {"device_mouse_dbclick_enable", F_device_mouse_dbclick_enable, 0},
    {"browser_input_capture", F_browser_input_capture, 1},
};

}  // namespace

void MouseCheckButton(RValue& result, CInstance*, CInstance*, int32_t button, int32_t device) {
    CheckButton(result, button, device, IO_MouseButtonDown);
}
void MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int32_t button, int32_t device) {
    CheckButton(result, button, device, IO_MouseButtonPressed);
}
void MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int32_t button, int32_t device) {
    CheckButton(result, button, device, IO_MouseButtonReleased);
}

bool Fast_keyboard_check(uint32_t key) { return CheckKey(key, IO_KeyDown); }

bool Interaction_ImeContextAttached() { return g_AttachedImeContext != 0; }

void F_device_mouse_check_button(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseCheckButton(result, self, other, IntArg(argc, args, 1), IntArg(argc, args, 0));
}
void F_device_mouse_check_button_pressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseCheckButtonPressed(result, self, other, IntArg(argc, args, 1), IntArg(argc, args, 0));
}
void F_device_mouse_check_button_released(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseCheckButtonReleased(result, self, other, IntArg(argc, args, 1), IntArg(argc, args, 0));
}
void F_device_mouse_x(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, Window_ViewsMouseGetX(IntArg(argc, args, 0)));
}
void F_device_mouse_y(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, Window_ViewsMouseGetY(IntArg(argc, args, 0)));
}

void Interaction_RegisterBuiltins() {
    Window_SetCaption(kDefaultCaption);
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.count, false);
    Gesture_RegisterBuiltins();
}

// The "Interaction.." group. A pre-scan that runs again in the same process finds the names
// registered already.
void InitFunctions_Interaction() {
    int32_t id = -1;
    if (Function_Find("keyboard_check", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Interaction_RegisterBuiltins();
}
