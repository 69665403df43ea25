#include "host/window/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "host/window/Window.h"

namespace host::window {

namespace {

// Without a display the message is a line on standard error, which is where such a runner's
// user looks.
void PrintToStderr(const char* caption, const char* text) {
  std::fprintf(stderr, "%s%s%s\n", caption, *caption ? ": " : "", text);
}

}  // namespace

int ShowMessageBox(const char* caption, const char* text) {
  const char* title = caption ? caption : "";
  const char* body = text ? text : "";
  if (ActiveBackend() == Backend::Sdl &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, body, nullptr) == 0)
    return 1;  // the OK button
  PrintToStderr(title, body);
  return 1;
}

int ShowButtonBox(const char* caption, const char* text, const BoxButton* buttons, int count) {
  const char* title = caption ? caption : "";
  const char* body = text ? text : "";
  if (ActiveBackend() == Backend::Sdl && count > 0) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (int i = 0; i < count; ++i)
      data.push_back({i == 0 ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, buttons[i].id, buttons[i].text});
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = title;
    box.message = body;
    box.numbuttons = count;
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) return pressed < 0 ? -2 : pressed;
  }
  PrintToStderr(title, body);
  return -1;
}

bool SetClipboardText(const char* text) {
  return ActiveBackend() == Backend::Sdl && SDL_SetClipboardText(text ? text : "") == 0;
}

std::string GetClipboardText() {
  if (ActiveBackend() != Backend::Sdl || !SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();  // an empty text on failure; always ours to free
  std::string copy = text ? text : "";
  SDL_free(text);
  return copy;
}

bool HasClipboardText() { return ActiveBackend() == Backend::Sdl && SDL_HasClipboardText(); }

}  // namespace host::window
