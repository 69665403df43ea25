#pragma once
// File services moved to Files/IO/Win32/LoadSave; this unit keeps the message box alone.
#include "Files/IO/Win32/LoadSave.h"

// A modal message; without a window (always, for now) the text goes to standard error.
void ShowMessageBoxUTF8(const char* text, const char* caption);
