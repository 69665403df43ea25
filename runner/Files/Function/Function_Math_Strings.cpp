#include "Files/Function/Function_Math_Strings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Function/Function_Utf8.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kTag = "Files/Function/Function_Math_Strings";

// The previous code point's first byte: the nearest earlier byte that is not a continuation.
const char* StepBack(const char* text, const char* p) {
    if (p == text) return p;
    do {
        --p;
    } while (p != text && Utf8IsContinuation(static_cast<uint8_t>(*p)));
    return p;
}

// Skips n code points; *ranOut tells whether a step was asked for at the terminator.
const char* Skip(const char* p, int64_t n, bool* ranOut) {
    *ranOut = false;
    for (int64_t k = 0; k < n; ++k) {
        if (*p == 0) {
            *ranOut = true;
            return p;
        }
        p = Utf8Step(p);
    }
    return p;
}

// The text of argument 0 from the code point that the 1-based position in argument 1 names
// (positions 0 and below: the first).
const char* TextAtPosition(const RValue* args, bool* ranOut) {
    const char* text = Arg_GetString(args, 0);
    return Skip(text, std::max<int64_t>(int64_t{Arg_GetInt32(args, 1)} - 1, 0), ranOut);
}

char* Duplicate(const std::string& s) {
    char* out = static_cast<char*>(MemoryManager_Alloc(s.size() + 1, kTag, __LINE__, true));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

void SetText(RValue& result, const char* text) { RValue_SetString(&result, text); }
void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }
void SetTaken(RValue& result, char* text) {
    RValue_SetString(&result, text);
    MemoryManager_Free(text);
}

// "{0}", "{1}", ... made once and kept for later calls; grows to the largest count asked for.
const std::vector<std::string>& Placeholders(int32_t n) {
    static std::vector<std::string> table;
    while (static_cast<int32_t>(table.size()) < n) {
        char text[16];
        std::snprintf(text, sizeof text, "{%d}", static_cast<int>(table.size()));
        table.emplace_back(text);
    }
    return table;
}

bool StartsWithBytes(const char* p, size_t remaining, const char* sought, size_t length) {
    return remaining >= length && std::memcmp(p, sought, length) == 0;
}

}  // namespace

char* String_FormatPlaceholders(const char* format, const char* const* texts, int32_t n, bool escapes) {
    if (n <= 0) return Duplicate(format);
    const std::vector<std::string>& placeholders = Placeholders(n);
    std::string out;
    out.reserve(128);
    const char* copied = format;
    const char* p = format;
    while (*p != 0) {
        if (*p == '{') {
            int32_t match = -1;
            for (int32_t j = 0; j < n && match < 0; ++j) {
                const std::string& ph = placeholders[static_cast<size_t>(j)];
                if (std::strncmp(p, ph.c_str(), ph.size()) == 0) match = j;
            }
            if (match >= 0) {
                out.append(copied, p);
                out.append(texts[match]);
                p += placeholders[static_cast<size_t>(match)].size();
                copied = p;
                continue;
            }
        }
        if (escapes && (*p == '{' || *p == '}') && p[1] == *p) {
            out.append(copied, p);
            out.push_back(*p);
            p += 2;
            copied = p;
            continue;
        }
        p = Utf8Step(p);
    }
    out.append(copied, p);
    return Duplicate(out);
}

char* String_ReplaceText(const char* text, const char* sought, const char* replacement, bool all) {
    const size_t soughtLength = std::strlen(sought);
    if (soughtLength == 0) return Duplicate(text);
    const char* end = text + std::strlen(text);
    std::string out;
    out.reserve(256);
    const char* copied = text;
    const char* p = text;
    while (*p != 0) {
        if (StartsWithBytes(p, static_cast<size_t>(end - p), sought, soughtLength)) {
            out.append(copied, p);
            out.append(replacement);
            p += soughtLength;
            copied = p;
            if (!all) break;
            continue;
        }
        p = Utf8Step(p);
    }
    out.append(copied, end);
    return Duplicate(out);
}

