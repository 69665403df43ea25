// The text form of values, used by messages and string conversion.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Object.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Resource.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kTagMain = "Files/Code/Code_Main";

// Recursion guard: identities of the arrays and structs being printed, sorted by address.
uintptr_t* g_Visited = nullptr;
int32_t g_VisitedCount = 0;
int32_t g_VisitedCapacity = 0;
int32_t g_PrintNesting = 0;
int32_t g_QuoteDepth = 0; // strings are quoted inside arrays and structs

// Index of the first identity not below key.
int32_t LowerBound(uintptr_t key) {
    int32_t lo = 0, hi = g_VisitedCount;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (g_Visited[mid] < key) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

struct DepthScope {
    int32_t& depth;
    explicit DepthScope(int32_t& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
};

// Keeps an identity in the visited set for the scope, also when an error unwinds through it.
struct VisitScope {
    const void* identity;
    explicit VisitScope(const void* id) : identity(id) { Stringify_PushVisited(id); }
    ~VisitScope() { Stringify_PopVisited(identity); }
};

// Like a truncation on the machine: reals outside the int64 range give INT64_MIN, so they never
// equal their truncation and print with decimals.
int64_t TruncateForPrint(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

void AppendQuotedWarning(char** cursor, char** base, int* capacity, const char* warning) {
    PrintBuffer_AppendText(cursor, base, capacity, "\"");
    PrintBuffer_AppendText(cursor, base, capacity, warning);
    PrintBuffer_AppendText(cursor, base, capacity, "\"");
}

void PrintReal(char** cursor, char** base, int* capacity, double d) {
    char text[512]; // "%.2f" of the largest double is 313 characters
    if (std::isnan(d)) std::snprintf(text, sizeof text, "NaN");
    else if (std::isinf(d)) std::snprintf(text, sizeof text, d < 0 ? "-inf" : "inf");
    else if (d == static_cast<double>(TruncateForPrint(d)))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(TruncateForPrint(d)));
    else std::snprintf(text, sizeof text, "%.2f", d);
    PrintBuffer_AppendText(cursor, base, capacity, text);
}

void PrintArray(char** cursor, char** base, int* capacity, const RValue* v) {
    DepthScope quoting(g_QuoteDepth);
    RValueArray* record = v->arr;
    if (!record || Stringify_IsVisited(record)) {
        AppendQuotedWarning(cursor, base, capacity, "Warning: recursive array found");
        return;
    }
    VisitScope visit(record);
    PrintBuffer_AppendText(cursor, base, capacity, "[ ");
    for (int32_t i = 0; i < record->length; ++i) {
        if (i > 0) PrintBuffer_AppendText(cursor, base, capacity, ",");
        RValue element;
        element.flags = 0;
        RValue_InitUndefined(&element);
        RValue_ReadIndexed(&element, const_cast<RValue*>(v), nullptr, i, false, false);
        struct Release {
            RValue* value;
            ~Release() { RValue_Release(value); }
        } release{&element};
        RValue_PrintToBuffer(cursor, base, capacity, &element);
    }
    PrintBuffer_AppendText(cursor, base, capacity, " ]");
}

void PrintObject(char** cursor, char** base, int* capacity, const RValue* v) {
    if (!v->obj) {
        PrintBuffer_AppendText(cursor, base, capacity, "null");
        return;
    }
    DepthScope quoting(g_QuoteDepth);
    if (Stringify_IsVisited(v->obj)) {
        AppendQuotedWarning(cursor, base, capacity, "Warning: recursive struct found");
        return;
    }
    VisitScope visit(v->obj);
    // A struct prints what its callable "toString" answers, called with no quoting.
    RValue text;
    text.flags = 0;
    RValue_InitUndefined(&text);
    int32_t depth = g_QuoteDepth;
    g_QuoteDepth = 0;
    try {
        Object_CallToString(v->obj, &text);
    } catch (...) {
        g_QuoteDepth = depth;
        RValue_Release(&text);
        throw;
    }
    g_QuoteDepth = depth;
    if (RValue_Kind(&text) == VALUE_STRING) PrintBuffer_AppendText(cursor, base, capacity, RValue_StringOrEmpty(&text));
    RValue_Release(&text);
}

void PrintRef(char** cursor, char** base, int* capacity, const RValue* v) {
    int32_t tag = Ref_Tag(v->v64);
    int32_t index = Ref_Index(v->v64);
    char text[256];
    if ((static_cast<uint32_t>(tag) >> 24) == 0x01 && index >= 0) {
        const char* name = Asset_GetName(index, tag & 0xFFFFFF);
        if (name && std::strcmp(name, "<undefined>") != 0) {
            PrintBuffer_AppendText(cursor, base, capacity, "ref ");
            PrintBuffer_AppendText(cursor, base, capacity, RefType_GetName(tag));
            PrintBuffer_AppendText(cursor, base, capacity, " ");
            PrintBuffer_AppendText(cursor, base, capacity, name);
            return;
        }
    }
    std::snprintf(text, sizeof text, "ref %s %d", RefType_GetName(tag), index);
    PrintBuffer_AppendText(cursor, base, capacity, text);
}

} // namespace

int32_t Print_SetQuoteDepth(int32_t depth) {
    int32_t previous = g_QuoteDepth;
    g_QuoteDepth = depth;
    return previous;
}

void Stringify_PushVisited(const void* identity) {
    uintptr_t key = reinterpret_cast<uintptr_t>(identity);
    if (g_VisitedCount == g_VisitedCapacity) {
        int32_t grown = g_VisitedCapacity == 0 ? 10 : g_VisitedCapacity * 3 / 2;
        auto* moved = static_cast<uintptr_t*>(
            MemoryManager_Realloc(g_Visited, sizeof(uintptr_t) * grown, kTagMain, __LINE__, false));
        if (!moved) return;
        g_Visited = moved;
        g_VisitedCapacity = grown;
    }
    int32_t at = LowerBound(key);
    std::memmove(g_Visited + at + 1, g_Visited + at, sizeof(uintptr_t) * (g_VisitedCount - at));
    g_Visited[at] = key;
    ++g_VisitedCount;
}

bool Stringify_IsVisited(const void* identity) {
    uintptr_t key = reinterpret_cast<uintptr_t>(identity);
    int32_t at = LowerBound(key);
    return at < g_VisitedCount && g_Visited[at] == key;
}

void Stringify_PopVisited(const void* identity) {
    uintptr_t key = reinterpret_cast<uintptr_t>(identity);
    int32_t at = LowerBound(key);
    if (at >= g_VisitedCount || g_Visited[at] != key) {
        g_DebugConsole.Output("This should not happen\n");
        return;
    }
    std::memmove(g_Visited + at, g_Visited + at + 1, sizeof(uintptr_t) * (g_VisitedCount - at - 1));
    --g_VisitedCount;
}

void PrintBuffer_AppendText(char** cursor, char** base, int* capacity, const char* text) {
    if (!text) return;
    size_t len = std::strlen(text);
    size_t used = *base ? static_cast<size_t>(*cursor - *base) : 0;
    size_t needed = used + len + 1;
    if (!*base || static_cast<size_t>(*capacity) < needed) {
        size_t grown = static_cast<size_t>(*capacity) * 2;
        if (grown < needed + 1) grown = needed + 1;
        if (grown > 0x7FFFFFFF) {
            RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                              static_cast<unsigned long long>(grown));
            return;
        }
        char* moved = static_cast<char*>(MemoryManager_Realloc(*base, grown, kTagMain, __LINE__, false));
        if (!moved) return;
        *base = moved;
        *cursor = moved + used;
        *capacity = static_cast<int>(grown);
    }
    std::memcpy(*cursor, text, len);
    *cursor += len;
    **cursor = '\0';
}

