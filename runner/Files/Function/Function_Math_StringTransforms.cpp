// Whole-text string built-ins: case, filters, trimming, splitting, joining and walking.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Function/Function_Math_Strings.h"
#include "Files/Function/Function_Utf8.h"

namespace {

void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

template <typename Map>
std::string MapCodePoints(const char* text, Map map) {
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p != 0;) {
        const uint32_t c = map(Utf8DecodeNext(&p));
        char bytes[4];
        out.append(bytes, static_cast<size_t>(Utf8EncodeChar(bytes, c)));
    }
    return out;
}

// Copies the code points whose first byte passes (the filters pass only ASCII).
template <typename Test>
std::string Filter(const char* text, Test test) {
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p != 0;) {
        const char* next = Utf8Step(p);
        if (test(static_cast<unsigned char>(*p))) out.append(p, next);
        p = next;
    }
    return out;
}

bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsAsciiDigit(unsigned char b) { return b >= '0' && b <= '9'; }

// Trimming: [begin, end) of the text narrowed from either side.
struct Span {
    const char* begin;
    const char* end;
};

void TrimWhitespaceStart(Span* s) {
    while (s->begin < s->end && Utf8IsWhitespaceAt(s->begin)) s->begin = Utf8Step(s->begin);
}
void TrimWhitespaceEnd(Span* s) {
    const char* keep = s->begin;
    for (const char* p = s->begin; p < s->end && *p != 0;) {
        const char* next = Utf8Step(p);
        if (!Utf8IsWhitespaceAt(p)) keep = next;
        p = next;
    }
    s->end = keep;
}

void String_TrimStartByList(Span* s, const std::vector<std::string>& list) {
    for (bool removed = true; removed;) {
        removed = false;
        for (const std::string& t : list) {
            const size_t left = static_cast<size_t>(s->end - s->begin);
            if (t.empty() || t.size() > left || std::memcmp(s->begin, t.data(), t.size()) != 0) continue;
            s->begin += t.size();
            removed = true;
            break;
        }
    }
}
void String_TrimEndByList(Span* s, const std::vector<std::string>& list) {
    for (bool removed = true; removed;) {
        removed = false;
        for (const std::string& t : list) {
            const size_t left = static_cast<size_t>(s->end - s->begin);
            if (t.empty() || t.size() > left || std::memcmp(s->end - t.size(), t.data(), t.size()) != 0) continue;
            s->end -= t.size();
            removed = true;
            break;
        }
    }
}

void Trim(RValue& result, int argc, RValue* args, const char* name, const char* countMessage, bool start,
          bool end) {
    if (argc != 1 && argc != 2) {
        RaiseRuntimeError("%s", countMessage);
        return;
    }
    const std::string text = Arg_GetString(args, 0);
    Span s{text.c_str(), text.c_str() + text.size()};
    if (argc == 1) {
        if (start) TrimWhitespaceStart(&s);
        if (end) TrimWhitespaceEnd(&s);
        SetText(result, std::string(s.begin, s.end));
        return;
    }
    RValueArray* array = Arg_GetArray(args, 1, false);
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) return;
    std::vector<std::string> list;
    const int32_t n = array ? array->length : 0;
    for (int32_t i = 0; i < n; ++i) {
        if ((array->items[i].kind) != VALUE_STRING) {
            RaiseRuntimeError("%s :: argument1 should be an array of strings", name);
            return;
        }
        list.emplace_back(RValue_StringOrEmpty(&array->items[i]));
    }
    if (start) String_TrimStartByList(&s, list);
    if (end) String_TrimEndByList(&s, list);
    SetText(result, std::string(s.begin, s.end));
}

// The maximum of splits, or -1 when argument 0 is the only piece.
int64_t MaximumSplits(int argc, RValue* args) {
    if (argc <= 3) return 2147483647;
    const double m = Arg_GetReal(args, 3);
    if (!(m > 0)) return -1;
    return m >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(m);
}

// Writes the pieces into a new array from the last to the first (one growth).
void PiecesToArray(RValue& result, const std::vector<std::string>& pieces) {
    RValueArray* record = NewResultArray(&result);
    if (!record) return;
    for (size_t k = pieces.size(); k-- > 0;) {
        RValue piece;
        piece.flags = 0;
        RValue_InitString(&piece, pieces[k].c_str());
        RValueArray_GrowForIndex(&result, &piece, nullptr, static_cast<int32_t>(k));
        RValue_Release(&piece);
    }
}

void OnlyArgument0(RValue& result, RValue* args) {
    if (!NewResultArray(&result)) return;
    RValueArray_GrowForIndex(&result, &args[0], nullptr, 0);
}

