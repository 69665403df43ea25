#pragma once
// Modal message boxes with no owner window, and the plain-text clipboard. Without a display a
// box's text goes to standard error and the clipboard is empty.
#include <string>

namespace host::window {

// A plain box with an OK button. Answers the button pressed (1, OK); without a display the
// answer is still 1.
int ShowMessageBox(const char* caption, const char* text);

struct BoxButton {
  int id;
  const char* text;
};
// A box with these buttons, left to right; the first answers Return. Answers the id of the
// button pressed (ids are not negative), -2 when the box was closed without one, or -1 when no
// box can be shown (no display): the text then goes to standard error.
int ShowButtonBox(const char* caption, const char* text, const BoxButton* buttons, int count);

// Puts the text on the clipboard as plain text; false without a display. An empty text
// empties the clipboard.
bool SetClipboardText(const char* text);
// The clipboard's text as UTF-8; empty when it holds no text or there is no display.
std::string GetClipboardText();
bool HasClipboardText();

}  // namespace host::window
