#include "host/window/MessageBox.h"

#include <SDL.h>

#include <cstdio>

#include "host/window/Window.h"

namespace host::window {

int ShowMessageBox(const char* caption, const char* text) {
  const char* title = caption ? caption : "";
  const char* body = text ? text : "";
  // With a display the message is a real modal box; without one (tests, servers) it is a line
  // on standard error, which is where such a runner's user looks.
  if (ActiveBackend() == Backend::Sdl &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, body, nullptr) == 0)
    return 1;  // the OK button
  std::fprintf(stderr, "%s%s%s\n", title, *title ? ": " : "", body);
  return 1;
}

}  // namespace host::window