std::string String_TextForm(const RValue* v) {
    char* text = RValue_PrintToNewText(v);
    std::string out = text ? text : "";
    MemoryManager_Free(text);
    return out;
}

void String_FromArgs(RValue* result, int32_t count, RValue* args, bool escapes) {
    if (count <= 0) {
        RValue_SetString(result, "undefined");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        RValue_SetString(result, String_TextForm(&args[0]).c_str());
        return;
    }
    if (count < 2) {
        RValue_Assign(result, &args[0]);
        return;
    }
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
    texts.reserve(static_cast<size_t>(count - 1));
    for (int32_t i = 1; i < count; ++i) texts.emplace_back(Arg_GetString(args, i));
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    char* out = String_FormatPlaceholders(RValue_StringOrEmpty(&args[0]), pointers.data(), count - 1, escapes);
    RValue_SetString(result, out);
    MemoryManager_Free(out);
}

namespace stringfn {

KW_BUILTIN(F_string) {
    (void)self, (void)other;
    String_FromArgs(&result, argc, args, true);
}
KW_BUILTIN(F_string_internal) {
    (void)self, (void)other;
    String_FromArgs(&result, argc, args, false);
}

KW_BUILTIN(F_string_ext) {
    (void)self, (void)other;
    KW_ARGS(2);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        RaiseRuntimeError("string_ext :: argument 0 is not a string");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        RaiseRuntimeError("string_ext :: argument 1 is not an array");
        return;
    }
    std::vector<std::string> texts;
    const RValueArray* array = args[1].arr;
    const int32_t n = array ? array->length : 0;
    for (int32_t i = 0; i < n; ++i) texts.push_back(String_TextForm(&array->items[i]));
    std::vector<const char*> pointers;
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    SetTaken(result, String_FormatPlaceholders(RValue_StringOrEmpty(&args[0]), pointers.data(), n, true));
}

KW_BUILTIN(F_string_format) {
    (void)self, (void)other;
    KW_ARGS(3);
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        SetText(result, RValue_StringOrEmpty(&args[0]));
        return;
    }
    const double number = Arg_GetReal(args, 0);
    const int32_t total = std::max(Arg_GetInt32(args, 1), 0);
    const int32_t decimals = std::max(Arg_GetInt32(args, 2), 0);
    const int64_t width = decimals == 0 ? total : int64_t{total} + 1 + decimals;
    // Neither field can ask for more than the buffer holds.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%*.*f", static_cast<int>(std::min<int64_t>(width, 255)),
                  std::min(decimals, 255), number);
    SetText(result, buffer);
}

KW_BUILTIN(F_string_length) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, Utf8Length(Arg_GetString(args, 0)));
}
KW_BUILTIN(F_string_byte_length) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, static_cast<double>(std::strlen(Arg_GetString(args, 0))));
}

KW_BUILTIN(F_string_char_at) {
    (void)self, (void)other;
    KW_ARGS(2);
    bool ranOut = false;
    const char* at = TextAtPosition(args, &ranOut);
    if (ranOut) {
        SetText(result, "");
        return;
    }
    SetText(result, std::string(at, Utf8Step(at)));
}
KW_BUILTIN(F_string_ord_at) {
    (void)self, (void)other;
    KW_ARGS(2);
    bool ranOut = false;
    const char* at = TextAtPosition(args, &ranOut);
    RValue_AssignReal(&result, ranOut ? -1.0 : static_cast<double>(Utf8DecodeAt(at)));
}
KW_BUILTIN(F_string_byte_at) {
    (void)self, (void)other;
    KW_ARGS(2);
    const char* text = Arg_GetString(args, 0);
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    const int64_t i = std::min<int64_t>(std::max<int64_t>(int64_t{Arg_GetInt32(args, 1)} - 1, 0), length - 1);
    RValue_AssignReal(&result, length == 0 ? 0.0 : static_cast<double>(static_cast<uint8_t>(text[i])));
}
KW_BUILTIN(F_string_set_byte_at) {
    (void)self, (void)other;
    KW_ARGS(3);
    std::string copy = Arg_GetString(args, 0);
    const int64_t i = int64_t{Arg_GetInt32(args, 1)} - 1;
    const int32_t byte = Arg_GetInt32(args, 2);
    if (i < 0 || i >= static_cast<int64_t>(copy.size())) {
        RaiseRuntimeError("string_set_byte_at : index beyond end of string");
        return;
    }
    copy[static_cast<size_t>(i)] = static_cast<char>(byte & 0xFF);
    SetText(result, copy.c_str());  // a stored 0 ends the text there
}

