#include "Files/DebugOverlay/DebugOverlay_Console.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The end of the word starting at p: spaces inside double quotes belong to it.
char* WordEnd(char* p) {
    bool quoted = false;
    for (; *p; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (!quoted && IsSpace(*p)) break;
    }
    return p;
}

void Print(const std::string& text) { g_DebugConsole.Output("%s\n", text.c_str()); }

std::string ValueText(const RValue* v) {
    char* text = RValue_PrintToNewText(v);
    std::string out = text ? text : "";
    MemoryManager_Free(text);
    return out;
}

struct Value {
    RValue v;
    Value() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~Value() { RValue_Release(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
};

// An argument word as a value: a quoted string, the global struct, an asset, a bool, a number
// or else the word itself as a string.
void ArgumentValue(const char* word, RValue* out) {
    if (word[0] == '"') {
        // The first and the last character go; a lone quote is the empty string.
        size_t length = std::strlen(word);
        std::string inner = length >= 2 ? std::string(word + 1, length - 2) : std::string();
        RValue_InitString(out, inner.c_str());
        return;
    }
    if (std::strcmp(word, "global") == 0) {
        RValue_AssignObject(out, GlobalObject);
        return;
    }
    Value asset;
    AssetRef_FromName(word, &asset.v);
    if (RValue_Kind(&asset.v) == VALUE_REF) {
        RValue_Copy(out, &asset.v);
        return;
    }
    if (std::strcmp(word, "true") == 0 || std::strcmp(word, "false") == 0) {
        RValue_InitBool(out, word[0] == 't');
        return;
    }
    double number = 0;
    if (String_ParseNumber(word, &number)) {
        RValue_InitReal(out, number);
        return;
    }
    RValue_InitString(out, word);
}

void PrintException(const RValue* thrown) {
    std::string text = "ERROR : ";
    if (RValue_Kind(thrown) == VALUE_OBJECT && thrown->obj) {
        RValue* message = VXObjectBase_FindNamedMember(thrown->obj, "message");
        if (message && RValue_Kind(message) == VALUE_STRING) text += RValue_StringOrEmpty(message);
        text += "\n";
        RValue* trace = VXObjectBase_FindNamedMember(thrown->obj, "stacktrace");
        if (trace && RValue_Kind(trace) == VALUE_ARRAY && trace->arr)
            for (int32_t i = 0; i < trace->arr->length; ++i) {
                const RValue* line = &trace->arr->items[i];
                if (RValue_Kind(line) == VALUE_STRING) text += RValue_StringOrEmpty(line);
                text += "\n";
            }
    } else {
        text += "\n";
    }
    Print(text);
}

// The strings of the data file's string chunk: count, then offsets (from the image start) of
// a 32-bit length followed by the text and its terminator. Damaged entries are skipped.
template <typename Visit>
void ForEachDataString(Visit visit) {
    if (!g_StringTable || !g_GameData) return;
    const uint8_t* end = g_GameData + g_GameDataSize;
    for (uint32_t i = 0; i < g_StringCount; ++i) {
        const uint8_t* entry = g_StringTable + 4 + size_t(i) * 4;
        if (entry + 4 > end) return;
        uint32_t offset, length;
        std::memcpy(&offset, entry, 4);
        if (uint64_t(offset) + 4 > g_GameDataSize) continue;
        std::memcpy(&length, g_GameData + offset, 4);
        if (uint64_t(offset) + 4 + length + 1 > g_GameDataSize) continue;
        const char* text = reinterpret_cast<const char*>(g_GameData + offset + 4);
        if (text[length] != '\0') continue;
        visit(text);
    }
}

ConsoleState* StateOf(ImGuiInputTextCallbackData* data) { return static_cast<ConsoleState*>(data->UserData); }

void ReplaceInput(ImGuiInputTextCallbackData* data, int32_t from, const char* text) {
    data->DeleteChars(from, data->CursorPos - from);
    data->InsertChars(from, text);
}

void Complete(ImGuiInputTextCallbackData* data) {
    ConsoleState& state = *StateOf(data);
    const int32_t start = Console_WordStart(data->Buf, data->CursorPos);
    const int32_t length = data->CursorPos - start;
    if (length < 2 || length == state.lastCompletionLength) return;
    state.lastCompletionLength = length;
    std::string word(data->Buf + start, size_t(length));
    Console_BuildCandidates(state, word.c_str());
    if (!state.candidates.empty()) {
        state.popupShown = true;
        state.highlighted = 0;
        state.refocus = true;
    }
}

}  // namespace

LogText::LogText(const char* line) {
    size_t n = std::strlen(line) + 1;
    text = new char[n];
    std::memcpy(text, line, n);
}

LogText::~LogText() { delete[] text; }

void Console_Tokenise(char* line, int32_t capacity, int32_t* outCount, char*** outWords) {
    *outCount = 0;
    *outWords = nullptr;
    if (!line || capacity <= 0) return;
    line[capacity - 1] = '\0';
    int32_t count = 0;
    for (char* p = line; *p;) {
        while (*p && IsSpace(*p)) ++p;
        if (!*p) break;
        ++count;
        p = WordEnd(p);
    }
    if (count == 0) return;
    auto** words = static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * size_t(count), __FILE__, __LINE__, true));
    int32_t n = 0;
    for (char* p = line; *p && n < count;) {
        while (*p && IsSpace(*p)) ++p;
        if (!*p) break;
        words[n++] = p;
        char* end = WordEnd(p);
        p = *end ? end + 1 : end;
        *end = '\0';
    }
    *outCount = n;
    *outWords = words;
}

