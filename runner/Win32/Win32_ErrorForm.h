#pragma once
// The modal error form ("Code Error"): the error text with Abort, Ignore (only when the error
// may be ignored), Copy and Clear. Until the dialogs land it is the host's button box, which
// lays the text out itself; without a display the text goes to standard error. Main thread.
#include <cstdint>

// The pending error: the text lives only while the form is open.
struct ErrorFormRecord {
    char* text;
    uint8_t ignoreAllowed;
};
extern ErrorFormRecord ErrorFormState;

// 1 when the player chose Abort, 0 for Ignore, -1 when no form could be shown (taken as
// Ignore). Copy puts the text on the clipboard and Clear forgets it; neither closes the form.
int32_t ErrorForm_Show(ErrorFormRecord* record);