KW_BUILTIN(F_string_copy) {
    (void)self, (void)other;
    KW_ARGS(3);
    bool ranOut = false;
    const char* from = TextAtPosition(args, &ranOut);
    const int32_t count = Arg_GetInt32(args, 2);
    if (ranOut) {
        SetText(result, "");
        return;
    }
    const char* to = Skip(from, std::max(count, 0), &ranOut);
    SetText(result, std::string(from, to));
}

KW_BUILTIN(F_string_insert) {
    (void)self, (void)other;
    KW_ARGS(3);
    const std::string inserted = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    const int32_t p = Arg_GetInt32(args, 2);
    bool ranOut = false;
    const char* at = Skip(text, std::max<int64_t>(int64_t{p} - 1, 0), &ranOut);
    SetText(result, std::string(text, at) + inserted + at);
}

KW_BUILTIN(F_string_delete) {
    (void)self, (void)other;
    KW_ARGS(3);
    const char* text = Arg_GetString(args, 0);
    const int64_t p = Arg_GetInt32(args, 1);
    const int64_t count = Arg_GetInt32(args, 2);
    const int64_t n = Utf8Length(text);
    const int64_t i = p > 0 ? p - 1 : p;
    if (i < -n || i >= n) {
        ReportWarning("string_delete :: index is not within the string bounds.\n");
        SetText(result, text);
        return;
    }
    const int64_t start = i >= 0 ? std::min(i, n - 1) : std::max(i + n, int64_t{0});
    int64_t first, length;
    if (count >= 0) {
        first = start;
        length = std::min(count, n - start);
    } else {
        length = std::min(-count, start + 1);
        first = start + 1 - length;
    }
    bool ranOut = false;
    const char* cut = Skip(text, first, &ranOut);
    const char* rest = Skip(cut, length, &ranOut);
    SetText(result, std::string(text, cut) + rest);
}

KW_BUILTIN(F_string_repeat) {
    (void)self, (void)other;
    KW_ARGS(2);
    const std::string text = Arg_GetString(args, 0);
    const int32_t count = Arg_GetInt32(args, 1);
    if (count <= 0 || text.empty()) {
        SetText(result, "");
        return;
    }
    // A text past the string length limit cannot be made: an error, not an allocation failure.
    if (text.size() * static_cast<uint64_t>(count) >= RVALUESTRING_CONST_BIT) {
        RaiseRuntimeError("string_repeat :: the result would be too long");
        return;
    }
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out += text;
    SetText(result, out);
}

KW_BUILTIN(F_string_replace) {
    (void)self, (void)other;
    KW_ARGS(3);
    const std::string text = Arg_GetString(args, 0), sought = Arg_GetString(args, 1);
    SetTaken(result, String_ReplaceText(text.c_str(), sought.c_str(), Arg_GetString(args, 2), false));
}
KW_BUILTIN(F_string_replace_all) {
    (void)self, (void)other;
    KW_ARGS(3);
    const std::string text = Arg_GetString(args, 0), sought = Arg_GetString(args, 1);
    SetTaken(result, String_ReplaceText(text.c_str(), sought.c_str(), Arg_GetString(args, 2), true));
}

