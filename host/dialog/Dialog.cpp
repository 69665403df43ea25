#include "host/dialog/Dialog.h"

#include <SDL.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <utility>

#include "host/window/Window.h"

namespace host::dialog {

namespace {

struct Scripted {
  Response response;
  std::string browseTo;
};

bool g_scripted = false;
std::deque<Scripted> g_answers;
std::vector<Request> g_shown;

struct Modeless {
  bool open = false;
  Request request;
  Completion done = nullptr;
  void* context = nullptr;
};
Modeless g_modeless;
unsigned g_modelessSerial = 0;

const WindowForms* g_forms = nullptr;

bool IsBox(Kind kind) { return kind == Kind::Message || kind == Kind::Buttons; }

// Input, login and file dialogs go to the installed window forms while they can draw.
bool FormsDraw(const Request& r) {
  return !g_scripted && !IsBox(r.kind) && g_forms && window::ActiveBackend() == window::Backend::Sdl &&
         g_forms->ready && g_forms->ready();
}

// The answer of a box or dialog nobody answered: Escape's button, else the box's own default
// for no window, else cancel.
Response NegativeAnswer(const Request& r) {
  Response out;
  if (r.kind == Kind::Message) out.button = 1;
  else if (r.kind == Kind::Buttons) out.button = r.escapeId >= 0 ? r.escapeId : r.noWindowAnswer >= 0 ? r.noWindowAnswer : -2;
  else out.button = 0;
  return out;
}

// ---- The window form: SDL message boxes ----------------------------------------------------

Uint32 IconFlag(Icon icon) {
  switch (icon) {
  case Icon::Warning: return SDL_MESSAGEBOX_WARNING;
  case Icon::Error: return SDL_MESSAGEBOX_ERROR;
  default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

// False when SDL could not show the box.
bool SdlBox(const Request& r, Response* out) {
  std::vector<SDL_MessageBoxButtonData> data;
  if (r.kind == Kind::Message) {
    data.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"});
  } else {
    for (size_t i = 0; i < r.buttons.size(); ++i) {
      Uint32 flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
      if (r.buttons[i].id == r.escapeId) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back({flags, r.buttons[i].id, r.buttons[i].text.c_str()});
    }
  }
  SDL_MessageBoxData box{};
  box.flags = IconFlag(r.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.title = r.caption.c_str();
  box.message = r.text.c_str();
  box.numbuttons = int(data.size());
  box.buttons = data.data();
  int pressed = -1;
  if (data.empty() || SDL_ShowMessageBox(&box, &pressed) != 0) return false;
  out->button = pressed < 0 ? -2 : pressed;
  return true;
}

// ---- The no-window form: standard error and a terminal on standard input --------------------

void Print(const Request& r) {
  std::fprintf(stderr, "%s%s%s\n", r.caption.c_str(), r.caption.empty() ? "" : ": ", r.text.c_str());
}

bool Terminal() { return isatty(STDIN_FILENO) == 1; }

// A line from the terminal without its line end; false at its end.
bool ReadLine(const char* label, std::string* line) {
  std::fprintf(stderr, "%s", label);
  std::fflush(stderr);
  line->clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') *line += char(c);
  return c != EOF || !line->empty();
}

bool Exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

Response AskTerminal(const Request& r) {
  Print(r);
  Response out = NegativeAnswer(r);
  if (r.kind == Kind::Message) return out;
  if (!Terminal() || (r.kind == Kind::Buttons && !r.terminal)) {
    if (r.kind == Kind::Buttons) out.button = r.noWindowAnswer >= 0 ? r.noWindowAnswer : -2;
    return out;
  }
  std::string line;
  switch (r.kind) {
  case Kind::Buttons: {
    std::string choices;
    for (const Button& b : r.buttons) choices += (choices.empty() ? "[" : " / ") + b.text;
    if (!ReadLine((choices + "] ").c_str(), &line)) return out;
    for (const Button& b : r.buttons)
      if (!line.empty() && (strcasecmp(line.c_str(), b.text.c_str()) == 0 ||
                            (line.size() == 1 && std::tolower(line[0]) == std::tolower(b.text[0])))) {
        out.button = b.id;
        return out;
      }
    return out;
  }
  case Kind::Input:
    if (!ReadLine(("[" + r.value + "] ").c_str(), &line)) return out;
    out.text = line.empty() ? r.value : line;
    out.button = 1;
    return out;
  case Kind::Login:
    if (!ReadLine("user name: ", &out.text) || !ReadLine("password: ", &out.text2)) return NegativeAnswer(r);
    out.button = 1;
    return out;
  case Kind::OpenFile:
  case Kind::SaveFile:
    if (!ReadLine("path: ", &line) || line.empty()) return out;
    if (r.kind == Kind::OpenFile && !Exists(line)) return out;
    out.text = line;
    out.button = 1;
    return out;
  default: return out;
  }
}

// What the system's chooser does with a confirmed name: a saved name without an extension
// gets the default one.
void Finish(const Request& r, Response* out) {
  if (r.kind == Kind::SaveFile && out->button == 1) out->text = WithDefaultExtension(r, out->text);
}

Response Answer(const Request& r) {
  Response out;
  if (g_scripted) {
    if (g_answers.empty()) return NegativeAnswer(r);
    Scripted next = std::move(g_answers.front());
    g_answers.pop_front();
    if (!next.browseTo.empty() && chdir(next.browseTo.c_str()) != 0)
      std::fprintf(stderr, "dialog: cannot browse to %s\n", next.browseTo.c_str());
    out = std::move(next.response);
  } else if (FormsDraw(r) && g_forms->runModal && g_forms->runModal(r, &out)) {
    // answered in its own window
  } else if (!(IsBox(r.kind) && window::ActiveBackend() == window::Backend::Sdl && SdlBox(r, &out))) {
    // With a window whose box SDL refused, a box answers -1 (none shown) after printing.
    if (IsBox(r.kind) && window::ActiveBackend() == window::Backend::Sdl) {
      std::fprintf(stderr, "dialog: no box could be shown (%s)\n", SDL_GetError());
      Print(r);
      out.button = -1;
    } else {
      out = AskTerminal(r);
    }
  }
  Finish(r, &out);
  return out;
}

}  // namespace

std::string WithDefaultExtension(const Request& request, const std::string& path) {
  if (request.kind != Kind::SaveFile || request.defaultExtension.empty()) return path;
  size_t slash = path.find_last_of('/');
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.find('.', name) == std::string::npos ? path + "." + request.defaultExtension : path;
}

Response Show(const Request& request) {
  if (g_scripted) g_shown.push_back(request);
  return Answer(request);
}

void OpenModeless(const Request& request, Completion done, void* context) {
  if (g_scripted) g_shown.push_back(request);
  g_modeless = Modeless{true, request, done, context};
  ++g_modelessSerial;
}

void Pump() {
  // A box's own loop or a completion may pump again: one answer at a time.
  static bool pumping = false;
  if (pumping || !g_modeless.open || (g_scripted && g_answers.empty())) return;
  // A dialog the window forms draw is answered from the frame that draws it.
  if (FormsDraw(g_modeless.request)) return;
  pumping = true;
  Response answer = Answer(g_modeless.request);
  Modeless finished = std::move(g_modeless);
  g_modeless = Modeless{};
  if (finished.done) finished.done(finished.context, answer);
  pumping = false;
}

void InstallWindowForms(const WindowForms* forms) { g_forms = forms; }

const Request* ModelessWindowRequest(unsigned* serial) {
  if (!g_modeless.open || !FormsDraw(g_modeless.request)) return nullptr;
  if (serial) *serial = g_modelessSerial;
  return &g_modeless.request;
}

void AnswerModeless(const Response& response) {
  if (!g_modeless.open) return;
  Response answer = response;
  Finish(g_modeless.request, &answer);
  // The completion may open the next dialog.
  Modeless finished = std::move(g_modeless);
  g_modeless = Modeless{};
  if (finished.done) finished.done(finished.context, answer);
}

bool ModelessOpen() { return g_modeless.open; }

void CloseModeless() { g_modeless = Modeless{}; }

void UseScriptedAnswers() {
  g_scripted = true;
  g_answers.clear();
  g_shown.clear();
}

void UseRealForms() {
  g_scripted = false;
  g_answers.clear();
  g_shown.clear();
}

bool ScriptedAnswers() { return g_scripted; }

void QueueAnswer(const Response& response, const std::string& browseTo) { g_answers.push_back({response, browseTo}); }

std::vector<Request> TakeShown() { return std::exchange(g_shown, {}); }

}  // namespace host::dialog
