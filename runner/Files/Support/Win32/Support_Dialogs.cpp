#include "Files/Support/Win32/Support_Dialogs.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/IO_Main.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "host/dialog/Dialog.h"
#include "host/window/Window.h"

const char* g_DialogCaption = nullptr;
const char* g_DialogPrompt = nullptr;
char g_DialogText[kDialogTextBytes] = {};
char g_DialogText2[kDialogTextBytes] = {};
int32_t g_DialogMode = 0;
int32_t g_DialogRequestId = 0;
DIALOG_REQ_CONTEXT* g_DialogQueue = nullptr;

namespace {

// Dialog control ids: the buttons' answers.
enum : int { kOk = 1, kCancel = 2, kYes = 1066, kNo = 1067 };
constexpr size_t kPathBytes = 260;

char* Copy(const char* text) { return text ? MemoryManager_Strdup(text) : nullptr; }
void Free(char*& text) {
    if (text) MemoryManager_Free(text);
    text = nullptr;
}

size_t SequenceLength(uint8_t b) { return b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1; }

// At most `bytes` bytes of the text, ending at a character boundary.
std::string CutToBytes(const std::string& text, size_t bytes) {
    size_t end = 0;
    while (end < text.size()) {
        size_t next = end + SequenceLength(uint8_t(text[end]));
        if (next > text.size() || next > bytes) break;
        end = next;
    }
    return text.substr(0, end);
}

// At most `units` UTF-16 units of the text (a character beyond the basic plane takes two).
std::string CutToUnits(const std::string& text, size_t units) {
    size_t end = 0, used = 0;
    while (end < text.size()) {
        size_t length = SequenceLength(uint8_t(text[end]));
        size_t cost = length == 4 ? 2 : 1;
        if (end + length > text.size() || used + cost > units) break;
        end += length;
        used += cost;
    }
    return text.substr(0, end);
}

// What an edit control hands back, in a dialog text buffer.
void StoreEditText(char* buffer, const std::string& text) {
    std::string cut = CutToBytes(CutToUnits(text, kDialogEditUnits), kDialogTextBytes - 1);
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

void StoreText(char* buffer, const char* text) {
    std::string cut = CutToBytes(text ? text : "", kDialogTextBytes - 1);
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

char* BlockOf(const std::string& bytes) {
    char* block = static_cast<char*>(MemoryManager_Alloc(bytes.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    return block;
}

host::dialog::Request InputRequest(const char* caption, const char* prompt) {
    host::dialog::Request r;
    r.kind = host::dialog::Kind::Input;
    r.caption = caption ? caption : "";
    r.text = prompt ? prompt : "";
    r.value = g_DialogText;
    return r;
}

host::dialog::Request QuestionRequest(const char* caption, const char* prompt) {
    host::dialog::Request r;
    r.kind = host::dialog::Kind::Buttons;
    r.icon = host::dialog::Icon::Information;
    r.caption = caption ? caption : "";
    r.text = prompt ? prompt : "";
    r.buttons = {{kYes, "Yes"}, {kNo, "No"}};
    r.noWindowAnswer = kNo;
    return r;
}

// The oldest queued request: the one on screen.
DIALOG_REQ_CONTEXT* Oldest() {
    DIALOG_REQ_CONTEXT* r = g_DialogQueue;
    while (r && r->m_pQueueNext) r = r->m_pQueueNext;
    return r;
}

void Unqueue(DIALOG_REQ_CONTEXT* request) {
    for (DIALOG_REQ_CONTEXT** link = &g_DialogQueue; *link; link = &(*link)->m_pQueueNext)
        if (*link == request) {
            *link = request->m_pQueueNext;
            request->m_pQueueNext = nullptr;
            return;
        }
}

void OnAnswered(void* context, const host::dialog::Response& answer);

void OpenQueued(DIALOG_REQ_CONTEXT* r) {
    host::dialog::Request request;
    switch (r->m_DialogKind) {
    case eDialog_Input:
        StoreText(g_DialogText, r->m_pText2);
        request = InputRequest(r->m_pCaption, r->m_pText);
        break;
    case eDialog_Question:
        ProcessMessages();
        request = QuestionRequest(r->m_pCaption, r->m_pText);
        break;
    case eDialog_Message:
        request.kind = host::dialog::Kind::Message;
        request.caption = r->m_pCaption ? r->m_pCaption : "";
        request.text = r->m_pText ? r->m_pText : "";
        break;
    default:
        StoreText(g_DialogText, r->m_pText);
        StoreText(g_DialogText2, r->m_pText2);
        request.kind = host::dialog::Kind::Login;
        request.caption = "Login";
        request.value = g_DialogText;
        request.value2 = g_DialogText2;
        break;
    }
    host::dialog::OpenModeless(request, OnAnswered, reinterpret_cast<void*>(intptr_t(r->m_ID)));
}

DIALOG_REQ_CONTEXT* FindQueued(int32_t id) {
    for (DIALOG_REQ_CONTEXT* r = g_DialogQueue; r; r = r->m_pQueueNext)
        if (int32_t(r->m_ID) == id) return r;
    return nullptr;
}

// The queued dialog's procedure: its answer completes its request.
void OnAnswered(void* context, const host::dialog::Response& answer) {
    const int32_t id = int32_t(intptr_t(context));
    DIALOG_REQ_CONTEXT* r = FindQueued(id);
    if (!r) return;
    bool ok = answer.button == kOk;
    switch (r->m_DialogKind) {
    case eDialog_Input:
        if (ok) StoreEditText(g_DialogText, answer.text);
        else g_DialogText[0] = '\0';
        CompleteDialogRequest(id, ok ? 1 : 0, BlockOf(g_DialogText));
        break;
    case eDialog_Question:
        if (answer.button == -2) {  // closed without an answer: the question stays
            OpenQueued(r);
            return;
        }
        StoreText(g_DialogText, answer.button == kYes ? "1" : "");
        g_DebugConsole.Output(answer.button == kYes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
        CompleteDialogRequest(id, answer.button == kYes ? 1 : 0, BlockOf(g_DialogText));
        break;
    case eDialog_Message:
        StoreText(g_DialogText, "OK");
        CompleteDialogRequest(id, 1, BlockOf("OK"));
        break;
    default:
        if (!ok) {
            CompleteLoginRequest(id, 0, BlockOf(std::string(1, '\0')));
            break;
        }
        StoreEditText(g_DialogText, answer.text);
        StoreEditText(g_DialogText2, answer.text2);
        CompleteLoginRequest(id, int32_t(std::strlen(g_DialogText)),
                             BlockOf(std::string(g_DialogText) + '\0' + g_DialogText2));
        break;
    }
}

// The answer text of a completed request: its data block up to the first zero.
std::string AnswerText(HTTP_REQ_CONTEXT* record) {
    return record->m_pData ? std::string(reinterpret_cast<const char*>(record->m_pData)) : std::string();
}

// The end of every completion: the request leaves the queue and the next dialog opens.
int32_t Delivered(HTTP_REQ_CONTEXT* record, int32_t* outMap, int32_t map) {
    *outMap = map;
    Unqueue(static_cast<DIALOG_REQ_CONTEXT*>(record));
    ShowNextQueuedDialog();
    return kDialogEvent;
}

int32_t QueueDialog(int32_t kind, const char* caption, const char* text, const char* text2, AsyncProcessFunc done) {
    auto* r = new DIALOG_REQ_CONTEXT(kind, caption, text, text2, done);
    const bool wasEmpty = g_DialogQueue == nullptr;
    r->m_pQueueNext = g_DialogQueue;
    g_DialogQueue = r;
    if (wasEmpty) ShowNextQueuedDialog();
    return int32_t(r->m_ID);
}

// A request's answer: it takes the text (its data block from now on), its status and sizes and
// is finished. A request no longer live gets nothing; the text is freed.
void Complete(int32_t id, char* text, int32_t status, int32_t capacity, int32_t size) {
    HttpMutexLock lock;
    for (HTTP_REQ_CONTEXT* r = g_AsyncRequestList; r; r = r->m_pNext) {
        if (int32_t(r->m_ID) != id) continue;
        if (r->m_pData) MemoryManager_Free(r->m_pData);
        r->m_pData = reinterpret_cast<uint8_t*>(text);
        r->m_HttpStatus = status;
        r->m_DataCapacity = capacity;
        r->m_DataSize.store(size);
        r->m_State.store(eAsync_Finished);
        return;
    }
    MemoryManager_Free(text);
}

// The file choosers' common steps: the default name and filter in, the current folder kept.
const char* ChooseFile(host::dialog::Kind kind, const char* filter, const char* name, const char* folder,
                       const char* title) {
    static char path[kPathBytes];
    const std::string defaultName = CutToBytes(name ? name : "", kPathBytes - 1);
    std::memcpy(path, defaultName.c_str(), defaultName.size() + 1);
    host::dialog::Request r;
    r.kind = kind;
    r.caption = title ? title : kind == host::dialog::Kind::OpenFile ? "Open" : "Save As";
    r.value = path;
    r.folder = folder ? folder : "";
    const std::string filters = filter ? filter : "";
    for (size_t at = 0; at < filters.size();) {
        size_t bar = filters.find('|', at);
        std::string display = filters.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        std::string pattern;
        at = bar == std::string::npos ? filters.size() : bar + 1;
        if (bar != std::string::npos) {
            size_t end = filters.find('|', at);
            pattern = filters.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? filters.size() : end + 1;
        }
        r.filters.emplace_back(display, pattern);
    }
    if (kind == host::dialog::Kind::SaveFile) {
        size_t bar = filters.find('|');
        size_t dot = bar == std::string::npos ? std::string::npos : filters.find('.', bar);
        // The extension ends where its pattern does (another pattern or the next entry).
        if (dot != std::string::npos) {
            size_t end = filters.find_first_of("|;", dot);
            r.defaultExtension = filters.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
        }
    }

    char* saved = getcwd(nullptr, 0);
    host::dialog::Response answer = host::dialog::Show(r);
    if (saved) {
        if (chdir(saved) != 0) g_DebugConsole.Output("Could not return to folder %s\n", saved);
        std::free(saved);
    }
    if (answer.button != kOk || answer.text.empty() || answer.text.size() >= kPathBytes) return nullptr;
    std::memcpy(path, answer.text.c_str(), answer.text.size() + 1);
    return path;
}

} // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t kind, const char* caption, const char* text, const char* text2,
                                       AsyncProcessFunc process)
    : HTTP_REQ_CONTEXT(nullptr, 0, process, nullptr, nullptr, false), m_pCaption(Copy(caption)), m_pText(Copy(text)),
      m_pText2(Copy(text2)), m_DialogKind(kind) {
    m_Kind = 1;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    // A request destroyed undelivered (game end) takes its dialog with it.
    const bool onScreen = Oldest() == this;
    Unqueue(this);
    if (onScreen) host::dialog::CloseModeless();
    Free(m_pCaption);
    Free(m_pText);
    Free(m_pText2);
}

bool InputQueryDialog(const char* caption, const char* prompt, const char* defaultText, char** text) {
    g_DialogCaption = caption;
    g_DialogPrompt = prompt;
    StoreText(g_DialogText, defaultText);
    host::dialog::Response answer = host::dialog::Show(InputRequest(caption, prompt));
    if (answer.button != kOk) {
        g_DialogText[0] = '\0';
        return false;
    }
    StoreEditText(g_DialogText, answer.text);
    if (text) *text = MemoryManager_Strdup(g_DialogText);
    return true;
}

bool ShowQuestionDialog(const char* caption, const char* prompt) {
    g_DialogCaption = caption;
    g_DialogPrompt = prompt;
    host::dialog::Response answer;
    do answer = host::dialog::Show(QuestionRequest(caption, prompt));
    while (answer.button == -2);  // closed without an answer: the question stays
    const bool yes = answer.button == kYes;
    StoreText(g_DialogText, yes ? "1" : "");
    g_DebugConsole.Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes;
}

int32_t QueueInputDialog(const char* caption, const char* prompt, const char* defaultText) {
    return QueueDialog(eDialog_Input, caption, prompt, defaultText, OnInputDialogDone);
}
int32_t QueueQuestionDialog(const char* caption, const char* prompt) {
    return QueueDialog(eDialog_Question, caption, prompt, nullptr, OnQuestionDialogDone);
}
int32_t QueueMessageDialog(const char* caption, const char* message) {
    return QueueDialog(eDialog_Message, caption, message, nullptr, OnMessageDialogDone);
}
int32_t QueueLoginDialog(const char* user, const char* password) {
    return QueueDialog(eDialog_Login, "Login", user, password, OnLoginDialogDone);
}

void ShowNextQueuedDialog() {
    DIALOG_REQ_CONTEXT* r = Oldest();
    if (!r) return;
    g_DialogMode = 3;
    g_DialogRequestId = int32_t(r->m_ID);
    OpenQueued(r);
}

void CompleteDialogRequest(int32_t id, int32_t status, char* text) {
    const int32_t size = int32_t(std::strlen(text)) + 1;
    Complete(id, text, status, size, size);
}

// The text is the user name, a zero byte and the password.
void CompleteLoginRequest(int32_t id, int32_t length, char* text) {
    Complete(id, text, length != 0 ? length + 1 : 0, int32_t(std::strlen(text)) + 1, length);
}

int32_t OnInputDialogDone(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    std::string text = AnswerText(record);
    int32_t map = BuildDsMap(4, "id", double(record->m_ID), nullptr, "result", 0.0, text.c_str(), "value",
                             LeadingDecimal(text.c_str()), nullptr, "status", double(record->m_HttpStatus), nullptr);
    return Delivered(record, outMap, map);
}

int32_t OnQuestionDialogDone(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    std::string text = AnswerText(record);
    int32_t map = BuildDsMap(4, "id", double(record->m_ID), nullptr, "result", 0.0, text.c_str(), "value",
                             double(record->m_HttpStatus), nullptr, "status", double(record->m_HttpStatus), nullptr);
    return Delivered(record, outMap, map);
}

int32_t OnMessageDialogDone(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    int32_t map = BuildDsMap(2, "id", double(record->m_ID), nullptr, "status", 1.0, nullptr);
    return Delivered(record, outMap, map);
}

int32_t OnLoginDialogDone(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    // The block is always user name, zero, password, zero.
    const char* data = record->m_pData ? reinterpret_cast<const char*>(record->m_pData) : "\0";
    std::string user = data;
    std::string password = data + user.size() + 1;
    int32_t map = BuildDsMap(4, "id", double(record->m_ID), nullptr, "username", 0.0, user.c_str(), "password", 0.0,
                             password.c_str(), "status", double(record->m_HttpStatus), nullptr);
    return Delivered(record, outMap, map);
}

int32_t FitDialogToPrompt(const char* prompt, int32_t columns) {
    if (columns < 1) columns = 1;
    int32_t lines = 0;
    const char* p = prompt ? prompt : "";
    for (const char* feed; (feed = std::strchr(p, '\n')); p = feed + 1) ++lines;
    if (!*p) return lines;
    // Word wrap of the last piece: a word that does not fit goes to the next line; a word wider
    // than a line is broken.
    int32_t wrapped = 1, used = 0;
    for (const char* q = p; *q;) {
        const char* end = q;
        while (*end && *end != ' ') end += SequenceLength(uint8_t(*end));
        int32_t word = 0;
        for (const char* c = q; c < end; c += SequenceLength(uint8_t(*c))) ++word;
        if (used > 0 && used + word > columns) {
            ++wrapped;
            used = 0;
        }
        while (word > columns) {
            ++wrapped;
            word -= columns;
        }
        used += word;
        q = end;
        while (*q == ' ') {
            ++q;
            if (used < columns) ++used;
        }
    }
    return lines + wrapped + 1;
}

void IO_SetVirtualKeyboardPosition(int32_t x, int32_t y) {
    if (Interaction_ImeContextAttached()) host::window::SetCompositionPosition(x, y);
}

const char* Dialog_GetOpenFilename(const char* filter, const char* name, const char* folder, const char* title) {
    return ChooseFile(host::dialog::Kind::OpenFile, filter, name, folder, title);
}

const char* Dialog_GetSaveFilename(const char* filter, const char* name, const char* folder, const char* title) {
    return ChooseFile(host::dialog::Kind::SaveFile, filter, name, folder, title);
}
