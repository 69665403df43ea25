#pragma once
// A plain message box with an OK button and no owner window. Answers the button pressed (1,
// OK); without a display the text goes to standard error and the answer is still 1.

namespace host::window {

int ShowMessageBox(const char* caption, const char* text);

}  // namespace host::window
