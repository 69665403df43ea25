#pragma once
// Reference-counted string records, the text form of values and the number parsers.
#include <cstdint>

struct RValue;

// Length's top bit set: the record does not own its text (a constant); the text is never freed.
constexpr uint32_t RVALUESTRING_CONST_BIT = 0x80000000u;

struct RValueString {
    char* text;         // zero-terminated UTF-8; may be null
    int32_t refCount;   // values holding the record
    uint32_t length;    // byte length without the terminator, plus RVALUESTRING_CONST_BIT
};
static_assert(sizeof(RValueString) == 16, "string records are 16 bytes");

inline uint32_t RValueString_Length(const RValueString* s) { return s ? s->length & ~RVALUESTRING_CONST_BIT : 0; }

extern const char EmptyString[];

// Making and reading strings.
void RValue_SetString(RValue* v, const char* text);
void RValue_InitString(RValue* v, const char* text);
void RValue_InitConstString(RValue* v, const char* text);
void RValue_SetStringRecordCopy(RValue* v, const RValueString* record);
void RValueString_InitBuffer(RValueString* record, uint32_t n);
void RValueString_InitText(RValueString* record, const char* text);
char* String_Duplicate(const char* text);
// One reference less, under "MemoryManagerMutex"; the last frees the owned text and the record.
void RValueString_Release(RValueString* record);
const char* RValue_StringOrEmpty(const RValue* v);
inline const char* RValueString_Text(const RValueString* record) { return record->text; }
// v = v's text followed by other's text.
void RValue_ConcatString(RValue* v, const RValue* other);
// v (a count) = other's text repeated that many times.
void RValue_RepeatString(RValue* v, const RValue* other);

// Text form. The caller holds the buffer (base, cursor, capacity in bytes); it is kept
// zero-terminated at the cursor and grows through the memory manager.
void RValue_PrintToBuffer(char** cursor, char** base, int* capacity, const RValue* v);
void PrintBuffer_AppendText(char** cursor, char** base, int* capacity, const char* text);
// Convenience for callers that want the whole text: a memory-manager block the caller frees.
char* RValue_PrintToNewText(const RValue* v);
void Stringify_PushVisited(const void* identity);
bool Stringify_IsVisited(const void* identity);
void Stringify_PopVisited(const void* identity);
// Strings print quoted while the depth is above 0; returns the previous depth.
int32_t Print_SetQuoteDepth(int32_t depth);

// Parsers. They never report; callers do.
extern bool StrictNumberParsing;
bool String_ParseNumber(const char* text, double* out);
bool String_ToInt32(const char* text, int32_t* out);
bool String_ToInt64(const char* text, int64_t* out);
bool String_ToBool(const char* text, bool* out);
double String_ToRealForCompare(const char* text, bool report, bool* failed);
int64_t String_ToInt64ForCompare(const char* text, bool report, bool* failed);
bool String_ToBoolForCompare(const char* text, bool report, bool* failed);
