#pragma once
// The plain-text clipboard. Without a display it is empty and refuses text.
#include <string>

namespace host::window {

// Puts the text on the clipboard as plain text; false without a display. An empty text
// empties the clipboard.
bool SetClipboardText(const char* text);
// The clipboard's text as UTF-8; empty when it holds no text or there is no display.
std::string GetClipboardText();
bool HasClipboardText();

}  // namespace host::window