void Console_Execute(int32_t count, char** words) {
    if (count < 1 || !words) return;
    int32_t id = -1;
    if (!Function_Find(words[0], &id) || id < 0) id = Script_FindId(words[0]);
    if (id < 0) {
        const int32_t variable = BuiltinVariable_Find(words[0]);
        if (variable >= 0) {
            Value v;
            BuiltinVariable_Get(reinterpret_cast<CInstance*>(GlobalObject), variable, 0, &v.v);
            Print(ValueText(&v.v));
        } else {
            g_DebugConsole.Output("%s\n", ("ERROR : unknown command \"" + std::string(words[0]) + "\"").c_str());
        }
        return;
    }
    int32_t execute = -1;
    if (!Function_Find("script_execute", &execute) || execute < 0 || execute >= g_BuiltinFunctionCount) return;
    std::vector<RValue> args(static_cast<size_t>(count));
    for (RValue& a : args) {
        a.flags = 0;
        RValue_InitUndefined(&a);
    }
    RValue_InitReal(&args[0], double(id));
    for (int32_t i = 1; i < count; ++i) ArgumentValue(words[i], &args[size_t(i)]);
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    Value result;
    auto* global = reinterpret_cast<CInstance*>(GlobalObject);
    try {
        Builtin_CallByIndex(global, global, &result.v, count, execute, pointers.data());
        Print(ValueText(&result.v));
    } catch (const VXKWLException& e) {
        PrintException(&e.m_value);
    } catch (...) {
        Print("ERROR : unhandled exception");
    }
    for (RValue& a : args) RValue_Release(&a);
}

void Console_AppendHistory(ConsoleState& state, LogText* entry) {
    entry->previous = state.historyTail;
    entry->next = nullptr;
    if (state.historyTail) state.historyTail->next = entry;
    else state.historyHead = entry;
    state.historyTail = entry;
}

void Console_ClearHistory(ConsoleState& state) {
    for (DBGControl* c = state.historyHead; c;) {
        DBGControl* next = c->next;
        delete c;
        c = next;
    }
    state.historyHead = state.historyTail = state.historyCursor = nullptr;
}

