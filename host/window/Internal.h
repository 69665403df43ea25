#pragma once
// Shared between the units of the window layer.
#include <deque>
#include <string>

#include "host/window/Window.h"

namespace host::window {

struct Window::Private {
  // The no-window form keeps the geometry and state the system would keep.
  int32_t x = 0, y = 0;            // client position on the screen
  int32_t width = 0, height = 0;   // client size
  int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  bool visible = false, minimised = false, maximised = false;
  std::string caption;
};

// The thread's message queue.
std::deque<Message>& Queue();
// Turns one input event into messages at the back of the queue.
void Translate(const InputEvent& event);
// Forgets the key, button, focus and pointer state (Shutdown).
void ResetTranslator();
// The window whose keyboard focus the translated events gave (0 none).
WindowHandle TranslatorFocus();
// Every live window, for the translator's broadcasts.
Window* FirstWindow();

}  // namespace host::window
