#pragma once
// Dialogs that ask the player something: text input and yes/no questions, modal or queued
// (answered later as asynchronous event 63), queued messages and logins, and the open and save
// file choosers. The host's dialog layer shows them. Main thread only.
#include <cstdint>

#include "Files/IO/LoadSaveFOpen_Async.h"

// Answers and defaults going through a dialog: at most 8193 bytes and the zero. An edit gives at
// most 4096 UTF-16 units. Texts are cut at a character boundary.
constexpr int32_t kDialogTextBytes = 8194;
constexpr int32_t kDialogEditUnits = 4096;
constexpr int32_t kDialogEvent = 63;

enum DialogKind : int32_t { eDialog_Input = 0, eDialog_Question = 1, eDialog_Message = 2, eDialog_Login = 3 };

extern const char* g_DialogCaption;
extern const char* g_DialogPrompt;
extern char g_DialogText[kDialogTextBytes];   // default in, answer out; the login's user name
extern char g_DialogText2[kDialogTextBytes];  // the login's password
extern int32_t g_DialogMode;                  // 3 while the open dialog is a queued one
extern int32_t g_DialogRequestId;

// A queued dialog: pending on the request list until answered. It leaves the dialog queue when
// its event is delivered (or when it is destroyed at game end).
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(int32_t kind, const char* caption, const char* text, const char* text2,
                       AsyncProcessFunc process);
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* m_pQueueNext = nullptr;
    char* m_pCaption = nullptr;
    char* m_pText = nullptr;   // prompt, message or default user name
    char* m_pText2 = nullptr;  // default text or default password; may be none
    int32_t m_DialogKind = 0;
};
// Newest first; the oldest (its end) is the one on screen.
extern DIALOG_REQ_CONTEXT* g_DialogQueue;

// Modal input: true with *text replaced by a new copy (memory manager) of the answer; false on
// Cancel with *text untouched.
bool InputQueryDialog(const char* caption, const char* prompt, const char* defaultText, char** text);
// Modal question: true for Yes.
bool ShowQuestionDialog(const char* caption, const char* prompt);

// Queued dialogs; each answers its request id. The first queued opens at once, the others when
// the event of the one before is delivered.
int32_t QueueInputDialog(const char* caption, const char* prompt, const char* defaultText);
int32_t QueueQuestionDialog(const char* caption, const char* prompt);
int32_t QueueMessageDialog(const char* caption, const char* message);
int32_t QueueLoginDialog(const char* user, const char* password);
void ShowNextQueuedDialog();

// The answer of request `id` (ignored when no such request is live): the request owns `text`
// (memory manager) from then on. The login form gets user name, a zero byte and password.
void CompleteDialogRequest(int32_t id, int32_t status, char* text);
void CompleteLoginRequest(int32_t id, int32_t length, char* text);

// The asynchronous step's callbacks: the event-63 map of the answer; they open the next dialog.
int32_t OnInputDialogDone(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);
int32_t OnQuestionDialogDone(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);
int32_t OnMessageDialogDone(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);
int32_t OnLoginDialogDone(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);

// The lines a prompt takes in a control `columns` average characters wide: each line feed ends
// a line; the last piece takes its word-wrapped lines plus one (none when it is empty).
int32_t FitDialogToPrompt(const char* prompt, int32_t columns);

// The chosen path (a static 260-byte buffer, valid until the next call) or null when cancelled
// or longer than the buffer. The filter is "name|pattern|name|pattern..."; folder and title may
// be null. The current folder is the same afterwards, whatever the answer.
const char* Dialog_GetOpenFilename(const char* filter, const char* name, const char* folder, const char* title);
const char* Dialog_GetSaveFilename(const char* filter, const char* name, const char* folder, const char* title);