bool Console_RunLine(ConsoleState& state, const char* line) {
    auto* entry = new LogText(line);
    std::string copy = line;
    copy.resize(std::max<size_t>(copy.size() + 1, 1));
    int32_t count = 0;
    char** words = nullptr;
    Console_Tokenise(copy.data(), int32_t(copy.size()), &count, &words);
    if (count > 0) {
        Console_AppendHistory(state, entry);
        g_DebugConsole.Output(">%s\n", line);
        Console_Execute(count, words);
    } else {
        delete entry;
    }
    MemoryManager_Free(words);
    state.historyCursor = nullptr;
    return count > 0;
}

const char* Console_HistoryStep(ConsoleState& state, bool up) {
    if (!state.historyTail) return nullptr;
    LogText*& cursor = state.historyCursor;
    if (!cursor) cursor = state.historyTail;
    else if (up) cursor = cursor->previous ? static_cast<LogText*>(cursor->previous) : state.historyTail;
    else cursor = cursor->next ? static_cast<LogText*>(cursor->next) : state.historyHead;
    return cursor->text;
}

bool Console_CompareCandidates(const char* word, const char* a, const char* b) {
    const size_t n = std::strlen(word);
    const bool pa = std::strncmp(a, word, n) == 0, pb = std::strncmp(b, word, n) == 0;
    if (pa != pb) return pa;
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la != lb) return la < lb;
    return std::memcmp(a, b, la) < 0;  // unsigned bytes
}

void Console_BuildCandidates(ConsoleState& state, const char* word) {
    std::vector<const char*>& list = state.candidates;
    list.clear();
    auto contains = [word](const char* name) { return name && std::strstr(name, word) != nullptr; };
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        const char* name = g_BuiltinFunctions[i].name;
        if (!name || name[0] == '@' || (name[0] && name[1] == '@')) continue;
        if (contains(name)) list.push_back(name);
    }
    for (int32_t i = 0; i < BuiltinVariableCount; ++i)
        if (contains(BuiltinVariableTable[i].name)) list.push_back(BuiltinVariableTable[i].name);
    for (int32_t i = 0; i < Object_Count(); ++i)
        if (contains(Object_GetName(i))) list.push_back(Object_GetName(i));
    ForEachDataString([&](const char* text) {
        if (!contains(text) || std::strpbrk(text, " \r\n@")) return;
        for (const char* seen : list)
            if (std::strcmp(seen, text) == 0) return;
        list.push_back(text);
    });
    std::stable_sort(list.begin(), list.end(),
                     [word](const char* a, const char* b) { return Console_CompareCandidates(word, a, b); });
}

int32_t Console_WordStart(const char* text, int32_t cursor) {
    int32_t start = cursor;
    while (start > 0 && !IsSpace(text[start - 1])) --start;
    return start;
}

int Console_InputCallback(ImGuiInputTextCallbackData* data) {
    ConsoleState& state = *StateOf(data);
    switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackCompletion:
        Complete(data);
        break;
    case ImGuiInputTextFlags_CallbackHistory: {
        const bool up = data->EventKey == ImGuiKey_UpArrow;
        if (state.popupShown) {
            const int32_t n = int32_t(state.candidates.size());
            if (n > 0) state.highlighted = up ? (state.highlighted <= 0 ? n - 1 : state.highlighted - 1)
                                              : (state.highlighted >= n - 1 ? 0 : state.highlighted + 1);
            state.scrollToHighlight = true;
        } else if (const char* text = Console_HistoryStep(state, up)) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, text);
        }
        break;
    }
    case ImGuiInputTextFlags_CallbackAlways:
        if (!state.popupShown) break;
        if (state.accepted == -1) {
            Complete(data);
        } else {
            const int32_t start = Console_WordStart(data->Buf, data->CursorPos);
            if (state.accepted >= 0 && size_t(state.accepted) < state.candidates.size())
                ReplaceInput(data, start, state.candidates[size_t(state.accepted)]);
            state.popupShown = false;
            state.accepted = state.highlighted = -1;
        }
        break;
    default:
        break;
    }
    return 0;
}
