#include "Files/Code/Code_String.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Platform/MemoryManager.h"

const char EmptyString[] = "";

namespace {

constexpr const char* kTagVM = "Files/Code/VM_Exec";
constexpr const char* kTagMain = "Files/Code/Code_Main";
// The record's length field keeps its top bit for the constant mark.
constexpr uint64_t kMaxStringLength = 0x7FFFFFFEu;

RValueString* NewRecord() {
    return static_cast<RValueString*>(MemoryManager_Alloc(sizeof(RValueString), kTagVM, __LINE__, false));
}

// A text longer than a record can describe is an allocation the runtime cannot make.
bool CheckLength(uint64_t length) {
    if (length <= kMaxStringLength) return true;
    RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                      static_cast<unsigned long long>(length + 1));
    return false;
}

const RValueString* StringRecord(const RValue* v) {
    return RValue_Kind(v) == VALUE_STRING ? v->str : nullptr;
}

} // namespace

char* String_Duplicate(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager_Alloc(n + 1, kTagVM, __LINE__, false));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

void RValueString_InitText(RValueString* record, const char* text) {
    record->refCount = 1;
    record->text = String_Duplicate(text);
    record->length = (text && record->text) ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

void RValueString_InitBuffer(RValueString* record, uint32_t n) {
    record->text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(n) + 1, kTagMain, __LINE__, false));
    record->refCount = 1;
    record->length = record->text ? n : 0;
    if (record->text) record->text[n] = '\0';
}

void RValue_InitString(RValue* v, const char* text) {
    v->kind = VALUE_STRING;
    v->str = nullptr;
    if (text && !CheckLength(std::strlen(text))) return;
    RValueString* record = NewRecord();
    if (record) RValueString_InitText(record, text);
    v->str = record;
}

void RValue_SetString(RValue* v, const char* text) {
    RValue_Release(v);
    RValue_InitUndefined(v);
    RValue_InitString(v, text);
}

void RValue_InitConstString(RValue* v, const char* text) {
    v->kind = VALUE_STRING;
    v->str = NewRecord();
    if (!v->str) return;
    v->str->text = const_cast<char*>(text);
    v->str->refCount = 1;
    v->str->length = text ? (static_cast<uint32_t>(std::strlen(text)) | RVALUESTRING_CONST_BIT) : 0;
}

void RValue_SetStringRecordCopy(RValue* v, const RValueString* record) {
    RValue_Release(v);
    RValue_InitUndefined(v);
    RValueString* copy = NewRecord();
    if (copy && record) *copy = *record;
    else if (copy) *copy = RValueString{nullptr, 1, 0};
    v->kind = VALUE_STRING;
    v->str = copy;
}

void RValueString_Release(RValueString* record) {
    if (!record) return;
    MemoryManager_Lock();
    if (record->refCount-- == 1) {
        if (!(record->length & RVALUESTRING_CONST_BIT)) MemoryManager_Free(record->text);
        record->text = nullptr;
        record->length = 0;
        MemoryManager_Free(record);
    }
    MemoryManager_Unlock();
}

const char* RValue_StringOrEmpty(const RValue* v) {
    const RValueString* record = StringRecord(v);
    return (record && record->text) ? record->text : EmptyString;
}

void RValue_ConcatString(RValue* v, const RValue* other) {
    // A value that is not a string contributes no text and is released as usual.
    if (RValue_Kind(v) != VALUE_STRING) {
        RValue_Release(v);
        v->str = nullptr;
    }
    RValueString* a = v->str;
    const RValueString* b = StringRecord(other);
    uint32_t la = RValueString_Length(a);
    uint32_t lb = RValueString_Length(b);
    if (!CheckLength(static_cast<uint64_t>(la) + lb)) return;

    RValueString* record = NewRecord();
    if (!record) return;
    RValueString_InitBuffer(record, la + lb);
    if (record->text) {
        if (a && a->text) std::memcpy(record->text, a->text, la);
        if (b && b->text) std::memcpy(record->text + la, b->text, lb);
        record->text[la + lb] = '\0';
    }
    v->kind = VALUE_STRING;
    v->str = record;
    RValueString_Release(a);
}

void RValue_RepeatString(RValue* v, const RValue* other) {
    const RValueString* record = StringRecord(other);
    const char* t = record ? record->text : EmptyString;
    int32_t n = RValue_ToInt32(v);

    size_t len = t ? std::strlen(t) : 0;
    char* buffer = nullptr;
    size_t used = 0, capacity = 0;
    if (t && len > 0 && n > 0 && CheckLength(static_cast<uint64_t>(len) * static_cast<uint64_t>(n))) {
        for (int32_t i = 0; i < n; ++i) {
            size_t needed = used + len + 1;
            if (needed > capacity) {
                size_t grown = capacity * 3 / 2;
                size_t wanted = needed * 3 / 2;
                capacity = grown > wanted ? grown : wanted;
                char* moved = static_cast<char*>(MemoryManager_Realloc(buffer, capacity, kTagMain, __LINE__, false));
                if (!moved) {
                    MemoryManager_Free(buffer);
                    return;
                }
                buffer = moved;
            }
            std::memcpy(buffer + used, t, len);
            used += len;
        }
        buffer[used] = '\0';
    }
    RValue_Release(v);
    RValue_InitUndefined(v);
    RValue_SetString(v, buffer ? buffer : EmptyString);
    MemoryManager_Free(buffer);
}
