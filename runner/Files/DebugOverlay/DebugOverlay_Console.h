#pragma once
// The one-line console at the foot of the Log window: a typed line is echoed into the log and
// run as a call of a built-in, extension or script function (or prints a built-in variable),
// its further words being the arguments. Up and Down walk the history; Tab completes the word
// before the cursor from the names of built-ins, built-in variables, objects and the data
// file's strings. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/DebugOverlay/DebugView_Controls.h"

struct ImGuiInputTextCallbackData;

// A history entry (a control only as a list node: it draws and copies nothing).
class LogText : public DBGControl {
public:
    explicit LogText(const char* line);
    ~LogText() override;
    char* text;
};

struct ConsoleState {
    char input[1024] = {};
    bool refocus = true;
    LogText* historyHead = nullptr;  // oldest
    LogText* historyTail = nullptr;  // newest
    LogText* historyCursor = nullptr;
    std::vector<const char*> candidates;  // into the tables they come from
    bool popupShown = false;
    bool scrollToHighlight = false;
    int32_t accepted = -1;
    int32_t highlighted = -1;
    int32_t lastCompletionLength = -1;
};

// Splits the line in place into words (runs of non-space; a double quote makes spaces part of
// the word until the next quote; quotes are kept). The words (MemoryManager block, caller
// frees) point into the line; none when the line has no word.
void Console_Tokenise(char* line, int32_t capacity, int32_t* outCount, char*** outWords);
// Runs one tokenised line, printing its result or error on the error console.
void Console_Execute(int32_t count, char** words);
// Runs a line as the Log window does on Enter: history, echo, execution; false for no words.
bool Console_RunLine(ConsoleState& state, const char* line);
void Console_AppendHistory(ConsoleState& state, LogText* entry);
// The history entry Up (older) or Down (newer) recalls, wrapping; null with no history.
const char* Console_HistoryStep(ConsoleState& state, bool up);
// The candidates for a word, sorted.
void Console_BuildCandidates(ConsoleState& state, const char* word);
// Prefix first, then shorter first, then bytewise.
bool Console_CompareCandidates(const char* word, const char* a, const char* b);
// Where the word before the cursor starts (after the nearest space, or 0).
int32_t Console_WordStart(const char* text, int32_t cursor);
// The input line's callback (completion, history, every frame); user data is the state.
int Console_InputCallback(ImGuiInputTextCallbackData* data);
// Frees the history.
void Console_ClearHistory(ConsoleState& state);
