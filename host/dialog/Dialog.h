#pragma once
// The host's dialogs: message and button boxes (question, error form), text and login input, and
// the open and save file choosers. Main thread only.
//
// Three forms answer them:
// - with a window (the window layer runs on SDL): boxes are SDL message boxes; input, login and
//   file dialogs are windows drawn over the game frame by the window forms the runner installs
//   (InstallWindowForms): a modal one runs its own loop until answered, a modeless one is drawn
//   with every frame. Until forms are installed and can draw, they answer as without a window;
// - without a window: texts go to standard error and answers come from standard input when it
//   is a terminal; otherwise a box answers its `noWindowAnswer` and input dialogs cancel;
// - scripted (tests): every request is recorded and answered from a queue of answers.
#include <string>
#include <utility>
#include <vector>

namespace host::dialog {

enum class Kind { Message, Buttons, Input, Login, OpenFile, SaveFile };
enum class Icon { Information, Warning, Error };

struct Button {
  int id;
  std::string text;
};

struct Request {
  Kind kind = Kind::Message;
  Icon icon = Icon::Information;
  std::string caption;
  std::string text;  // the message or the prompt
  // Buttons: left to right; the first answers Return. `escapeId` (when one of them) answers
  // Escape; a box without it stays open on Escape and on its close box.
  std::vector<Button> buttons;
  int escapeId = -1;
  // Without a window a box asks the terminal when `terminal` is set and standard input is
  // one; otherwise, or when nothing usable was typed, it answers `noWindowAnswer` (when it is a
  // button id; -2 else).
  bool terminal = true;
  int noWindowAnswer = -1;
  std::string value;   // Input: the default text; Login: the default user name
  std::string value2;  // Login: the default password
  // File choosers: (display name, patterns separated by ';') pairs, the start folder (empty:
  // the current one), and for saving the extension a typed name without one gets.
  std::vector<std::pair<std::string, std::string>> filters;
  std::string folder;
  std::string defaultExtension;
};

struct Response {
  // Buttons: the id pressed; -2 closed without a button; -1 no box could be shown.
  // Message, Input, Login and file choosers: 1 confirmed, 0 cancelled; -1 no dialog.
  int button = -1;
  std::string text;   // Input: the text; Login: the user name; file choosers: the path
  std::string text2;  // Login: the password
};

// Shows the request and waits for its answer.
Response Show(const Request& request);

// A modeless dialog: open until answered, at most one at a time per caller. The form answers
// it from Pump (the window's message pump calls it every frame): `done` gets the answer once,
// then the dialog is closed.
using Completion = void (*)(void* context, const Response& response);
void OpenModeless(const Request& request, Completion done, void* context);
void Pump();
bool ModelessOpen();
// Closes an open modeless dialog without an answer (game end).
void CloseModeless();

// ---- Windows of their own for input, login and file dialogs ----------------------------------
// Installed by whoever can draw over the game frame (the runner, with its GUI renderer); the
// host layer itself draws nothing.
struct WindowForms {
  // Whether a dialog can be drawn now (a window and a device are up, on the main thread).
  bool (*ready)();
  // Runs the dialog until it is answered, pumping, drawing and presenting in a loop of its own;
  // false when it could not be shown.
  bool (*runModal)(const Request& request, Response* response);
};
// Null removes them. The forms must outlive their installation.
void InstallWindowForms(const WindowForms* forms);
// The open modeless dialog when the installed forms draw it (an input, login or file dialog
// with the forms ready); null otherwise. `serial` tells one opening from the next.
const Request* ModelessWindowRequest(unsigned* serial);
// The answer of the modeless dialog the forms drew: its completion runs.
void AnswerModeless(const Response& response);
// A confirmed save name as the chooser hands it back: a name without an extension gets the
// request's default one.
std::string WithDefaultExtension(const Request& request, const std::string& path);

// ---- The scripted form (tests) -------------------------------------------------------------
// From now on requests are recorded and answered from the queue; a request finding the queue
// empty gets the negative answer (a box its escapeId or noWindowAnswer, a dialog cancel), and a
// modeless dialog stays open until an answer is queued and Pump runs.
void UseScriptedAnswers();
// Back to the window or no-window form; forgets queued answers and recorded requests.
void UseRealForms();
bool ScriptedAnswers();
// An answer; `browseTo` (when not empty) becomes the current folder before it is given, as a
// file chooser that was browsed leaves it.
void QueueAnswer(const Response& response, const std::string& browseTo = {});
// The requests shown since the last call, oldest first.
std::vector<Request> TakeShown();

}  // namespace host::dialog