// The splitter over a list of delimiters (one for string_split).
std::vector<std::string> Split(const std::string& text, const std::vector<std::string>& delimiters,
                               bool removeEmpty, int64_t maximum) {
    std::vector<std::string> pieces;
    auto add = [&](const char* from, const char* to) {
        if (from != to || !removeEmpty) pieces.emplace_back(from, to);
    };
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    const char* pieceStart = begin;
    int64_t splits = 0;
    for (const char* p = begin; p < end && splits < maximum;) {
        const size_t left = static_cast<size_t>(end - p);
        bool anyFits = false;
        const std::string* match = nullptr;
        for (const std::string& d : delimiters) {
            if (d.empty() || d.size() > left) continue;
            anyFits = true;
            if (std::memcmp(p, d.data(), d.size()) == 0) {
                match = &d;
                break;
            }
        }
        if (!anyFits) break;
        if (match) {
            add(pieceStart, p);
            p += match->size();
            pieceStart = p;
            ++splits;
        } else {
            p = Utf8Step(p);
        }
    }
    add(pieceStart, end);
    return pieces;
}

// The text forms of the selected elements joined by the delimiter; false for the default result.
bool JoinRange(const char* name, int argc, RValue* args, int arrayArg, const std::string& delimiter,
               std::string* out) {
    const RValueArray* array = args[arrayArg].arr;
    const int32_t n = array ? array->length : 0;
    ArrayRange range{};
    // A reported offset leaves undefined; an empty array or selection gives the empty text.
    if (!RangeArgs(name, argc, args, arrayArg + 1, n, &range)) return range.count == 0;
    for (int32_t k = 0; k < range.count; ++k) {
        if (k > 0) *out += delimiter;
        *out += String_TextForm(&array->items[range.start + k * range.step]);
    }
    return true;
}

}  // namespace

namespace stringfn {

KW_BUILTIN(F_string_lower) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetText(result, MapCodePoints(Arg_GetString(args, 0), [](uint32_t c) {
                return c <= 0xFFFF && Utf8_IsUpper(c) ? Utf8_ToLower(c) : c;
            }));
}
KW_BUILTIN(F_string_upper) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetText(result, MapCodePoints(Arg_GetString(args, 0), [](uint32_t c) {
                return c <= 0xFFFF && Utf8_IsLower(c) ? Utf8_ToUpper(c) : c;
            }));
}
KW_BUILTIN(F_string_letters) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetText(result, Filter(Arg_GetString(args, 0), IsAsciiLetter));
}
KW_BUILTIN(F_string_digits) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetText(result, Filter(Arg_GetString(args, 0), IsAsciiDigit));
}
KW_BUILTIN(F_string_lettersdigits) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetText(result, Filter(Arg_GetString(args, 0), [](unsigned char b) { return IsAsciiLetter(b) || IsAsciiDigit(b); }));
}

KW_BUILTIN(F_string_trim) {
    (void)self, (void)other;
    Trim(result, argc, args, "string_trim", "string_trim :: function expects either 1 or 2 arguments", true, true);
}
KW_BUILTIN(F_string_trim_start) {
    (void)self, (void)other;
    Trim(result, argc, args, "string_trim_start", "string_trim_start:: function expects either 1 or 2 arguments",
         true, false);
}
KW_BUILTIN(F_string_trim_end) {
    (void)self, (void)other;
    Trim(result, argc, args, "string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments",
         false, true);
}

KW_BUILTIN(F_string_split) {
    (void)self, (void)other;
    KW_ARGS(2);
    const std::string text = Arg_GetString(args, 0);
    const std::string delimiter = Arg_GetString(args, 1);
    const bool removeEmpty = argc > 2 && Arg_GetBool(args, 2);
    const int64_t maximum = MaximumSplits(argc, args);
    if (maximum < 0 || delimiter.empty()) {
        OnlyArgument0(result, args);
        return;
    }
    PiecesToArray(result, Split(text, {delimiter}, removeEmpty, maximum));
}
KW_BUILTIN(F_string_split_ext) {
    (void)self, (void)other;
    KW_ARGS(2);
    if (!NewResultArray(&result)) return;
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        RaiseRuntimeError("string_split_ext :: argument 1 is not an array");
        return;
    }
    const std::string text = Arg_GetString(args, 0);
    const bool removeEmpty = argc > 2 && Arg_GetBool(args, 2);
    const int64_t maximum = MaximumSplits(argc, args);
    if (maximum < 0) {
        OnlyArgument0(result, args);
        return;
    }
    std::vector<std::string> delimiters;
    const RValueArray* array = args[1].arr;
    for (int32_t i = 0; array && i < array->length; ++i) delimiters.push_back(String_TextForm(&array->items[i]));
    PiecesToArray(result, Split(text, delimiters, removeEmpty, maximum));
}

