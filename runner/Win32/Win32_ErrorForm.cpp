#include "Win32/Win32_ErrorForm.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Win32/Kilnworks.h"
#include "host/dialog/Dialog.h"
#include "host/window/Clipboard.h"

ErrorFormRecord ErrorFormState = {nullptr, 0};

namespace {

enum : int { kCopy = 1063, kClear = 1064, kAbort = 3, kIgnore = 4 };

void Win8_NotSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(&result, 0.0);
    g_DebugConsole.Output("Windows8 functionality not supported\n");
}

void Uwp_NotSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(&result, 0.0);
    g_DebugConsole.Output("Windows UWP functionality not supported\n");
}

struct Row {
    const char* name;
    int32_t count;
};

const Row kWin8[] = {
    {"win8_livetile_tile_notification", 4}, {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1}, {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1}, {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6}, {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3}, {"win8_share_screenshot", 2},
    {"win8_share_file", 3}, {"win8_share_url", 3},
    {"win8_share_text", 3}, {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3}, {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4}, {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1}, {"win8_search_enable", 1},
    {"win8_search_disable", 0}, {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0}, {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1}, {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1}, {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1}, {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1}, {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};

const Row kUwp[] = {
    {"uwp_livetile_tile_clear", 0}, {"uwp_livetile_badge_notification", 1},
    {"uwp_livetile_badge_clear", 0}, {"uwp_livetile_queue_enable", 1},
    {"uwp_secondarytile_pin", 8}, {"uwp_secondarytile_delete", 1},
    {"uwp_secondarytile_badge_notification", 2}, {"uwp_secondarytile_tile_clear", 1},
    {"uwp_secondarytile_badge_clear", 1}, {"uwp_livetile_notification_begin", 1},
    {"uwp_livetile_notification_secondary_begin", 2}, {"uwp_livetile_notification_expiry", 1},
    {"uwp_livetile_notification_tag", 1}, {"uwp_livetile_notification_text_add", 1},
    {"uwp_livetile_notification_image_add", 1}, {"uwp_livetile_notification_end", 0},
    {"uwp_livetile_notification_template_add", 1}, {"uwp_appbar_enable", 1},
    {"uwp_appbar_add_element", 7}, {"uwp_appbar_remove_element", 1},
    {"uwp_device_touchscreen_available", 0},
};

} // namespace

void ErrorForm_Create() {}

int32_t ErrorForm_Show(ErrorFormRecord* record) {
    if (BreakOnError) BreakIntoDebugger();
    // Let the window settle (and repaint) before the form takes over. Window messages are only
    // pumped on the main thread; an error shown from another thread just waits.
    SleepMicroseconds(100000, false);
    if (IsMainThread()) ProcessMessages();
    SleepMicroseconds(100000, false);
    if (IsMainThread()) ProcessMessages();

    host::dialog::Request form;
    form.kind = host::dialog::Kind::Buttons;
    form.icon = host::dialog::Icon::Error;
    form.caption = "Code Error";
    form.buttons.push_back({kAbort, "Abort"});
    if (record->ignoreAllowed && !g_OptionErrorsAlwaysAbort) form.buttons.push_back({kIgnore, "Ignore"});
    form.buttons.push_back({kCopy, "Copy"});
    form.buttons.push_back({kClear, "Clear"});
    // No one to answer without a window: the shown error ends the game.
    form.terminal = false;
    form.noWindowAnswer = kAbort;
    for (;;) {
        form.text = record->text ? record->text : " ";
        switch (host::dialog::Show(form).button) {
        case -1: return -1;
        case kAbort: return 1;
        case kIgnore: return 0;
        case kCopy:
            if (record->text) host::window::SetClipboardText(record->text);
            break;
        case kClear: record->text = nullptr; break;
        default: break;  // Escape or the close box: the form stays
        }
    }
}

void UnsupportedPlatform_RegisterBuiltins() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find(kWin8[0].name, &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    for (const Row& r : kWin8) Function_Add(r.name, Win8_NotSupported, r.count, false);
    for (const Row& r : kUwp) Function_Add(r.name, Uwp_NotSupported, r.count, false);
}
