#pragma once
// The modal error form ("Code Error"): the error text with Abort, Ignore (only when the error
// may be ignored and errors do not always abort), Copy and Clear, shown by the host's dialog
// layer. Without a window the text goes to standard error and the form answers Abort. Main
// thread. The same unit registers the built-ins of other Windows editions, which only log.
#include <cstdint>

// The pending error: the text lives only while the form is open.
struct ErrorFormRecord {
    char* text;
    uint8_t ignoreAllowed;
};
extern ErrorFormRecord ErrorFormState;

// The start-up step "Create Error Form": nothing, the form is made when it is shown.
void ErrorForm_Create();
// 1 when the player chose Abort, 0 for Ignore, -1 when a window could not show the form (taken
// as Ignore). Copy puts the text on the clipboard and Clear forgets it (a single space stays
// on show); neither closes the form, nor do Escape and the close box.
int32_t ErrorForm_Show(ErrorFormRecord* record);

// The Windows 8 and Windows UWP built-ins: each answers 0 and logs that it is not supported.
void UnsupportedPlatform_RegisterBuiltins();