namespace {

// Forward search from `from` (position `position`); 0 for none.
double SearchForward(const char* sought, const char* from, int64_t position) {
    const size_t length = std::strlen(sought);
    size_t remaining = std::strlen(from);
    for (const char* p = from;; ++position) {
        if (remaining < length) return 0;
        if (std::memcmp(p, sought, length) == 0) return static_cast<double>(position);
        if (*p == 0) return 0;
        const char* next = Utf8Step(p);
        remaining -= static_cast<size_t>(next - p);
        p = next;
    }
}

// Backward search from `from` (position `position`) to the text's first code point.
double SearchBackward(const char* sought, const char* text, const char* from, int64_t position) {
    const size_t length = std::strlen(sought);
    const char* end = from + std::strlen(from);
    for (const char* p = from;; --position) {
        if (StartsWithBytes(p, static_cast<size_t>(end - p), sought, length)) return static_cast<double>(position);
        if (p == text) return 0;
        p = StepBack(text, p);
    }
}

}  // namespace

KW_BUILTIN(F_string_pos) {
    (void)self, (void)other;
    KW_ARGS(2);
    const std::string sought = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    RValue_AssignReal(&result, SearchForward(sought.c_str(), text, 1));
}
KW_BUILTIN(F_string_pos_ext) {
    (void)self, (void)other;
    KW_ARGS(3);
    const std::string sought = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    const int32_t s = Arg_GetInt32(args, 2);
    if (s < 0 || sought.size() > std::strlen(text)) {
        RValue_AssignReal(&result, 0);
        return;
    }
    int64_t skipped = 0;
    const char* from = text;
    for (; skipped < s - 1 && *from != 0; ++skipped) from = Utf8Step(from);
    RValue_AssignReal(&result, SearchForward(sought.c_str(), from, skipped + 1));
}
KW_BUILTIN(F_string_last_pos) {
    (void)self, (void)other;
    KW_ARGS(2);
    const std::string sought = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    const size_t length = std::strlen(text);
    if (sought.size() > length || length == 0) {
        RValue_AssignReal(&result, 0);
        return;
    }
    const char* last = StepBack(text, text + length);
    RValue_AssignReal(&result, SearchBackward(sought.c_str(), text, last, Utf8Length(text)));
}
KW_BUILTIN(F_string_last_pos_ext) {
    (void)self, (void)other;
    KW_ARGS(3);
    const std::string sought = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    const int32_t s = Arg_GetInt32(args, 2);
    if (s <= 0 || sought.size() > std::strlen(text)) {
        RValue_AssignReal(&result, 0);
        return;
    }
    int64_t skipped = 0;
    const char* from = text;
    for (; skipped < s - 1 && *from != 0; ++skipped) from = Utf8Step(from);
    RValue_AssignReal(&result, SearchBackward(sought.c_str(), text, from, skipped + 1));
}
KW_BUILTIN(F_string_count) {
    (void)self, (void)other;
    KW_ARGS(2);
    const std::string sought = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    size_t remaining = std::strlen(text);
    double count = 0;
    for (const char* p = text; *p != 0;) {
        if (StartsWithBytes(p, remaining, sought.c_str(), sought.size())) ++count;
        const char* next = Utf8Step(p);
        remaining -= static_cast<size_t>(next - p);
        p = next;
    }
    RValue_AssignReal(&result, count);
}
KW_BUILTIN(F_string_starts_with) {
    (void)self, (void)other;
    KW_ARGS(2);
    const std::string text = Arg_GetString(args, 0);
    const std::string prefix = Arg_GetString(args, 1);
    RValue_AssignBool(&result, text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size());
}
KW_BUILTIN(F_string_ends_with) {
    (void)self, (void)other;
    KW_ARGS(2);
    const std::string text = Arg_GetString(args, 0);
    const std::string suffix = Arg_GetString(args, 1);
    RValue_AssignBool(&result, text.size() >= suffix.size() &&
                                   text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0);
}

}  // namespace stringfn