void RValue_PrintToBuffer(char** cursor, char** base, int* capacity, const RValue* v) {
    DepthScope nesting(g_PrintNesting);
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        PrintReal(cursor, base, capacity, v->real);
        break;
    case VALUE_STRING:
        if (v->str && v->str->text) {
            if (g_QuoteDepth > 0) PrintBuffer_AppendText(cursor, base, capacity, "\"");
            PrintBuffer_AppendText(cursor, base, capacity, v->str->text);
            if (g_QuoteDepth > 0) PrintBuffer_AppendText(cursor, base, capacity, "\"");
        }
        break;
    case VALUE_ARRAY:
        PrintArray(cursor, base, capacity, v);
        break;
    case VALUE_PTR: {
        char text[32];
        if (v->ptr) std::snprintf(text, sizeof text, "%p", v->ptr);
        else std::snprintf(text, sizeof text, "null");
        PrintBuffer_AppendText(cursor, base, capacity, text);
        break;
    }
    case VALUE_UNDEFINED:
        PrintBuffer_AppendText(cursor, base, capacity, "undefined");
        break;
    case VALUE_OBJECT:
        PrintObject(cursor, base, capacity, v);
        break;
    case VALUE_INT32: {
        char text[16];
        std::snprintf(text, sizeof text, "%d", v->v32);
        PrintBuffer_AppendText(cursor, base, capacity, text);
        break;
    }
    case VALUE_INT64: {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v->v64));
        PrintBuffer_AppendText(cursor, base, capacity, text);
        break;
    }
    case VALUE_BOOL:
        PrintBuffer_AppendText(cursor, base, capacity, v->real == 0.0 ? "0" : "1");
        break;
    case VALUE_REF:
        PrintRef(cursor, base, capacity, v);
        break;
    case VALUE_UNSET:
        RaiseRuntimeError("STRING argument is unset");
        break;
    default:
        break; // vec3, vec4, vec44, accessor, null and iterator have no text
    }
}

char* RValue_PrintToNewText(const RValue* v) {
    int capacity = 16;
    char* base = static_cast<char*>(MemoryManager_Alloc(capacity, kTagMain, __LINE__, false));
    if (!base) return nullptr;
    base[0] = '\0';
    char* cursor = base;
    try {
        RValue_PrintToBuffer(&cursor, &base, &capacity, v);
    } catch (...) {
        MemoryManager_Free(base);
        throw;
    }
    return base;
}
