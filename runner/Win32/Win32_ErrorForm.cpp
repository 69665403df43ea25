#include "Win32/Win32_ErrorForm.h"

#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Win32/Kilnworks.h"
#include "host/window/MessageBox.h"

ErrorFormRecord ErrorFormState = {nullptr, 0};

namespace {
enum : int { kCopy = 1063, kClear = 1064, kAbort = 3, kIgnore = 4 };
}  // namespace

int32_t ErrorForm_Show(ErrorFormRecord* record) {
    if (BreakOnError) BreakIntoDebugger();
    // Let the window settle (and repaint) before the form takes over. Window messages are only
    // pumped on the main thread; an error shown from another thread just waits.
    SleepMicroseconds(100000, false);
    if (IsMainThread()) ProcessMessages();
    SleepMicroseconds(100000, false);
    if (IsMainThread()) ProcessMessages();
    const host::window::BoxButton withIgnore[] = {{kAbort, "Abort"}, {kIgnore, "Ignore"}, {kCopy, "Copy"}, {kClear, "Clear"}};
    const host::window::BoxButton withoutIgnore[] = {{kAbort, "Abort"}, {kCopy, "Copy"}, {kClear, "Clear"}};
    for (;;) {
        // A cleared text shows as a single space.
        const char* shown = record->text ? record->text : " ";
        int pressed = record->ignoreAllowed ? host::window::ShowButtonBox("Code Error", shown, withIgnore, 4)
                                            : host::window::ShowButtonBox("Code Error", shown, withoutIgnore, 3);
        switch (pressed) {
        case -1: return -1;
        case kAbort: return 1;
        case kIgnore: return 0;
        case kCopy:
            if (record->text) host::window::SetClipboardText(record->text);
            break;
        case kClear: record->text = nullptr; break;
        default: break;  // closed without a button: the form stays
        }
    }
}