KW_BUILTIN(F_string_join) {
    (void)self, (void)other;
    if (argc < 2) {
        SetText(result, "");
        return;
    }
    const std::string delimiter = Arg_GetString(args, 0);
    std::string out = String_TextForm(&args[1]);
    for (int i = 2; i < argc; ++i) out += delimiter + String_TextForm(&args[i]);
    SetText(result, out);
}
KW_BUILTIN(F_string_join_ext) {
    (void)self, (void)other;
    if (argc < 2) {
        SetText(result, "");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        RaiseRuntimeError("string_join_ext :: argument 1 is not an array");
        return;
    }
    std::string out;
    if (JoinRange("string_join_ext", argc, args, 1, Arg_GetString(args, 0), &out)) SetText(result, out);
}
KW_BUILTIN(F_string_concat) {
    (void)self, (void)other;
    if (argc < 1) {
        RaiseRuntimeError("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    if (argc == 1 && RValue_Kind(&args[0]) == VALUE_STRING) {
        RValue_Assign(&result, &args[0]);
        return;
    }
    std::string out;
    for (int i = 0; i < argc; ++i) out += String_TextForm(&args[i]);
    SetText(result, out);
}
KW_BUILTIN(F_string_concat_ext) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        RaiseRuntimeError("string_concat_ext :: argument 0 is not an array");
        return;
    }
    std::string out;
    if (JoinRange("string_concat_ext", argc, args, 0, "", &out)) SetText(result, out);
}

KW_BUILTIN(F_string_foreach) {
    (void)result;  // stays undefined
    KW_ARGS(2);
    const std::string text = Arg_GetString(args, 0);
    RValue* function = Arg_GetCallable(args, 1, self, other);
    if (!function) return;
    const int64_t n = Utf8Length(text.c_str());
    int64_t p = argc > 2 ? Arg_GetInt32(args, 2) : 1;
    const int64_t length = argc > 3 ? Arg_GetInt32(args, 3) : n;
    if (p > 0) p -= 1;
    if (p < -n || p >= n) {
        ReportWarning("string_foreach :: index is not within the string bounds.\n");
        return;
    }
    const int64_t start = p >= 0 ? std::min(p, n - 1) : std::max(p + n, int64_t{0});
    const bool forwards = length >= 0;
    const int64_t count = forwards ? std::min(length, n - start) : std::min(-length, start + 1);
    if (count <= 0) return;
    // Backwards: the byte lengths of the `count` code points before start, in a ring, so each
    // step back moves by a recorded length instead of rescanning.
    std::vector<int32_t> ring(forwards ? 0 : static_cast<size_t>(count));
    const char* at = text.c_str();
    for (int64_t k = 0; k < start; ++k) {
        const char* next = Utf8Step(at);
        if (!forwards) ring[static_cast<size_t>(k % count)] = static_cast<int32_t>(next - at);
        at = next;
    }
    int64_t position = start + 1;
    for (int64_t k = 0; k < count; ++k) {
        RValue callArgs[2];
        callArgs[0].flags = callArgs[1].flags = 0;
        RValue_InitString(&callArgs[0], std::string(at, Utf8Step(at)).c_str());
        RValue_InitReal(&callArgs[1], static_cast<double>(position));
        RValue callResult;
        callResult.flags = 0;
        RValue_InitUndefined(&callResult);
        try {
            Method_Call(self, other, &callResult, function, 2, callArgs);
        } catch (...) {
            RValue_Release(&callResult);
            RValue_Release(&callArgs[0]);
            throw;
        }
        RValue_Release(&callResult);
        RValue_Release(&callArgs[0]);
        if (forwards) {
            at = Utf8Step(at);
            ++position;
        } else if (k + 1 < count) {
            --position;
            at -= ring[static_cast<size_t>((position - 1) % count)];
        }
    }
}

KW_BUILTIN(F_string_hash_to_newline) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* text = Arg_GetString(args, 0);
    std::string out;
    bool afterBackslash = false;
    for (const char* p = text; *p != 0;) {
        const char* next = Utf8Step(p);
        if (*p == '#') {
            if (afterBackslash) out.back() = '#';
            else out += "\r\n";
            afterBackslash = false;
        } else {
            out.append(p, next);
            afterBackslash = *p == '\\' && next == p + 1;
        }
        p = next;
    }
    SetText(result, out);
}

}  // namespace stringfn
