// libFuzzer target for the string built-ins and handle_parse: arbitrary bytes as texts, delimiters, sought texts
// and positions (negative, huge, past the end). Every call either gives a result or raises a
// script error; none reads past a terminator. The normal test run replays the corpus.
//
// Input: byte 0 picks the built-in, bytes 1..4 and 5..8 are two signed positions, the rest is
// up to three texts separated by 0xFF bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Utf8.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct Shape {
    const char* name;
    const char* args;  // t: text, n: position
};
constexpr Shape kShapes[] = {
    {"string", "ttt"}, {"@@string@@", "tt"}, {"string_format", "nnn"}, {"string_length", "t"},
    {"string_byte_length", "t"}, {"string_char_at", "tn"}, {"string_ord_at", "tn"}, {"string_byte_at", "tn"},
    {"string_set_byte_at", "tnn"}, {"string_copy", "tnn"}, {"string_delete", "tnn"}, {"string_insert", "ttn"},
    {"string_repeat", "tn"}, {"string_replace", "ttt"}, {"string_replace_all", "ttt"}, {"string_pos", "tt"},
    {"string_pos_ext", "ttn"}, {"string_last_pos", "tt"}, {"string_last_pos_ext", "ttn"},
    {"string_count", "tt"}, {"string_starts_with", "tt"}, {"string_ends_with", "tt"},
    {"string_lower", "t"}, {"string_upper", "t"}, {"string_lettersdigits", "t"}, {"string_trim", "t"},
    {"string_split", "ttnn"}, {"string_hash_to_newline", "t"}, {"string_join", "ttt"},
    {"handle_parse", "t"}, {"ord", "t"}, {"string_trim", "tt"},
};

int32_t Int32At(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        InitFunctions_Math();
        return true;
    }();
    (void)started;
    if (size < 9) return 0;
    const Shape& shape = kShapes[data[0] % (sizeof kShapes / sizeof kShapes[0])];
    // Positions stay modest for string_repeat so that a run does not spend its time allocating.
    int32_t numbers[2] = {Int32At(data + 1), Int32At(data + 5)};
    if (std::strcmp(shape.name, "string_repeat") == 0) numbers[0] %= 64;
    std::vector<std::string> texts;
    std::string current;
    for (size_t i = 9; i < size; ++i) {
        if (data[i] == 0xFF && texts.size() < 2) {
            texts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    texts.push_back(current);

    // The texts end at their first zero byte, as script strings do.
    Utf8Length(texts[0].c_str());
    Utf8_FindLastOfEither(texts[0].c_str(), '/', '\\');
    for (const char* p = texts[0].c_str(); *p;) Utf8DecodeNext(&p);

    std::vector<RValue> values(std::strlen(shape.args));
    std::vector<RValue*> pointers;
    size_t textIndex = 0, numberIndex = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        values[k].flags = 0;
        if (shape.args[k] == 't') RValue_InitString(&values[k], texts[textIndex++ % texts.size()].c_str());
        else RValue_InitReal(&values[k], numbers[numberIndex++ % 2]);
        pointers.push_back(&values[k]);
    }
    int32_t index = -1;
    if (!Function_Find(shape.name, &index)) std::abort();
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    try {
        Builtin_CallByIndex(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), index, pointers.data());
    } catch (const VXKWLException&) {
        // Script errors (index beyond the end, a result too long) are expected answers.
    }
    RValue_Release(&result);
    for (RValue& v : values) RValue_Release(&v);
    return 0;
}
