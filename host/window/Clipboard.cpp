#include "host/window/Clipboard.h"

#include <SDL.h>

#include "host/window/Window.h"

namespace host::window {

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
