#pragma once
// The string workers the maths unit's text built-ins share.
#include <cstdint>
#include <string>

struct RValue;

// The worker of string (escapes on: "{{" and "}}" give one brace) and @@string@@ (escapes off).
void String_FromArgs(RValue* result, int32_t count, RValue* args, bool escapes);
// "{0}".."{n-1}" in the format replaced by the texts; with no texts the format as it stands.
// A memory-manager block the caller frees.
char* String_FormatPlaceholders(const char* format, const char* const* texts, int32_t n, bool escapes);
// The first (or every) occurrence of sought, at code-point boundaries, replaced. Caller frees.
char* String_ReplaceText(const char* text, const char* sought, const char* replacement, bool all);
// The text form of a value (what `string` prints for it).
std::string String_TextForm(const RValue* v);
